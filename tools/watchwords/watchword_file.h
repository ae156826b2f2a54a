// Reading and checking a whole watchwords.dat: its layout of 744 strings
// over the calendar of a year, and every text in it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // What is wrong with the layout, each as "offset N: ...".
  std::vector<std::string> faults;
};

DatLayout ReadLayout(std::string_view data);

struct TextFault {
  size_t index;  // of the string: 2 * slot, + 1 for the NZ text
  std::string message;
};

// Checks texts[i] (Windows-1250; std::nullopt for a string that is not
// there at all, which is reported elsewhere) against the calendar of `year`
// and the conventions, including that no passage and no text is used twice.
// `texts` holds at most 744 entries. Faults come in string order.
std::vector<TextFault> CheckTexts(const std::vector<std::optional<std::string>>& texts, int year);

// The whole check of a file's bytes: layout faults first, then each text's
// faults as "D.M. SZ: ...". Empty for a good file.
std::vector<std::string> CheckDatFile(std::string_view data, int year);

// The 744 strings back to back, each with its NUL.
std::string PackStrings(const std::vector<std::string>& strings);

}  // namespace watchwords
