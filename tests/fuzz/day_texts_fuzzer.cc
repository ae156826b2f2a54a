// The lookup of a day's pair of texts, for any Month and Day (0 to 65535
// each), over the built-in block and over an arbitrary block of bytes. The
// lookup never reads outside its block; a slot of the table gives its two
// strings, and a slot outside it, or a string the block does not hold, an
// empty text.
//
// Input: Month and Day (2 bytes each), then the bytes of a block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "watchwords/watchword_table.h"

namespace {

// The strings of a block, found independently of the lookup: NUL-terminated
// strings back to back, and a last one without its NUL if the block ends so.
std::vector<std::string_view> StringsOf(std::string_view block) {
  std::vector<std::string_view> strings;
  size_t start = 0;
  while (start < block.size()) {
    size_t nul = block.find('\0', start);
    if (nul == std::string_view::npos) nul = block.size();
    strings.push_back(block.substr(start, nul - start));
    start = nul + 1;
  }
  return strings;
}

std::string_view StringOrEmpty(const std::vector<std::string_view>& strings, long index) {
  if (index < 0 || static_cast<size_t>(index) >= strings.size()) return {};
  return strings[static_cast<size_t>(index)];
}

void CheckLookup(const std::vector<std::string_view>& strings, const DayTexts& texts,
                 uint16_t month, uint16_t day) {
  long slot = (static_cast<long>(month) - 1) * 31 + (static_cast<long>(day) - 1);
  if (slot < 0 || slot > 371) {
    FUZZ_CHECK(texts.OldTestamentText.empty());
    FUZZ_CHECK(texts.NewTestamentText.empty());
    return;
  }
  FUZZ_CHECK(texts.OldTestamentText.view() == StringOrEmpty(strings, 2 * slot));
  FUZZ_CHECK(texts.NewTestamentText.view() == StringOrEmpty(strings, 2 * slot + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string_view> kBuiltIn = StringsOf(WatchwordTable());
  FuzzInput input(data, size);
  uint16_t month = input.Word();
  uint16_t day = input.Word();

  FUZZ_CHECK(kBuiltIn.size() == 744);
  CheckLookup(kBuiltIn, LoadDayTexts(month, day), month, day);

  // A block of exactly the input's size on the heap, so that a read past its
  // end is caught.
  std::string_view bytes = input.Rest();
  std::unique_ptr<char[]> copy(new char[bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  std::string_view block(copy.get(), bytes.size());
  CheckLookup(StringsOf(block), LoadDayTextsFrom(block, month, day), month, day);
  return 0;
}
