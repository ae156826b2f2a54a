#include "findings.h"

#include <cstdint>
#include <cstdio>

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

std::string Printable(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<uint8_t>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) {
      shown.push_back('^');
      shown.push_back(static_cast<char>(byte ^ 0x40));
    } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<uint8_t>(utf8[i + 1]) >= 0x80 &&
               static_cast<uint8_t>(utf8[i + 1]) <= 0x9F) {
      // U+0080..U+009F, encoded as C2 80..C2 9F.
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(utf8[i + 1] & 0xFF));
      shown.append(code);
      ++i;
    } else {
      shown.push_back(utf8[i]);
    }
  }
  return shown;
}

}  // namespace watchwords
