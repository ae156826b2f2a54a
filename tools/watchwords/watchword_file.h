// Reading and checking a whole watchwords.dat: its layout of 744 strings
// over the calendar of a year, and every text in it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
