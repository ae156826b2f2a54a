#include "findings.h"

#include <cstdint>
#include <cstdio>

#include "text_encoding.h"

namespace watchwords {

std::string FindingLine(const Finding& finding) {
  std::string line = finding.where;
  if (!line.empty()) line.append(": ");
  line.append(finding.severity == Severity::kError ? "error: " : "warning: ");
  line.append(finding.message);
  return Printable(line);
}

Tally CountFindings(const std::vector<Finding>& findings) {
  Tally tally;
  for (const Finding& finding : findings) {
    ++(finding.severity == Severity::kError ? tally.errors : tally.warnings);
  }
  return tally;
}

namespace {

std::string Counted(size_t count, std::string_view one) {
  std::string text = std::to_string(count);
  text.push_back(' ');
  text.append(one);
  if (count != 1) text.push_back('s');
  return text;
}

}  // namespace

std::string DescribeTally(const Tally& tally) {
  if (tally.errors == 0 && tally.warnings == 0) return "no errors or warnings";
  if (tally.warnings == 0) return Counted(tally.errors, "error");
  if (tally.errors == 0) return Counted(tally.warnings, "warning");
  std::string text = Counted(tally.errors, "error");
  text.append(" and ");
  text.append(Counted(tally.warnings, "warning"));
  return text;
}

bool Refuses(const Tally& tally, bool strict) {
  return tally.errors > 0 || (strict && tally.warnings > 0);
}

namespace {

// Characters that a terminal acts on or that change how the text around
// them reads: the C1 controls (U+009B opens a control sequence like ESC [),
// and the marks and overrides of the bidirectional algorithm, which can make
// a message read other than it is written.
bool IsHidden(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendFormatted(std::string& shown, const char* format, unsigned value) {
  char code[16];
  std::snprintf(code, sizeof code, format, value);
  shown.append(code);
}

}  // namespace

std::string Printable(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = static_cast<uint8_t>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) {
      shown.push_back('^');
      shown.push_back(static_cast<char>(byte ^ 0x40));
      ++i;
      continue;
    }
    if (byte < 0x80) {
      shown.push_back(utf8[i]);
      ++i;
      continue;
    }
    const Utf8Sequence sequence = ReadUtf8Sequence(utf8.substr(i));
    if (!sequence.WellFormed) {
      // A byte that is no part of a character: a raw 0x9B would be a
      // control sequence's introducer to a terminal that reads bytes.
      for (size_t k = 0; k < sequence.Length; ++k) {
        AppendFormatted(shown, "\\x%02X", static_cast<uint8_t>(utf8[i + k]));
      }
    } else if (IsHidden(sequence.Value)) {
      AppendFormatted(shown, "<U+%04X>", static_cast<unsigned>(sequence.Value));
    } else {
      shown.append(utf8.substr(i, sequence.Length));
    }
    i += sequence.Length;
  }
  return shown;
}

}  // namespace watchwords
