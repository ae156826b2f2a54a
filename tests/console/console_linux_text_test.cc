#include "console_linux_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../judged_texts.h"
#include "command_line.h"

namespace {

using judged_texts::Ascii;
using judged_texts::Cp1250;
using judged_texts::Judged;
using judged_texts::JudgedTexts;

TEST(ConsoleLinuxTextTest, AWordIsJudgedByAllItsBytesAbove0x7F) {
  for (const Judged& c : JudgedTexts()) {
    EXPECT_EQ(WordFromLinux(c.bytes), c.cp1250) << c.what;
  }
}

TEST(ConsoleLinuxTextTest, AWordIsJudgedWhole) {
  // Unlike a file, a word is judged over all its bytes, however long: the
  // bytes a file of UTF-8 would read beyond its 4 KB make it Windows-1250.
  const std::string late = Cp1250(" účet");
  EXPECT_EQ(WordFromLinux("ě" + Ascii(4094) + late), "\xC4\x9B" + Ascii(4094) + late);
  EXPECT_EQ(WordFromLinux(Ascii(4095) + "ž" + late), Ascii(4095) + "\xC5\xBE" + late);
}

TEST(ConsoleLinuxTextTest, EveryWordIsPassedOnIntact) {
  // Whatever bytes a word of the program holds, the edition it is handed to
  // reads exactly them back from the UTF-8 it gets.
  std::vector<std::string> words = {"7.3.2005",
                                    Cp1250("Pondělí"),
                                    Cp1250("Čt"),
                                    "\x81\xC4\x9B",
                                    "\xEF\xBB\xBF",
                                    "\xC3\xB1",
                                    "a\x1b"
                                    "b"};
  for (int b = 1; b < 256; ++b) words.emplace_back(1, static_cast<char>(b));
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  words.push_back(all);
  for (const std::string& word : words) {
    EXPECT_EQ(WordFromLinux(WordForLinux(word)), word) << testing::PrintToString(word);
  }
  EXPECT_EQ(WordForLinux(Cp1250("Pondělí")), "Pondělí");
}

TEST(ConsoleLinuxTextTest, TheCommandLineOfTheArguments) {
  struct Case {
    std::vector<const char*> argv;
    std::string line;
  };
  const Case cases[] = {
      {{"kx5"}, "kx5"},
      {{"/opt/my programs/kx5", "7.3."}, "\"/opt/my programs/kx5\" 7.3."},
      {{"kx5", "Pondělí", "1. 5.", ""}, "kx5 " + Cp1250("Pondělí") + " \"1. 5.\" \"\""},
      // A word the splitting would take apart is quoted with the quote it
      // does not hold.
      {{"kx5", "a\"b c", "'x", "\"y", "t\tu", "c\rr", "l\nf"},
       "kx5 'a\"b c' \"'x\" '\"y' \"t\tu\" \"c\rr\" l\nf"},
      {{"kx5",
        "\xEF\xBB\xBF"
        "1.1."},
       "kx5 1.1."},
      // The program's own path stays one word whatever its folder's name:
      // one that holds both quotes and a blank loses its double quotes,
      // since no quoting keeps it whole and the word is dropped anyway.
      {{"/opt/a'b \"c\"/kx5", "7.3."}, "\"/opt/a'b c/kx5\" 7.3."},
      {{"/opt/\"x\" y/kx5"}, "'/opt/\"x\" y/kx5'"},
      {{"/opt/'x'\"y\"/kx5"}, "/opt/'x'\"y\"/kx5"},
  };
  for (const Case& c : cases) {
    const std::string line =
        CommandLineFromArguments(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(line, c.line);
    // Read back, the line gives the arguments after the program's own.
    ArgumentList words;
    SplitCommandLine(line, "", words);
    ASSERT_EQ(words.ArgumentCount() + 1, c.argv.size()) << line;
    for (size_t i = 1; i < c.argv.size(); ++i) {
      EXPECT_EQ(words.Entry(i), WordFromLinux(c.argv[i])) << line;
    }
  }
}

}  // namespace
