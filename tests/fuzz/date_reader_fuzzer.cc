// The date reader on arbitrary text. Whatever the bytes, each reader leaves
// a tail of the very text it was given (it only ever takes from the front),
// marks a missing value with 255 and then leaves the text as it was, and
// takes exactly what a person's date or weekday code can be made of.
//
// Input: the default month (1 byte) and year (2 bytes), then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "date_reader.h"
#include "fuzz_check.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ' ' || c == '.'; }

// The same bytes, not a copy: a tail of `before` in memory.
bool IsTail(std::string_view after, std::string_view before) {
  return after.size() <= before.size() &&
         after.data() == before.data() + (before.size() - after.size());
}

uint16_t WithCentury(uint16_t year) {
  if (year <= 90) year = static_cast<uint16_t>(year + 2000);
  if (year <= 99) year = static_cast<uint16_t>(year + 1900);
  return year;
}

void CheckReadNumber(std::string_view before) {
  std::string_view text = before;
  uint16_t value = ReadNumber(text);
  FUZZ_CHECK(IsTail(text, before));

  size_t digits = 0;
  uint32_t expected = 0;
  while (digits < before.size() && IsDigit(before[digits])) {
    expected = (expected * 10 + static_cast<uint32_t>(before[digits] - '0')) % 65536;
    ++digits;
  }
  if (digits == 0 || digits >= 255) {
    FUZZ_CHECK(value == kNone);
    FUZZ_CHECK(text.size() == before.size());
    return;
  }
  FUZZ_CHECK(value == expected);
  size_t taken = before.size() - text.size();
  FUZZ_CHECK(taken >= digits);
  // After the digits only separators are taken, as many as there are, but
  // never the text's last character.
  for (char c : before.substr(digits, taken - digits)) FUZZ_CHECK(IsSeparator(c));
  FUZZ_CHECK(!text.empty() || digits == before.size());
  if (text.size() > 1) FUZZ_CHECK(!IsSeparator(text[0]));
}

void CheckReadDate(std::string_view before, uint16_t defaultMonth, uint16_t defaultYear) {
  std::string_view text = before;
  DateRead date = ReadDate(text, defaultMonth, defaultYear);
  FUZZ_CHECK(IsTail(text, before));
  FUZZ_CHECK(date.Day <= 255);
  FUZZ_CHECK(date.Month <= 255 || date.Month == defaultMonth);
  FUZZ_CHECK(date.Year >= 100);  // the century rule leaves no two-digit year

  // What a date takes is what a reminder's caption shows as the typed date.
  std::string_view typed = before.substr(0, before.size() - text.size());
  FUZZ_CHECK(typed.empty() || IsDigit(typed[0]));
  for (char c : typed) FUZZ_CHECK(IsDigit(c) || IsSeparator(c));

  // A year written past 65535 is no year: the text then holds no date and
  // is left whole, with the defaults standing.
  std::string_view rest = before;
  ReadNumber(rest);
  ReadNumber(rest);
  size_t yearDigits = 0;
  uint32_t year = 0;
  bool yearPastRange = false;
  while (yearDigits < rest.size() && IsDigit(rest[yearDigits]) && yearDigits < 255) {
    year = year * 10 + static_cast<uint32_t>(rest[yearDigits] - '0');
    if (year > 0xFFFF) {
      yearPastRange = true;
      year &= 0xFFFF;
    }
    ++yearDigits;
  }
  if (yearDigits >= 255) yearPastRange = false;  // 255 digits are no number at all
  if (yearPastRange) {
    FUZZ_CHECK(date.Day == kNone);
    FUZZ_CHECK(typed.empty());
    FUZZ_CHECK(date.Month == defaultMonth);
    FUZZ_CHECK(date.Year == WithCentury(defaultYear));
    return;
  }

  std::string_view first = before;
  uint16_t day = ReadNumber(first);
  FUZZ_CHECK(date.Day == day % 256);
  if (first.size() == before.size()) {
    // No number at the front: nothing is taken and the defaults stand.
    FUZZ_CHECK(typed.empty());
    FUZZ_CHECK(date.Month == defaultMonth);
    FUZZ_CHECK(date.Year == WithCentury(defaultYear));
  }
}

void CheckReadWeekday(std::string_view before) {
  std::string_view text = before;
  uint16_t weekday = ReadWeekday(text);
  FUZZ_CHECK(IsTail(text, before));

  // A code: the first two bytes, in capitals, with the blank or tab that
  // follows them or the end of the text, stand in the codes as one of them.
  // A tab after the code ends it as a blank does.
  std::string piece(before.substr(0, 3));
  if (piece.size() == 2) piece += ' ';
  if (piece.size() == 3 && piece[2] == '\t') piece[2] = ' ';
  for (char& c : piece) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  size_t found = piece.size() == 3 ? WeekdayCodes.find(piece) : std::string_view::npos;
  if (found % 3 != 0) found = std::string_view::npos;
  if (weekday == kNone) {
    FUZZ_CHECK(found == std::string_view::npos);
    FUZZ_CHECK(text.size() == before.size());
    return;
  }
  FUZZ_CHECK(weekday <= 6);
  FUZZ_CHECK(found != std::string_view::npos);
  FUZZ_CHECK(found / 3 == weekday);
  FUZZ_CHECK(text.size() == before.size() - (before.size() < 3 ? before.size() : 3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  uint16_t defaultMonth = input.Byte();
  uint16_t defaultYear = input.Word();
  std::string_view text = input.Rest();

  CheckReadNumber(text);
  CheckReadDate(text, defaultMonth, defaultYear);
  CheckReadWeekday(text);
  return 0;
}
