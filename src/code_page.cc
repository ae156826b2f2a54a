#include "code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The characters of the bytes 0x80..0xFF; kReplacement marks the byte values
// Windows-1250 leaves undefined.
constexpr char16_t kHighHalf[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // 0xF8
};

// The characters of the high half with their bytes, in the order of the
// characters, for a binary search.
struct CharacterByte {
  char16_t Character;
  uint8_t Byte;
};
constexpr size_t kDefinedCount = 123;  // 128 less the five undefined bytes

constexpr std::array<CharacterByte, kDefinedCount> SortedHighHalf() {
  std::array<CharacterByte, kDefinedCount> sorted{};
  size_t count = 0;
  for (int i = 0; i < 128; ++i) {
    if (kHighHalf[i] == kReplacement) continue;
    CharacterByte entry{kHighHalf[i], static_cast<uint8_t>(0x80 + i)};
    size_t at = count++;
    while (at > 0 && sorted[at - 1].Character > entry.Character) {
      sorted[at] = sorted[at - 1];
      --at;
    }
    sorted[at] = entry;
  }
  return sorted;
}

constexpr std::array<CharacterByte, kDefinedCount> kByCharacter = SortedHighHalf();

}  // namespace

char32_t Cp1250Character(uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{kHighHalf[byte - 0x80]};
}

int Cp1250ByteOf(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c > 0xFFFF) return -1;
  const auto found = std::lower_bound(
      kByCharacter.begin(), kByCharacter.end(), c,
      [](const CharacterByte& entry, char32_t wanted) { return entry.Character < wanted; });
  if (found == kByCharacter.end() || found->Character != c) return -1;
  return found->Byte;
}

Utf8Sequence ReadUtf8Sequence(std::string_view in) {
  Utf8Sequence sequence;
  if (in.empty()) return sequence;
  const auto lead = static_cast<uint8_t>(in[0]);
  if (lead < 0x80) {
    sequence.WellFormed = true;
    sequence.Value = lead;
    return sequence;
  }
  size_t length = 0;
  // The second byte's range rules out overlong forms, surrogates and values
  // above U+10FFFF; every later byte is 0x80 to 0xBF.
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return sequence;  // a continuation byte without a lead, or C0, C1, F5..FF
  }
  char32_t value = lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    sequence.Length = i;
    if (i >= in.size()) {
      sequence.Incomplete = true;
      return sequence;
    }
    const auto next = static_cast<uint8_t>(in[i]);
    if (next < low || next > high) return sequence;
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (next & 0x3Fu);
  }
  sequence.WellFormed = true;
  sequence.Length = length;
  sequence.Value = value;
  return sequence;
}
