// Reading and checking a whole watchwords.dat: its layout of 744 strings
// over the calendar of a year, and every text in it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar.h"
#include "findings.h"

namespace watchwords {

struct DatString {
  size_t offset = 0;  // of its first byte in the file
  std::string bytes;  // without the NUL
  bool terminated = true;
};

struct DatLayout {
  // The strings in file order that have a place in the layout: at most 744.
  // The last one lacks its NUL when the file ends inside it.
  std::vector<DatString> placed;
  // Whatever follows the 744th string, split at NULs.
  std::vector<DatString> beyond;
  // What is wrong with the layout: errors, each placed at "offset N".
  std::vector<Finding> faults;
};

DatLayout ReadLayout(std::string_view data);

// A file of the block's 744 strings, or a damaged one with some strings lost
// or added, which the tool lists and checks so that the editor can mend it:
// from half to one and a half times the block's strings. Any other file is
// no watchwords file, and nothing is made of its strings.
constexpr size_t kFewestReadStrings = kStrings / 2;
constexpr size_t kMostReadStrings = kStrings + kStrings / 2;
inline bool IsReadAsBlock(size_t strings) {
  return strings >= kFewestReadStrings && strings <= kMostReadStrings;
}

// "holds 30000000 strings, and a watchwords file holds 744", for a file of
// `strings` strings that is not read; with `allCounted` false, "holds more
// than 1116 strings, ...".
std::string DescribeStringCount(size_t strings, bool allCounted);

struct TextFinding {
  size_t index;     // of the string: 2 * slot, + 1 for the NZ text
  Finding finding;  // without a place
};

// Checks texts[i] (Windows-1250; std::nullopt for a string that is not
// there at all, which is reported elsewhere) against the calendar of `year`
// and the conventions, including that no passage and no text is used twice.
// A text in a slot whose date does not exist, an empty text on a real day
// and a byte below 0x20 are errors of the layout; the conventions give
// warnings. `texts` holds at most 744 entries. Findings come in string order.
std::vector<TextFinding> CheckTexts(const std::vector<std::optional<std::string>>& texts, int year);

// The whole check of a file's bytes: layout errors first, then what each
// text gives, placed at "D.M. SZ". Empty for a good file.
std::vector<Finding> CheckDatFile(std::string_view data, int year);

// The 744 strings back to back, each with its NUL.
std::string PackStrings(const std::vector<std::string>& strings);

}  // namespace watchwords
