// What a case expects a box's caption or text to be: literal bytes and a
// few kinds of variable parts, and the matching of a seen text against it.
#ifndef KORVANA_TESTS_WINE_TEXT_PATTERN_H_
#define KORVANA_TESTS_WINE_TEXT_PATTERN_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "robot_basics.h"

namespace robot {

enum class PartKind {
  Literal,
  CodeAddress,    // {code}: 8 hex digits, an address inside the program's code
  SystemAddress,  // {system}: 8 hex digits, an address outside the program's code
  AnyAddress,     // {address}: 8 hex digits
  AddressLines,   // {address lines}: any number of "  0x" + 8 hex digits + CR LF
};

struct Part {
  PartKind Kind;
  Bytes Text;
};

struct Pattern {
  std::vector<Part> Parts;
  std::string Source;  // as the case file wrote it

  void Add(const Bytes& bytes) {
    if (bytes.empty()) return;
    if (Parts.empty() || Parts.back().Kind != PartKind::Literal) {
      Parts.push_back({PartKind::Literal, Bytes()});
    }
    Parts.back().Text += bytes;
  }
  bool Fixed() const {
    return std::all_of(Parts.begin(), Parts.end(),
                       [](const Part& p) { return p.Kind == PartKind::Literal; });
  }
  Bytes FixedText() const {
    Bytes text;
    for (const Part& part : Parts) text += part.Text;
    return text;
  }
};

struct CodeRange {
  uint32_t Low = 0;
  uint32_t High = 0;  // one past the end
};

// The addresses of a program file's code, where it is linked to be.
CodeRange CodeOf(const std::string& program);

bool Matches(const Pattern& pattern, const Bytes& text, const CodeRange& code);

}  // namespace robot

#endif  // KORVANA_TESTS_WINE_TEXT_PATTERN_H_
