#include "text_encoding.h"

#include <cstdint>
#include <utility>

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Cp1250ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char byte : bytes) {
    const auto b = static_cast<uint8_t>(byte);
    AppendUtf8(out, Cp1250Character(b));
  }
  return out;
}

bool Utf8ToCp1250(std::string_view utf8, std::string* out, size_t* badOffset) {
  std::string converted;
  converted.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const Utf8Sequence sequence = ReadUtf8Sequence(utf8.substr(pos));
    const int byte = sequence.WellFormed ? Cp1250ByteOf(sequence.Value) : -1;
    if (byte < 0) {
      if (badOffset != nullptr) *badOffset = pos;
      return false;
    }
    converted.push_back(static_cast<char>(static_cast<uint8_t>(byte)));
    pos += sequence.Length;
  }
  if (out != nullptr) *out = std::move(converted);
  return true;
}
