// Where each text of watchwords.dat lies: 12 months of 31 day slots each
// (February too), and in each slot the Old Testament text ("SZ") followed by
// the New Testament text ("NZ"). Which slots are real days depends on the year.
#pragma once

#include <cstddef>
#include <string>

namespace watchwords {

constexpr size_t kMonths = 12;
constexpr size_t kSlotsPerMonth = 31;
constexpr size_t kSlots = kMonths * kSlotsPerMonth;
constexpr size_t kStrings = 2 * kSlots;

constexpr int kDefaultYear = 2005;
// The years an edition can be made for: each is named for its year after
// 2000, and the program holds a year in 16 bits.
constexpr int kFirstYear = 2001;
constexpr int kLastYear = 65535;

enum class Testament { kOld, kNew };

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);

// Slot of a day and month (day 1..31, month 1..12), and back.
size_t SlotOf(int day, int month);
int DayOfSlot(size_t slot);
int MonthOfSlot(size_t slot);
bool SlotIsRealDay(size_t slot, int year);

// String index 2*slot holds the Old, 2*slot+1 the New Testament text.
inline size_t SlotOfString(size_t index) { return index / 2; }
inline Testament TestamentOfString(size_t index) {
  return index % 2 == 0 ? Testament::kOld : Testament::kNew;
}

// "29.2." for a slot; "29.2. SZ" for a string.
std::string DateLabel(size_t slot);
std::string StringLabel(size_t index);
const char* TestamentTag(Testament testament);

}  // namespace watchwords
