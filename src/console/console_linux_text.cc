#include "console_linux_text.h"

#include <algorithm>

#include "diary_text.h"
#include "text_encoding.h"

std::string TextFromLinux(std::string_view text, size_t lookAhead) {
  std::string converted(text.size(), '\0');
  TextDecoder decoder(lookAhead);
  size_t written = 0;
  decoder.Convert(text, true, converted.data(), converted.size(), &written);
  converted.resize(written);
  return converted;
}

std::string WordFromLinux(std::string_view word) { return TextFromLinux(word, word.size()); }

std::string WordForLinux(std::string_view cp1250) {
  std::string utf8;
  utf8.reserve(cp1250.size() * 2);
  for (char byte : cp1250) {
    const auto b = static_cast<uint8_t>(byte);
    const char32_t c = Cp1250Character(b);
    AppendUtf8(utf8, c == 0xFFFD ? char32_t{b} : c);
  }
  return utf8;
}

std::string CommandLineFromArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    // The program's own name is dropped by the splitting anyway (its path
    // is read from the system), but it must stay one word: a path that
    // holds both quotes, which no quoting can keep whole, loses its double
    // quotes here.
    std::string word = i == 0 ? std::string(argv[i]) : WordFromLinux(argv[i]);
    if (i > 0) line += ' ';
    const bool plain = !word.empty() && word.find_first_of(" \t\r") == std::string::npos &&
                       word[0] != '"' && word[0] != '\'';
    if (i == 0 && !plain && word.find('\'') != std::string::npos) {
      word.erase(std::remove(word.begin(), word.end(), '"'), word.end());
    }
    if (plain) {
      line += word;
    } else if (word.find('"') == std::string::npos) {
      line += '"' + word + '"';
    } else {
      line += '\'' + word + '\'';
    }
  }
  return line;
}
