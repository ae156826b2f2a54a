#include "date_reader.h"

#include <array>
#include <cstddef>

#include "ascii.h"

namespace {

// The reader's position counts to 255 at most: a run of this many digits is
// not a number.
constexpr size_t kMaxDigits = 254;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// For every byte, where it first stands in the weekday codes; past their end
// for a byte that is not in them.
constexpr std::array<uint8_t, 256> kFirstPlace = [] {
  std::array<uint8_t, 256> places{};
  places.fill(static_cast<uint8_t>(WeekdayCodes.size()));
  for (size_t at = WeekdayCodes.size(); at-- > 0;) {
    places[static_cast<unsigned char>(WeekdayCodes[at])] = static_cast<uint8_t>(at);
  }
  return places;
}();

}  // namespace

uint16_t ReadNumber(std::string_view& text) {
  size_t digits = 0;
  uint16_t value = 0;
  while (digits < text.size() && IsDigit(text[digits])) {
    if (digits == kMaxDigits) return kNone;
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[digits] - '0'));
    ++digits;
  }
  if (digits == 0) return kNone;
  // The separators after the number, but never the text's last character:
  // "12." leaves "." and "24 " leaves " ". Unlike the digits, the skip is not
  // bounded, so what is left is always the text after the separators.
  size_t position = digits;
  while (position + 1 < text.size() && (text[position] == ' ' || text[position] == '.')) {
    ++position;
  }
  text.remove_prefix(position);
  return value;
}

DateRead ReadDate(std::string_view& text, uint16_t defaultMonth, uint16_t defaultYear) {
  DateRead date;
  date.Day = static_cast<uint16_t>(ReadNumber(text) % 256);
  uint16_t month = static_cast<uint16_t>(ReadNumber(text) % 256);
  uint16_t year = ReadNumber(text);
  date.Month = month == kNone ? defaultMonth : month;
  date.Year = year == kNone ? defaultYear : year;
  if (date.Year <= 90) date.Year = static_cast<uint16_t>(date.Year + 2000);
  if (date.Year <= 99) date.Year = static_cast<uint16_t>(date.Year + 1900);
  return date;
}

uint16_t ReadWeekday(std::string_view& text) {
  size_t length = text.size() < 3 ? text.size() : 3;
  if (length == 0) return kNone;
  // Most lines begin with a byte that stands nowhere in the codes.
  char first = text[0];
  first = AsciiUpper(first);
  if (kFirstPlace[static_cast<unsigned char>(first)] + length > WeekdayCodes.size()) return kNone;
  char piece[3] = {};
  for (size_t i = 0; i < length; ++i) piece[i] = AsciiUpper(text[i]);
  // The first place where the piece stands in the codes, as a substring.
  // Every diary line is tried, so the search starts where the piece's first
  // byte first stands, and most lines are settled by that alone.
  for (size_t at = kFirstPlace[static_cast<unsigned char>(piece[0])];
       at + length <= WeekdayCodes.size(); ++at) {
    if (WeekdayCodes[at] != piece[0]) continue;
    if (length > 1 && WeekdayCodes[at + 1] != piece[1]) continue;
    if (length > 2 && WeekdayCodes[at + 2] != piece[2]) continue;
    text.remove_prefix(length);
    return static_cast<uint16_t>((at + 1) / 3);
  }
  return kNone;
}
