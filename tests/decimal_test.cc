// The decimal digits that the text type and the failure report write: each
// number's digits, and not a byte more than there are. The output is a
// block of exactly ten bytes, the room the caller promises, so that the
// sanitizer build sees a write beyond it.
#include "decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

TEST(PutDecimalTest, WritesTheDigitsAndNothingBeyond) {
  struct Case {
    uint32_t value;
    std::string digits;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {2005, "2005"},
      {1000000000, "1000000000"},
      {4294967295u, "4294967295"},
  };
  for (const Case& c : cases) {
    auto out = std::make_unique<char[]>(10);
    for (size_t i = 0; i < 10; ++i) out[i] = '#';
    const size_t n = PutDecimal(out.get(), c.value);
    EXPECT_EQ(std::string(out.get(), n), c.digits);
    EXPECT_EQ(std::string(out.get() + n, 10 - n), std::string(10 - n, '#')) << c.value;
  }
}

}  // namespace
