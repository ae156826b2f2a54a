#include "console_terminal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ConsoleTerminalTest, ControlBytesAreShownInCaretNotation) {
  struct Case {
    std::string bytes;  // Windows-1250
    std::string text;
    std::string caption;
  };
  const Case cases[] = {
      {"\x1b[31mred", "^[[31mred", "^[[31mred"},
      {"a\x7f"
       "b",
       "a^?b", "a^?b"},
      {std::string("\0", 1), "^@", "^@"},
      {"\x01\x08\t\x0b\x0c\x1a\x1f", "^A^H^I^K^L^Z^_", "^A^H^I^K^L^Z^_"},
      // In a text CR, LF and CR LF are line breaks; LF CR is two of them.
      {"a\rb\nc\r\nd\n\re", "a\nb\nc\nd\n\ne", "a^Mb^Jc^M^Jd^J^Me"},
      {"^", "^", "^"},  // a caret stays itself
      // Czech letters and the rest of the code page as UTF-8; its undefined
      // bytes as U+FFFD.
      {"\xE8\xEC\xF8\x9A\x9E\xFD\xE1\xED\xE9\xF9\x84\x93\x85\xA0", "čěřšžýáíéů„“…\u00A0",
       "čěřšžýáíéů„“…\u00A0"},
      {"\x81\x83\x88\x90\x98", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(TerminalText(c.bytes), c.text);
    EXPECT_EQ(TerminalCaption(c.bytes), c.caption);
  }
}

TEST(ConsoleTerminalTest, EveryByteOnTheTerminalIsPrintableUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  for (const std::string& shown : {TerminalText(all), TerminalCaption(all)}) {
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto byte = static_cast<unsigned char>(shown[i]);
      EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || byte == '\n')
          << "byte " << int(byte) << " at " << i;
      // No C1 control character (U+0080 to U+009F, C2 80 to C2 9F) either.
      if (byte == 0xC2 && i + 1 < shown.size()) {
        EXPECT_GE(static_cast<unsigned char>(shown[i + 1]), 0xA0) << "at " << i;
      }
    }
  }
  EXPECT_EQ(TerminalCaption(all).find('\n'), std::string::npos);
}

TEST(ConsoleTerminalTest, ABoxWithItsHeaderAndThePromptThatNamesTheKeys) {
  struct Case {
    WindowHandle owner;
    std::string text;
    std::string caption;
    uint32_t style;
    std::string shown;
  };
  const Case cases[] = {
      {0, "text", "Sobota", kBoxOk, "--- Sobota ---\ntext\n[OK: Enter]\n\n"},
      {0x10010, "", "", kBoxOk, "---  [owner 0x00010010] ---\n\n[OK: Enter]\n\n"},
      {0, "Neplatn\xFD parametr:   x", "Korvana 2005", kBoxIconWarning,
       "--- (!) Korvana 2005 ---\nNeplatný parametr:   x\n[OK: Enter]\n\n"},
      {0xFFFFFFFB, "a\r\rb", "Korvana 2005", kBoxYesNo | kBoxIconQuestion,
       "--- (?) Korvana 2005 [owner 0xFFFFFFFB] ---\na\n\nb\n"
       "[Ano/Ne: a = ano, n = ne, Enter = ano] "},
      {0, "x", "a\r\nb\x1b", kBoxOk, "--- a^M^Jb^[ ---\nx\n[OK: Enter]\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxOnTerminal(c.owner, c.text, c.caption, c.style), c.shown);
  }
  EXPECT_EQ(AnswerOnTerminal(true), "Ano\n\n");
  EXPECT_EQ(AnswerOnTerminal(false), "Ne\n\n");
}

TEST(ConsoleTerminalTest, AnswersToTheQuestion) {
  struct Case {
    std::optional<std::string> line;
    bool yes;
  };
  const Case cases[] = {
      {"", true},  // Enter takes the default button
      {"  \t", true},
      {"a", true},
      {"ano", true},
      {"y", true},
      {"yes", true},
      {"ANO", true},
      {"Yes", true},
      {" aNo \r", true},      // blanks around it, a line from a CR LF script
      {std::nullopt, false},  // the end of input
      {"n", false},
      {"ne", false},
      {"no", false},
      {"NE", false},
      {"anoo", false},
      {"ano ne", false},
      {"áno", false},
      {"j", false},
      {"1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnswersYes(c.line), c.yes) << testing::PrintToString(c.line);
  }
}

}  // namespace
