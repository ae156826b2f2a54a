#include "watchword_table.h"

#include <cstring>

namespace {

constexpr int kSlotCount = 12 * 31;

// Passes one string and its NUL; the end of the block stops it.
size_t PassString(std::string_view table, size_t position) {
  const void* nul = std::memchr(table.data() + position, '\0', table.size() - position);
  if (nul == nullptr) return table.size();
  return static_cast<size_t>(static_cast<const char*>(nul) - table.data()) + 1;
}

std::string_view StringAt(std::string_view table, size_t position) {
  size_t end = PassString(table, position);
  if (end > position && table[end - 1] == '\0') --end;
  return Slice(table, position, end - position);
}

}  // namespace

DayTexts LoadDayTextsFrom(std::string_view table, uint16_t month, uint16_t day) {
  DayTexts texts;
  int slot = DaySlot(month, day);
  if (slot < 0 || slot >= kSlotCount) return texts;
  size_t position = 0;
  for (int passed = 0; passed < 2 * slot && position < table.size(); ++passed) {
    position = PassString(table, position);
  }
  if (position >= table.size()) return texts;
  texts.OldTestamentText = StringAt(table, position);
  position = PassString(table, position);
  if (position >= table.size()) return texts;
  texts.NewTestamentText = StringAt(table, position);
  return texts;
}

DayTexts LoadDayTexts(uint16_t month, uint16_t day) {
  return LoadDayTextsFrom(WatchwordTable(), month, day);
}
