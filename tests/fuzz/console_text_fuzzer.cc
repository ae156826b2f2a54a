// The diary's reading, which both hosts share, and the console host's own
// conversions, over arbitrary bytes: a diary, however its bytes come from
// the file and however much the program asks for at a time, reads the same
// as the whole text judged at once over the same stretch (the diary's 4 KB,
// or a shorter one, so that the stretch's end falls inside the input);
// valid UTF-8 converts as the code page's own table says; every word
// survives being passed on to another edition; and what reaches the
// terminal is well-formed UTF-8 without a control byte but the line breaks
// of a box's text.
//
// Input: the size of the file's pieces (its low 6 bits) and the stretch
// judged (its high 2 bits) in 1 byte, the size of the program's reads in 1
// byte, then the bytes of the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console_linux_text.h"
#include "console_terminal.h"
#include "fuzz_check.h"
#include "pieced_file.h"
#include "text_encoding.h"

namespace {

// The length of the well-formed UTF-8 character at the front of `s`, or 0.
size_t Utf8Length(std::string_view s) {
  const auto b = static_cast<uint8_t>(s[0]);
  size_t length = b < 0x80                 ? 1
                  : b >= 0xC2 && b <= 0xDF ? 2
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4
                                           : 0;
  if (length == 0 || length > s.size()) return 0;
  uint32_t value = length == 1 ? b : b & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(s[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Checks what a terminal would get: well-formed UTF-8, no C0 or C1 control
// character and no DEL, line feeds only where `lineFeeds` allows them;
// returns the number of line feeds.
size_t CheckTerminalBytes(std::string_view shown, bool lineFeeds) {
  size_t feeds = 0;
  while (!shown.empty()) {
    const size_t length = Utf8Length(shown);
    FUZZ_CHECK(length > 0);
    const auto b = static_cast<uint8_t>(shown[0]);
    if (b == '\n') {
      FUZZ_CHECK(lineFeeds);
      ++feeds;
    } else {
      FUZZ_CHECK(b >= 0x20 && b != 0x7F);
      FUZZ_CHECK(!(b == 0xC2 && static_cast<uint8_t>(shown[1]) < 0xA0));
    }
    shown.remove_prefix(length);
  }
  return feeds;
}

// The line breaks of a box's text: CR, LF, and CR LF as one.
size_t LineBreaks(std::string_view text) {
  size_t breaks = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') ++breaks;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return breaks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t shape = input.Byte();
  const size_t piece = 1 + shape % 64;
  const size_t stretches[] = {TextDecoder::kFileLookAhead, 3, 17, 200};
  const size_t lookAhead = stretches[shape >> 6];
  const uint32_t readSize = 1 + input.Byte();
  const std::string_view text = input.Rest();

  // Judged at once, as a word of the command line is.
  const std::string whole = WordFromLinux(text);
  FUZZ_CHECK(whole.size() <= text.size());
  bool high = false;
  for (char c : text) high = high || static_cast<uint8_t>(c) >= 0x80;
  if (!high) FUZZ_CHECK(whole == text);

  // Judged over a stretch as a file is: over all of it, the same as a word.
  const std::string judged = TextFromLinux(text, lookAhead);
  if (lookAhead >= text.size()) FUZZ_CHECK(judged == whole);

  // Read as the diary is, in pieces.
  PiecedFile file(std::string(text), piece);
  DiaryTextReader reader(file, lookAhead);
  std::string read;
  std::vector<char> buffer(readSize);
  for (;;) {
    uint32_t got = 0;
    FUZZ_CHECK(reader.Read(buffer.data(), readSize, &got) == 0);
    FUZZ_CHECK(got <= readSize);
    if (got == 0) break;
    read.append(buffer.data(), got);
  }
  FUZZ_CHECK(read == judged);
  for (uint32_t asked : file.asked) FUZZ_CHECK(asked > 0 && asked <= 256);

  // UTF-8 that the code page can hold whole converts as its table says.
  std::string_view utf8 = text;
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  std::string table;
  if (Utf8ToCp1250(utf8, &table, nullptr)) {
    FUZZ_CHECK(whole == table);
    FUZZ_CHECK(judged == table);
  }

  // Any word, passed on in UTF-8, is read back as it was. A word holds no
  // NUL.
  std::string word;
  for (char c : whole) {
    if (c != '\0') word += c;
  }
  FUZZ_CHECK(WordFromLinux(WordForLinux(word)) == word);

  FUZZ_CHECK(CheckTerminalBytes(TerminalText(whole), true) == LineBreaks(whole));
  CheckTerminalBytes(TerminalCaption(whole), false);
  return 0;
}
