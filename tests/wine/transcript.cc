// The run's transcript (see transcript.h).
#include "transcript.h"

#include <cstdio>

#include "code_pages.h"

namespace robot {

std::string Shown(const Bytes& bytes) {
  std::string shown;
  for (char c : bytes) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\\') {
      shown += "\\\\";
    } else if (u < 0x20 || u == 0x81 || u == 0x83 || u == 0x88 || u == 0x90 || u == 0x98) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      shown += escape;
    } else {
      shown += WideToUtf8(Widen(Bytes(1, c), kCodePage1250));
    }
  }
  return shown;
}

void Transcript::Print() const {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text_.data(), static_cast<DWORD>(text_.size()),
            &written, nullptr);
}

void CompareBox(const ExpectedBox& expected, const SeenBox& seen, const CodeRange& code,
                Transcript& out) {
  out.Line("  caption  " + Shown(seen.Caption));
  out.Line("  text     " + Shown(seen.Text));
  out.Line("  owner    " + seen.Owner);
  out.Line("  icon     " + seen.Icon);
  out.Line("  buttons  " + seen.Buttons);
  out.Line("  " + seen.Action);
  if (!seen.ExactCharacters) out.Problem("the box shows characters that Windows-1250 lacks");
  auto compareText = [&](const char* what, const Pattern& pattern, const Bytes& text) {
    if (Matches(pattern, text, code)) return;
    out.Mismatch(what, pattern.Fixed() ? Shown(pattern.FixedText()) : pattern.Source, Shown(text));
  };
  compareText("caption", expected.Caption, seen.Caption);
  compareText("text", expected.Text, seen.Text);
  if (expected.Owner != seen.Owner) out.Mismatch("owner", expected.Owner, seen.Owner);
  if (expected.Icon != seen.Icon) out.Mismatch("icon", expected.Icon, seen.Icon);
  if (expected.Buttons != seen.Buttons) out.Mismatch("buttons", expected.Buttons, seen.Buttons);
}

}  // namespace robot
