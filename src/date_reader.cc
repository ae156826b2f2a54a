#include "date_reader.h"

#include <cstddef>

#include "ascii.h"

namespace {

// The reader's position counts to 255 at most: a run of this many digits is
// not a number.
constexpr size_t kMaxDigits = 254;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ReadNumber, also telling whether the number written is past 65535, which
// the value kept wraps.
uint16_t ReadNumberNoting(std::string_view& text, bool* pastRange) {
  size_t digits = 0;
  uint32_t value = 0;
  *pastRange = false;
  while (digits < text.size() && IsDigit(text[digits])) {
    if (digits == kMaxDigits) {
      *pastRange = false;  // no number at all, past 65535 or not
      return kNone;
    }
    value = value * 10u + static_cast<unsigned>(text[digits] - '0');
    if (value > 0xFFFF) {
      *pastRange = true;
      value &= 0xFFFF;
    }
    ++digits;
  }
  if (digits == 0) {
    *pastRange = false;
    return kNone;
  }
  // The separators after the number, but never the text's last character:
  // "12." leaves "." and "24 " leaves " ". Unlike the digits, the skip is not
  // bounded, so what is left is always the text after the separators.
  size_t position = digits;
  while (position + 1 < text.size() && (text[position] == ' ' || text[position] == '.')) {
    ++position;
  }
  text.remove_prefix(position);
  return static_cast<uint16_t>(value);
}

}  // namespace

uint16_t ReadNumber(std::string_view& text) {
  bool pastRange = false;
  return ReadNumberNoting(text, &pastRange);
}

DateRead ReadDate(std::string_view& text, uint16_t defaultMonth, uint16_t defaultYear) {
  const std::string_view whole = text;
  DateRead date;
  date.Day = static_cast<uint16_t>(ReadNumber(text) % 256);
  uint16_t month = static_cast<uint16_t>(ReadNumber(text) % 256);
  bool yearPastRange = false;
  uint16_t year = ReadNumberNoting(text, &yearPastRange);
  date.Month = month == kNone ? defaultMonth : month;
  date.Year = year == kNone ? defaultYear : year;
  if (date.Year <= 90) date.Year = static_cast<uint16_t>(date.Year + 2000);
  if (date.Year <= 99) date.Year = static_cast<uint16_t>(date.Year + 1900);
  // A year past 65535 is no year any date can have, rather than one that
  // wraps to another (67541 to 2005): the text holds no date at all.
  if (yearPastRange) {
    text = whole;
    date.Day = kNone;
    date.Month = defaultMonth;
    date.Year = defaultYear;
    if (date.Year <= 90) date.Year = static_cast<uint16_t>(date.Year + 2000);
    if (date.Year <= 99) date.Year = static_cast<uint16_t>(date.Year + 1900);
  }
  return date;
}

uint16_t ReadWeekday(std::string_view& text) {
  // A code is two letters that stand at the front of the line, followed by
  // a blank, a tab or the line's end: "A sehnat" or "O usnesení" hold no
  // code, though their first three bytes stand in the codes across a blank.
  if (text.size() < 2 || (text.size() > 2 && text[2] != ' ' && text[2] != '\t')) return kNone;
  const char first = AsciiUpper(text[0]);
  const char second = AsciiUpper(text[1]);
  for (size_t at = 0; at < WeekdayCodes.size(); at += 3) {
    if (WeekdayCodes[at] != first || WeekdayCodes[at + 1] != second) continue;
    text.remove_prefix(text.size() < 3 ? text.size() : 3);
    return static_cast<uint16_t>(at / 3);
  }
  return kNone;
}
