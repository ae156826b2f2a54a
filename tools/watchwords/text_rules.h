// The checks of one watchword text: that it is one line without control
// characters, which the file's layout demands, and the editors' conventions
// (its length and characters, the reference at its end, the NZ text's
// optional lead-in, balanced quotation marks), which the layout leaves open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar.h"
#include "findings.h"

namespace watchwords {

// The lengths the texts have had; a text outside them is worth a second look.
constexpr size_t kMinTextLength = 26;
constexpr size_t kMaxTextLength = 299;

constexpr char kNoBreakSpace = '\xA0';
constexpr char kOpeningQuote = '\x84';  // „
constexpr char kClosingQuote = '\x93';  // “

struct TextReport {
  // What is wrong, in the order found, without a place: an error for a byte
  // below 0x20, warnings for the conventions. Empty for a good text.
  std::vector<Finding> findings;
  // The passage the reference names, as Windows-1250 "Book\xA0chapter,verses"
  // (without the mark); absent when the reference could not be read.
  std::optional<std::string> passage;
};

// Checks a non-empty Windows-1250 text that stands in the slot of `testament`.
TextReport CheckText(std::string_view text, Testament testament);

// The passage as an editor writes it in a message: "Jan 3,16".
std::string PassageForMessage(std::string_view passage);

// True when `book` (Windows-1250) is one of the testament's book names.
bool IsBookOf(std::string_view book, Testament testament);

}  // namespace watchwords
