// The built-in table of the year's watchwords and the lookup of one day's
// pair of texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text.h"

// The block built from watchwords.dat, byte for byte: 744 NUL-terminated
// strings, for 12 months x 31 day slots the Old and the New Testament text.
extern const unsigned char kWatchwordTable[];
extern const size_t kWatchwordTableSize;

inline std::string_view WatchwordTable() {
  return std::string_view(reinterpret_cast<const char*>(kWatchwordTable), kWatchwordTableSize);
}

// The day slot of a date: (Month - 1) * 31 + (Day - 1), worked out with
// signed numbers; 0 to 371 lie in the table.
inline int DaySlot(uint16_t month, uint16_t day) {
  return (static_cast<int>(month) - 1) * 31 + (static_cast<int>(day) - 1);
}

struct DayTexts {
  Text OldTestamentText;
  Text NewTestamentText;
};

// The two texts of a day slot, by month and day, not checked against the
// calendar: Day 32 of January is 1 February. A date whose slot lies outside
// the table gives two empty texts, like a date that does not exist.
DayTexts LoadDayTexts(uint16_t month, uint16_t day);

// The same lookup over any block of the table's layout.
DayTexts LoadDayTextsFrom(std::string_view table, uint16_t month, uint16_t day);
