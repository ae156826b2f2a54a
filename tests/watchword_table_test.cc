#include "watchwords/watchword_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A block of the table's layout whose texts name their own string number.
std::string NumberedBlock() {
  std::string block;
  for (int i = 0; i < 744; ++i) {
    int slot = i / 2;
    bool empty = slot == 59 || slot == 60 || slot == 61 || slot == 3 * 31 + 30 ||
                 slot == 5 * 31 + 30 || slot == 8 * 31 + 30 || slot == 10 * 31 + 30;
    if (!empty) block += "text " + std::to_string(i);
    block += '\0';
  }
  return block;
}

struct SlotCase {
  uint16_t month, day;
  std::string oldText, newText;
};

TEST(LoadDayTextsTest, SlotsByMonthAndDay) {
  const std::string block = NumberedBlock();
  const SlotCase cases[] = {
      {1, 1, "text 0", "text 1"},
      {1, 2, "text 2", "text 3"},
      {2, 1, "text 62", "text 63"},
      {2, 28, "text 116", "text 117"},
      {2, 29, "", ""},
      {2, 30, "", ""},
      {2, 31, "", ""},
      {4, 31, "", ""},
      {6, 31, "", ""},
      {9, 31, "", ""},
      {11, 31, "", ""},
      {12, 31, "text 742", "text 743"},
      {1, 32, "text 62", "text 63"},   // runs on into 1 February
      {3, 0, "", ""},                  // the slot of 31 February
      {4, 0, "text 184", "text 185"},  // the slot of 31 March
      // Outside the table: two empty texts, nothing read beyond it.
      {1, 0, "", ""},
      {0, 5, "", ""},
      {13, 1, "", ""},
      {12, 32, "", ""},
      {0, 0, "", ""},
      {65535, 65535, "", ""},
      {0, 65535, "", ""},
      {1, 65535, "", ""},
  };
  for (const SlotCase& c : cases) {
    DayTexts texts = LoadDayTextsFrom(block, c.month, c.day);
    EXPECT_EQ(texts.OldTestamentText.view(), c.oldText) << c.day << "." << c.month << ".";
    EXPECT_EQ(texts.NewTestamentText.view(), c.newText) << c.day << "." << c.month << ".";
  }
}

TEST(LoadDayTextsTest, ABlockCutShortIsNeverReadBeyondItsEnd) {
  std::string block = NumberedBlock();
  // Without its final NUL, the last text ends at the block's last byte.
  std::vector<char> cut(block.begin(), block.end() - 1);
  DayTexts texts = LoadDayTextsFrom(std::string_view(cut.data(), cut.size()), 12, 31);
  EXPECT_EQ(texts.OldTestamentText.view(), "text 742");
  EXPECT_EQ(texts.NewTestamentText.view(), "text 743");
  std::vector<char> half(block.begin(), block.begin() + 100);
  texts = LoadDayTextsFrom(std::string_view(half.data(), half.size()), 6, 1);
  EXPECT_TRUE(texts.OldTestamentText.empty());
  EXPECT_TRUE(texts.NewTestamentText.empty());
}

// The built-in block: what the program shows, in the layout it relies on.
TEST(WatchwordTableTest, BuiltInBlockHoldsTheYearsTextsUnchanged) {
  std::string_view table = WatchwordTable();
  ASSERT_GT(table.size(), 0u);
  EXPECT_EQ(table.back(), '\0') << "the block ends with the NUL of its last string";
  std::vector<std::string> strings;
  size_t start = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] == '\0') {
      strings.emplace_back(table.substr(start, i - start));
      start = i + 1;
    }
  }
  ASSERT_EQ(strings.size(), 744u);
  static const int kDaysIn2005[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (uint16_t month = 1; month <= 12; ++month) {
    for (uint16_t day = 1; day <= 31; ++day) {
      size_t slot = static_cast<size_t>((month - 1) * 31 + (day - 1));
      DayTexts texts = LoadDayTexts(month, day);
      EXPECT_EQ(texts.OldTestamentText.view(), strings[2 * slot]);
      EXPECT_EQ(texts.NewTestamentText.view(), strings[2 * slot + 1]);
      bool exists = day <= kDaysIn2005[month - 1];
      EXPECT_EQ(texts.OldTestamentText.empty(), !exists) << day << "." << month << ".";
      EXPECT_EQ(texts.NewTestamentText.empty(), !exists) << day << "." << month << ".";
      if (exists) {
        EXPECT_EQ(texts.OldTestamentText.view().back(), ')');
        EXPECT_NE(texts.NewTestamentText.view().find('\xA0'), std::string_view::npos)
            << "the reference keeps its no-break space";
      }
    }
  }
}

}  // namespace
