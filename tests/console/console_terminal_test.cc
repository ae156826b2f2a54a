#include "console_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"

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
      // A terminal has no windows: the owner makes no difference there.
      {0x10010, "", "", kBoxOk, "---  ---\n\n[OK: Enter]\n\n"},
      {0, "Neplatn\xFD parametr:   x", "Korvana 2005", kBoxIconWarning,
       "--- (!) Korvana 2005 ---\nNeplatný parametr:   x\n[OK: Enter]\n\n"},
      {0xFFFFFFFB, "a\r\rb", "Korvana 2005", kBoxYesNo | kBoxIconQuestion,
       "--- (?) Korvana 2005 ---\na\n\nb\n"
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
  const Case cases[] =
      {
          {"", true},  // Enter takes the default button
          {"  \t", true},      {"a", true},           {"ano", true},
          {"y", true},         {"yes", true},         {"ANO", true},
          {"Yes", true},       {" aNo \r", true},  // blanks around it, a line from a CR LF script
          {"a\t", true},  // a tab after it, as after a word typed in a table
          {"\tano\t\t", true}, {std::nullopt, false},  // the end of input
          {"n", false},        {"ne", false},         {"no", false},
          {"NE", false},       {"anoo", false},       {"ano ne", false},
          {"áno", false},      {"j", false},          {"1", false},
      };
  for (const Case& c : cases) {
    EXPECT_EQ(AnswersYes(c.line), c.yes) << testing::PrintToString(c.line);
  }
}

TEST(ConsoleTerminalTest, LinesWrappedAtBlanksToTheWidth) {
  struct Case {
    std::string text;  // UTF-8, as the terminal gets it
    size_t width;
    std::string wrapped;
  };
  const Case cases[] = {
      {"Aj, Bůh náš tento jest", 0, "Aj, Bůh náš tento jest"},  // no terminal
      {"Aj, Bůh náš tento jest", 40, "Aj, Bůh náš tento jest"},
      // A Czech letter is one column: "Aj, Bůh" fits 7 exactly.
      {"Aj, Bůh náš tento jest", 7, "Aj, Bůh\nnáš\ntento\njest"},
      {"Aj, Bůh náš tento jest", 8, "Aj, Bůh\nnáš\ntento\njest"},
      {"Aj, Bůh náš tento jest", 11, "Aj, Bůh náš\ntento jest"},
      // The blanks at a break go; those within a line stay.
      {"světlo   a   tma", 9, "světlo\na   tma"},
      // A word longer than a line, and only such a word, is cut.
      {"a nejsvětější b", 5, "a\nnejsv\nětějš\ní b"},
      {"nejsvětější", 11, "nejsvětější"},
      // The line breaks of the text stay, each line wrapped by itself.
      {"jedna dvě\n\ntři čtyři", 5, "jedna\ndvě\n\ntři\nčtyři"},
      // A no-break space holds its words together.
      {"jeho. (Izaiáš\u00A025,9)", 14, "jeho.\n(Izaiáš\u00A025,9)"},
      // Blanks at the start of a line stay when they fit, and at its end.
      {"  odsazeno", 10, "  odsazeno"},
      {"  odsazeno", 9, "odsazeno"},
      {"Neplatný parametr:   ", 21, "Neplatný parametr:   "},
      {"Neplatný parametr:   ", 19, "Neplatný parametr:"},
      {"", 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrappedLines(c.text, c.width), c.wrapped) << c.text << " at " << c.width;
  }
}

TEST(ConsoleTerminalTest, ABoxWrappedAndWithoutKeyHints) {
  EXPECT_EQ(BoxOnTerminal(0, "jedna dv\xEC t\xF8i", "Sobota", kBoxOk, TerminalLayout{9, true}),
            "--- Sobota ---\njedna dvě\ntři\n[OK: Enter]\n\n");
  EXPECT_EQ(BoxOnTerminal(0, "text", "Sobota", kBoxOk, TerminalLayout{0, false}),
            "--- Sobota ---\ntext\n\n");
  // The answer taken follows on its own line.
  EXPECT_EQ(BoxOnTerminal(0, "Otev\xF8\xEDt?", "Korvana 2005", kBoxYesNo | kBoxIconQuestion,
                          TerminalLayout{0, false}),
            "--- (?) Korvana 2005 ---\nOtevřít?\n");
}

// Standard input taken from a pipe for one test, and given back after it.
class PipedInput {
 public:
  explicit PipedInput(std::string bytes) {
    saved_ = dup(STDIN_FILENO);
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    writer_ = std::thread([fd = ends[1], bytes = std::move(bytes)] {
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
    });
  }
  ~PipedInput() {
    // Reads what is left, so that the writer ends.
    char buffer[4096];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    writer_.join();
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    while (ReadTerminalLine()) {
    }
  }
  PipedInput(const PipedInput&) = delete;
  PipedInput& operator=(const PipedInput&) = delete;

 private:
  int saved_;
  std::thread writer_;
};

TEST(ConsoleTerminalTest, AnswersFromAPipeEachToItsBoxAndBounded) {
  const std::string longLine(3 * 1024 * 1024, 'x');
  std::vector<std::optional<std::string>> lines;
  {
    PipedInput input("a\n\nne\r\n" + longLine + "\nano\nlast");
    for (int i = 0; i < 7; ++i) lines.push_back(ReadTerminalLine());
  }
  const std::vector<std::optional<std::string>> expected = {
      "a", "", "ne\r", std::string(kAnswerLimit, 'x'), "ano", "last", std::nullopt};
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[i], expected[i]) << "line " << i;
  }
}

// The bound in fixed numbers, so that it cannot move unseen: an answer of
// 4,095 blanks and "n" is kept whole, No; with 4,096 blanks the "n" falls
// beyond it, and blanks alone are Enter, Yes.
TEST(ConsoleTerminalTest, AnAnswerIsKeptToItsFirst4096Bytes) {
  std::vector<std::optional<std::string>> lines;
  {
    PipedInput input(std::string(4095, ' ') + "n\n" + std::string(4096, ' ') + "n\n");
    lines.push_back(ReadTerminalLine());
    lines.push_back(ReadTerminalLine());
  }
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_TRUE(lines[0] && lines[1]);
  EXPECT_EQ(lines[0]->size(), 4096u);
  EXPECT_FALSE(AnswersYes(lines[0]));
  EXPECT_EQ(lines[1]->size(), 4096u);
  EXPECT_TRUE(AnswersYes(lines[1]));
}

TEST(ConsoleTerminalTest, InputReadAheadGoesBackToAFileForTheNextProgram) {
  ScratchFolder folder;
  const int file = open(folder.File("input", "").c_str(), O_RDWR);
  ASSERT_GE(file, 0);
  const std::string bytes = "a\nn\nrest\n";
  ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  lseek(file, 0, SEEK_SET);
  const int saved = dup(STDIN_FILENO);
  dup2(file, STDIN_FILENO);
  close(file);
  EXPECT_EQ(ReadTerminalLine(), "a");
  GiveBackUnreadInput();
  // Another program on the same input now reads on from the next answer.
  EXPECT_EQ(lseek(STDIN_FILENO, 0, SEEK_CUR), 2);
  EXPECT_EQ(ReadTerminalLine(), "n");
  EXPECT_EQ(ReadTerminalLine(), "rest");
  EXPECT_EQ(ReadTerminalLine(), std::nullopt);
  dup2(saved, STDIN_FILENO);
  close(saved);
}

}  // namespace
