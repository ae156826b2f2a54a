#include "date_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NumberCase {
  std::string before;
  uint16_t result;
  std::string after;
};

TEST(ReadNumberTest, Table) {
  const std::string ones254(254, '1'), ones255(255, '1');
  const NumberCase cases[] = {
      {"24.12.", 24, "12."}, {"12.", 12, "."},     {"24 ", 24, " "},        {"24 . x", 24, "x"},
      {"007x", 7, "x"},      {"x12", 255, "x12"},  {"-5", 255, "-5"},       {"70000", 4464, ""},
      {"65791", 255, ""},    {ones254, 29127, ""}, {ones255, 255, ones255}, {"", 255, ""},
      {" 12", 255, " 12"},   {"12\t.", 12, "\t."}, {"5,", 5, ","},
  };
  for (const NumberCase& c : cases) {
    std::string_view text = c.before;
    EXPECT_EQ(ReadNumber(text), c.result) << c.before;
    EXPECT_EQ(std::string(text), c.after) << c.before;
  }
}

// Separators are skipped however far they reach, so that what is left of a
// long line is always the text after them.
TEST(ReadNumberTest, SkipsSeparatorsBeyondTheReadingPositionLimit) {
  std::string line = "24" + std::string(300, ' ') + "text";
  std::string_view text = line;
  EXPECT_EQ(ReadNumber(text), 24);
  EXPECT_EQ(text, "text");
  std::string digits = std::string(254, '0') + "7";
  text = digits;
  EXPECT_EQ(ReadNumber(text), 255) << "255 digits are no number, even with a small value";
}

struct DateCase {
  std::string before;
  uint16_t day, month, year;
  std::string after;
};

TEST(ReadDateTest, TableWithDefaultMonth3Year2005) {
  const DateCase cases[] = {
      {"24.12.", 24, 12, 2005, "."},
      {"24.12. text", 24, 12, 2005, "text"},
      {"24.12", 24, 12, 2005, ""},
      {"24.12.2005 text", 24, 12, 2005, "text"},
      {"24. 12. ", 24, 12, 2005, " "},
      {"5", 5, 3, 2005, ""},
      {"15 4 text", 15, 4, 2005, "text"},
      {"1. 2. 3", 1, 2, 2003, ""},
      {"5.1.5", 5, 1, 2005, ""},
      {"1.1.95", 1, 1, 1995, ""},
      {"1.1.90", 1, 1, 2090, ""},
      {"1.1.100", 1, 1, 100, ""},
      {"1.1.255", 1, 1, 2005, ""},
      {"1.255.", 1, 3, 2005, "."},
      {"7.13.", 7, 13, 2005, "."},
      {"0.3.", 0, 3, 2005, "."},
      {"300.1.", 44, 1, 2005, "."},
      {"255 text", 255, 3, 2005, "text"},
      {"1,1", 1, 3, 2005, ",1"},
      {"x", 255, 3, 2005, "x"},
      {"", 255, 3, 2005, ""},
      {"511.1.", 255, 1, 2005, "."},
      {"1.1.0", 1, 1, 2000, ""},
      {"1.1.99", 1, 1, 1999, ""},
      {"1.1.65535", 1, 1, 65535, ""},
      // A year past 65535 is no year: the text holds no date at all, where
      // the wrapped value would be another year (67541 is 2005 again).
      {"24.12.67541 x", 255, 3, 2005, "24.12.67541 x"},
      {"1.1.65536", 255, 3, 2005, "1.1.65536"},
      {"1.1.0065535", 1, 1, 65535, ""},
  };
  for (const DateCase& c : cases) {
    std::string_view text = c.before;
    DateRead date = ReadDate(text, 3, 2005);
    EXPECT_EQ(date.Day, c.day) << c.before;
    EXPECT_EQ(date.Month, c.month) << c.before;
    EXPECT_EQ(date.Year, c.year) << c.before;
    EXPECT_EQ(std::string(text), c.after) << c.before;
  }
}

TEST(ReadDateTest, CenturyRuleAppliesToTheDefaultYearToo) {
  std::string_view text = "1.1.";
  EXPECT_EQ(ReadDate(text, 3, 5).Year, 2005);
  text = "1.1.";
  EXPECT_EQ(ReadDate(text, 3, 95).Year, 1995);
}

struct WeekdayCase {
  std::string before;
  uint16_t result;
  std::string after;
};

TEST(ReadWeekdayTest, Table) {
  const WeekdayCase cases[] = {
      {"PO text", 1, "text"},
      {"Po text", 1, "text"},
      {"po", 1, ""},
      {"PO  text", 1, " text"},
      {"Ne text", 0, "text"},
      {"Ct text", 4, "text"},
      {"SO", 6, ""},
      {"pO", 1, ""},
      {"sO x", 6, "x"},
      // Only a whole code at the front of the line: three bytes that stand
      // in the codes across a blank, and shorter pieces, are no weekday.
      {"A sehnat d\xE1rky", 255, "A sehnat d\xE1rky"},  // "A sehnat dárky"
      {"O usnesen\xED", 255, "O usnesen\xED"},          // "O usnesení"
      {"E P", 255, "E P"},
      {"O U", 255, "O U"},
      {"a", 255, "a"},
      {"N", 255, "N"},
      {"S", 255, "S"},
      {"NE", 0, ""},
      {"P", 255, "P"},
      {" PO x", 255, " PO x"},
      // A tab ends a code as a blank does.
      {"PO\tx", 1, "x"},
      {"po\t", 1, ""},
      {"ut x", 2, "x"},
      {"st x", 3, "x"},
      {"pa x", 5, "x"},
      {"\xDAt text", 255, "\xDAt text"},        // "Út"
      {"\xE8t text", 255, "\xE8t text"},        // "čt"
      {"Pond\xECl\xED", 255, "Pond\xECl\xED"},  // a weekday's name is not its code
      {"ne.", 255, "ne."},
      {"PON", 255, "PON"},
      {"24.12.", 255, "24.12."},
      {"\tPO x", 255, "\tPO x"},
      {"", 255, ""},
  };
  for (const WeekdayCase& c : cases) {
    std::string_view text = c.before;
    EXPECT_EQ(ReadWeekday(text), c.result) << c.before;
    EXPECT_EQ(std::string(text), c.after) << c.before;
  }
}

}  // namespace
