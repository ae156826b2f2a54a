#include "text.h"

#include <gtest/gtest.h>

#include <string>

#include "block_allocator.h"

namespace {

TEST(TextTest, EmptyTextIsAnEmptyStringNeverNull) {
  Text text;
  EXPECT_STREQ(text.c_str(), "");
  text.Append("");
  EXPECT_STREQ(text.c_str(), "");
  text = "ab";
  text.Clear();
  EXPECT_STREQ(text.c_str(), "");
}

TEST(TextTest, AppendingKeepsEveryByteAndTheTerminator) {
  Text text;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    char byte = static_cast<char>(i % 256);
    text.Append(byte);
    expected += byte;
  }
  EXPECT_EQ(text.view(), expected);
  EXPECT_EQ(text.c_str()[text.size()], '\0');
}

TEST(TextTest, AppendingItsOwnBytesWhileGrowing) {
  Text text = "abcdefghijklmnop";
  for (int i = 0; i < 6; ++i) text.Append(text.view());
  EXPECT_EQ(text.size(), 16u * 64u);
  EXPECT_EQ(text.view().substr(text.size() - 16), "abcdefghijklmnop");
}

TEST(TextTest, CopiesAndMovesAreIndependent) {
  Text a = "one";
  Text b = a;
  b.Append(" two");
  EXPECT_EQ(a.view(), "one");
  Text c = static_cast<Text&&>(b);
  EXPECT_EQ(c.view(), "one two");
  EXPECT_STREQ(b.c_str(), "");
  a = c;
  Text& same = a;
  a = same;  // self-assignment keeps the text
  EXPECT_EQ(a.view(), "one two");
}

TEST(TextTest, DecimalDigits) {
  const std::pair<uint32_t, std::string> cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {2005, "2005"}, {4294967295u, "4294967295"}};
  for (const auto& [value, digits] : cases) {
    Text text = "x";
    AppendDecimal(text, value);
    EXPECT_EQ(text.view(), "x" + digits);
  }
}

TEST(SliceTest, CutsAtTheEndInsteadOfFailing) {
  struct Case {
    size_t position, length;
    std::string expected;
  };
  const Case cases[] = {
      {0, 3, "abc"},
      {1, 2, "bc"},
      {2, 10, "cdef"},
      {6, 1, ""},
      {7, 1, ""},
      {100, 0, ""},
      {3, std::string_view::npos, "def"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Slice("abcdef", c.position, c.length), c.expected) << c.position << "," << c.length;
  }
}

}  // namespace
