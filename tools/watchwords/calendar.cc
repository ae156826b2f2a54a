#include "calendar.h"

namespace watchwords {

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int month, int year) {
  switch (month) {
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

size_t SlotOf(int day, int month) {
  return static_cast<size_t>(month - 1) * kSlotsPerMonth + static_cast<size_t>(day - 1);
}

int DayOfSlot(size_t slot) { return static_cast<int>(slot % kSlotsPerMonth) + 1; }

int MonthOfSlot(size_t slot) { return static_cast<int>(slot / kSlotsPerMonth) + 1; }

bool SlotIsRealDay(size_t slot, int year) {
  return slot < kSlots && DayOfSlot(slot) <= DaysInMonth(MonthOfSlot(slot), year);
}

std::string DateLabel(size_t slot) {
  return std::to_string(DayOfSlot(slot)) + "." + std::to_string(MonthOfSlot(slot)) + ".";
}

std::string StringLabel(size_t index) {
  return DateLabel(SlotOfString(index)) + " " + TestamentTag(TestamentOfString(index));
}

const char* TestamentTag(Testament testament) { return testament == Testament::kOld ? "SZ" : "NZ"; }

}  // namespace watchwords
