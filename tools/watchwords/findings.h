// What the checks of watchwords.dat find. An error breaks the file's layout,
// so that the program would show wrong texts or none: the tool refuses the
// file. A warning notes a text that breaks the editors' conventions; the
// layout allows it and the program shows it as it stands, so the tool
// refuses the file for it only when the editor asks for that (--strict).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace watchwords {

enum class Severity { kError, kWarning };

struct Finding {
  Severity severity;
  // Where it is: "5.3. SZ", "offset 80444" or "texts.txt:15"; empty while
  // only the caller knows.
  std::string where;
  std::string message;  // UTF-8, one line
};

inline Finding Error(std::string message) { return {Severity::kError, {}, std::move(message)}; }
inline Finding Warning(std::string message) { return {Severity::kWarning, {}, std::move(message)}; }

// "WHERE: error: MESSAGE" or "WHERE: warning: MESSAGE", safe to print on a
// terminal (see Printable).
std::string FindingLine(const Finding& finding);

struct Tally {
  size_t errors = 0;
  size_t warnings = 0;
};
Tally CountFindings(const std::vector<Finding>& findings);

// "1 error", "2 errors and 1 warning", "3 warnings"; "no errors or warnings".
std::string DescribeTally(const Tally& tally);

// Whether the findings refuse the file: any error, or with `strict` any warning.
bool Refuses(const Tally& tally, bool strict);

// Text from a file, a listing or the command line, meant to be UTF-8, made
// safe to quote in a message on a terminal: control characters are shown in
// caret notation (^I, ^[, ^?), those of the C1 range and the bidirectional
// marks and overrides as <U+009B> or <U+202E>, and a byte that is no part of
// a well-formed UTF-8 character as \x9B, so that none of them reaches the
// terminal raw.
std::string Printable(std::string_view utf8);

}  // namespace watchwords
