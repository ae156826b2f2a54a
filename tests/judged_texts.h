// The texts of the diary's judgement, each with the Windows-1250 bytes it
// reads as: the same as a diary file and as a command-line word.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_encoding.h"

namespace judged_texts {

inline std::string Cp1250(const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(Utf8ToCp1250(utf8, &bytes, nullptr)) << utf8;
  return bytes;
}

inline const std::string kMark = "\xEF\xBB\xBF";

// How a text is judged and converted, whole (a command-line word), and read
// as a file the way the diary is.
struct Judged {
  std::string what;
  std::string bytes;
  std::string cp1250;
};

inline std::vector<Judged> JudgedTexts() {
  return {
      {"ASCII", "7.3. text\r\n", "7.3. text\r\n"},
      {"UTF-8", "Pondělí Úterý", Cp1250("Pondělí Úterý")},
      {"UTF-8 after ASCII", "7.3. Připomínka", Cp1250("7.3. Připomínka")},
      {"the mark skipped", kMark + "7.3. Úterní", Cp1250("7.3. Úterní")},
      {"the mark alone", kMark, ""},
      {"Windows-1250", Cp1250("Pondělí Úterý"), Cp1250("Pondělí Úterý")},
      // Every byte above 0x7F is judged, not only the first: a few pairs of
      // Windows-1250 letters are well-formed UTF-8 ("Úž" is 0xDA 0x9E), and
      // so may be a text's first accented letters.
      {"Windows-1250 that begins like UTF-8", Cp1250("Úžasný den"), Cp1250("Úžasný den")},
      {"Windows-1250 that looks like UTF-8 up to a later line",
       Cp1250("Úšklebek\r\n24.12. Štědrý den či účet\r\n"),
       Cp1250("Úšklebek\r\n24.12. Štědrý den či účet\r\n")},
      {"capitals of Windows-1250", Cp1250("ÚŽINA a čert"), Cp1250("ÚŽINA a čert")},
      // Letters below 0xC2 lead no UTF-8 sequence, though continuation
      // bytes (0x9A, 0x9E) follow them.
      {"Windows-1250 letters that no sequence leads", Cp1250("Koupit ššžž"), Cp1250("Koupit ššžž")},
      {"the same in UTF-8", "Úžasný den, Úšklebek, ÚŽINA", Cp1250("Úžasný den, Úšklebek, ÚŽINA")},
      {"Windows-1250 that later looks like UTF-8", Cp1250("Pondělí") + "Ä›",
       Cp1250("Pondělí") + "Ä›"},
      {"UTF-8 later holding Windows-1250", "ě" + Cp1250("ě") + "x", "\xC4\x9B" + Cp1250("ě") + "x"},
      // A character the code page lacks becomes "?", from two to four bytes.
      {"beyond the code page", "mañana ✓ 𝄞!", "ma?ana ? ?!"},
      // A malformed sequence makes the text Windows-1250, a line end and a
      // cut sequence at the end included.
      {"a sequence cut by a line end", "ě\xE2\x82\nx", "\xC4\x9B\xE2\x82\nx"},
      {"a stray continuation byte", "ě\x80\x80", "\xC4\x9B\x80\x80"},
      // After a byte-order mark nothing is judged: a malformed byte is "?",
      // the lowest one above 0x7F too.
      {"a stray continuation byte after the mark", kMark + "Cena 5\x80 \xC5\xA1", "Cena 5? \x9A"},
      {"a cut sequence at the end", "ě\xF0\x9F\x98", "\xC4\x9B\xF0\x9F\x98"},
      // An overlong form, a surrogate, a value above U+10FFFF and bytes no
      // UTF-8 holds are not well-formed, so a text that starts so is
      // Windows-1250.
      {"overlong first", "\xC0\xAFx", "\xC0\xAFx"},
      {"surrogate first", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"above U+10FFFF first", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"F5 first", "\xF5\x80", "\xF5\x80"},
      {"cut at the end first", "x\xC4", "x\xC4"},
      {"a mark cut short", "\xEF\xBB", "\xEF\xBB"},
      // The undefined bytes of the code page come back from their control
      // characters.
      {"control characters of the undefined bytes", "ě\u0081\u0083\u0088\u0090\u0098\u0085",
       Cp1250("ě") + "\x81\x83\x88\x90\x98?"},
  };
}

// `size` bytes of ASCII text, in lines.
inline std::string Ascii(size_t size) {
  std::string text;
  while (text.size() < size) text += text.size() % 40 == 38 ? '\n' : 'x';
  return text;
}

}  // namespace judged_texts
