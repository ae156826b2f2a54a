// Expected texts and their matching (see text_pattern.h).
#include "text_pattern.h"

#include "case_file.h"

namespace robot {

namespace {

bool ReadHex8(const Bytes& text, size_t at, uint32_t* value) {
  if (at + 8 > text.size()) return false;
  uint32_t v = 0;
  for (size_t i = at; i < at + 8; ++i) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    v = v * 16 + digit;
  }
  *value = v;
  return true;
}

}  // namespace

bool Matches(const Pattern& pattern, const Bytes& text, const CodeRange& code) {
  size_t at = 0;
  for (const Part& part : pattern.Parts) {
    uint32_t value = 0;
    switch (part.Kind) {
      case PartKind::Literal:
        if (text.compare(at, part.Text.size(), part.Text) != 0) return false;
        at += part.Text.size();
        break;
      case PartKind::CodeAddress:
        if (!ReadHex8(text, at, &value) || value < code.Low || value >= code.High) return false;
        at += 8;
        break;
      case PartKind::SystemAddress:
        if (!ReadHex8(text, at, &value) || (value >= code.Low && value < code.High)) return false;
        at += 8;
        break;
      case PartKind::AnyAddress:
        if (!ReadHex8(text, at, &value)) return false;
        at += 8;
        break;
      case PartKind::AddressLines:
        while (text.compare(at, 4, "  0x") == 0 && ReadHex8(text, at + 4, &value) &&
               text.compare(at + 12, 2, "\r\n") == 0) {
          at += 14;
        }
        break;
    }
  }
  return at == text.size();
}

CodeRange CodeOf(const std::string& program) {
  std::string image = ReadWholeFile(program);
  auto dword = [&](size_t at) {
    if (at + 4 > image.size()) Fail(program + " is no program file");
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<unsigned char>(image[at + i])) << (8 * i);
    return v;
  };
  uint32_t header = dword(0x3C);
  if (image.compare(header, 4, std::string("PE\0\0", 4)) != 0) Fail(program + " is no PE file");
  size_t optional = header + 24;
  uint32_t sizeOfCode = dword(optional + 4);
  uint32_t baseOfCode = dword(optional + 20);
  uint32_t imageBase = dword(optional + 28);
  return CodeRange{imageBase + baseOfCode, imageBase + baseOfCode + sizeOfCode};
}

}  // namespace robot
