// Dates and weekdays written by people: on the command line and at the front
// of reminder lines. Each reader takes its expression from the front of a
// text and leaves the text as what follows it; the readers never reject a
// value, and mark only a missing number, with 255.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint16_t kNone = 255;

// The seven weekday codes, Sunday first, each followed by one blank.
inline constexpr std::string_view WeekdayCodes = "NE PO UT ST CT PA SO ";

// A decimal number from the front of `text`, modulo 65536, and the blanks
// and full stops after it (never the text's last character). 255 and the
// text unchanged when it does not begin with a digit, or begins with a run
// of 255 digits or more.
uint16_t ReadNumber(std::string_view& text);

struct DateRead {
  uint16_t Day = kNone;  // 255 = no date
  uint16_t Month = 0;
  uint16_t Year = 0;
};

// Day, month and year from the front of `text`; a missing month or year is
// the default, and two-digit years get their century. A year written past
// 65535 makes it no date: day 255 and the text unchanged.
DateRead ReadDate(std::string_view& text, uint16_t defaultMonth, uint16_t defaultYear);

// A weekday code (in capitals or small letters, in any mix) at the front of
// `text`, followed by a blank, a tab or the end of the text: the weekday number 0-6
// and the text from its fourth character, or 255 and the text unchanged.
uint16_t ReadWeekday(std::string_view& text);
