#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

// Starts at 1 because entry 0 is the program's own path. The words are copied into strings, which
// outlive the local list.
std::vector<std::string> Split(const std::string& raw) {
  ArgumentList arguments;
  SplitCommandLine(raw, "C:\\Prog\\KX5.EXE", arguments);
  std::vector<std::string> words;
  for (size_t i = 1; i <= arguments.ArgumentCount(); ++i) {
    words.emplace_back(arguments.Entry(i));
  }
  return words;
}

struct SplitCase {
  std::string raw;
  std::vector<std::string> arguments;
};

// The first word is dropped as the program's name, so an unquoted path with a blank leaves its
// tail as an argument. A quote opens only at the start of a word: a"b c" gives a"b and c". The
// closing quote ends the argument even with no gap after it, and a line feed is no gap.
TEST(SplitCommandLineTest, Table) {
  const SplitCase cases[] = {
      {"", {}},
      {"   \t\r ", {}},
      {"KX5.EXE", {}},
      {"\"C:\\Program Files\\KX5.EXE\" 1.1.", {"1.1."}},
      {"KX5 a\tb\rc  d", {"a", "b", "c", "d"}},
      {"KX5 \"1. 5.\" x", {"1. 5.", "x"}},
      {"KX5 '1. 5.' x", {"1. 5.", "x"}},
      {"KX5 \"\"", {""}},
      {"KX5 \"unclosed word  to the end", {"unclosed word  to the end"}},
      {"KX5 a\"b c\"", {"a\"b", "c\""}},
      {"KX5 \"ab\"cd", {"ab", "cd"}},
      {"KX5 'it\"s' x", {"it\"s", "x"}},
      {"KX5 \"'\"", {"'"}},
      {"C:\\My Prog\\KX5.EXE 5", {"Prog\\KX5.EXE", "5"}},
      {"KX5 a\nb", {"a\nb"}},
      {"KX5 \"", {""}},
      {"KX5 x \"", {"x", ""}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(Split(c.raw), c.arguments) << c.raw;
}

// Entry 0 comes from the path passed in, not from the line's first word, and is not counted.
TEST(SplitCommandLineTest, EntryZeroIsTheOwnPathAndMissingEntriesAreEmpty) {
  ArgumentList arguments;
  SplitCommandLine("ignored 7", "C:\\Prog\\KX5.EXE", arguments);
  EXPECT_EQ(arguments.Entry(0), "C:\\Prog\\KX5.EXE");
  EXPECT_EQ(arguments.ArgumentCount(), 1u);
  EXPECT_EQ(arguments.Entry(2), "");
  EXPECT_EQ(arguments.Entry(1000), "");
}

TEST(SplitCommandLineTest, LongWordsAreCutAndWordsBeyondThe126thAreNoEntries) {
  std::string raw = "KX5 " + std::string(100000, 'x');
  for (int i = 0; i < 5000; ++i) raw += " w" + std::to_string(i);
  std::vector<std::string> words = Split(raw);
  ASSERT_EQ(words.size(), 126u);
  EXPECT_EQ(words[0], std::string(254, 'x'));
  EXPECT_EQ(words[1], "w0");
  EXPECT_EQ(words[125], "w124");
}

struct WindowCase {
  std::string text;  // the argument after its "@"
  uint32_t handle;
};

// "$" starts a hexadecimal number and "%" a binary one: $1A2B is 4096 + 2560 + 32 + 11 = 6699.
// Decimals must fit a signed 32-bit number, the other two 32 bits, leading zeros aside. Unreadable
// text gives 0.
TEST(ReadWindowNumberTest, Table) {
  const WindowCase cases[] = {
      {"$1A2B", 6699},
      {"%101", 5},
      {"-5", 0xFFFFFFFBu},
      {"12abc", 0},
      {"2147483647", 2147483647u},
      {"2147483648", 0},
      {"-2147483648", 0x80000000u},
      {"-2147483649", 0},
      {"$FFFFFFFF", 0xFFFFFFFFu},
      {"$ffffffff", 0xFFFFFFFFu},
      {"$100000000", 0},
      {" 12", 12},
      {"\t+12", 12},
      {"12 ", 0},
      {"- 12", 0},
      {"+-12", 0},
      {"", 0},
      {"$", 0},
      {"-", 0},
      {"%102", 0},
      {"%11111111111111111111111111111111", 0xFFFFFFFFu},
      {"%111111111111111111111111111111111", 0},
      {"0000000000000000000000000000000000000000042", 42},
      {"$0000000000000000FFFFFFFF", 0xFFFFFFFFu},
      {"-$1", 0xFFFFFFFFu},
      {"$G", 0},
  };
  for (const WindowCase& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(ReadWindowNumber(c.text)), c.handle) << c.text;
  }
}

RunState Read(const std::string& raw) {
  ArgumentList arguments;
  SplitCommandLine(raw, "C:\\KX5.EXE", arguments);
  RunState state;
  ReadArguments(arguments, state);
  return state;
}

TEST(ReadArgumentsTest, KindsOfArgument) {
  RunState state = Read("KX5 @12 + 1.1. \"a b\" ++ +5 @x");
  EXPECT_EQ(state.OwnerWindow, 0u) << "the last @ counts, an unreadable one as 0";
  EXPECT_TRUE(state.OneBoxMode);
  // Each date word is added with a blank before it and without its quotes; only a lone "+" is a
  // switch.
  EXPECT_EQ(state.ParameterLine.view(), " 1.1. a b ++ +5");

  state = Read("KX5 @ 12");
  EXPECT_EQ(state.OwnerWindow, 0u);
  EXPECT_EQ(state.ParameterLine.view(), " 12");

  state = Read("KX5 \"@ 12\" @$1A2B");
  EXPECT_EQ(state.OwnerWindow, 6699u);

  state = Read("KX5 @12 +");
  EXPECT_EQ(state.OwnerWindow, 12u);
  EXPECT_EQ(state.ParameterLine.view(), "");

  state = Read("KX5 \"\"");
  // An empty argument still adds its blank, so the line is not empty and is later refused as a
  // date.
  EXPECT_EQ(state.ParameterLine.view(), " ");
}

TEST(ReadArgumentsTest, WordsBeyondThe126thCountAsThoughTheListWentOn) {
  const std::string filler = [] {
    std::string line;
    for (int i = 0; i < 126; ++i) line += i % 2 == 0 ? " @5" : " +";
    return line;
  }();
  RunState state = Read("KX5" + filler);
  EXPECT_EQ(state.OwnerWindow, 5u);
  EXPECT_EQ(state.ParameterLine.view(), "");

  state = Read("KX5 1." + filler + " 2. @$1A2B \"" + std::string(300, 'y') + "\" @x 3.");
  EXPECT_EQ(state.OwnerWindow, 0u) << "the last @ counts, an unreadable one as 0";
  EXPECT_TRUE(state.OneBoxMode);
  EXPECT_EQ(state.ParameterLine.view(), " 1. 2. " + std::string(254, 'y') + " 3.");

  std::string ats125;
  for (int i = 0; i < 125; ++i) ats125 += " @";
  state = Read("KX5 7." + std::string(300, ' ') + ats125 + " 8. + @9");
  EXPECT_EQ(state.OwnerWindow, 9u);
  EXPECT_TRUE(state.OneBoxMode);
  EXPECT_EQ(state.ParameterLine.view(), " 7. 8.");
}

// The date fields are what the state holds after the call, refused or not: " 511.1." leaves day
// 511 - 256 = 255 and month 1.
struct ApplyCase {
  std::string parameterLine;
  bool goesOn;
  uint16_t day, month, year;
};

TEST(ApplyCommandLineDateTest, ReplacesTheClocksDate) {
  const ApplyCase cases[] = {
      {"", true, 9, 3, 2006},  // no date words: the clock's date stands
      {" 7.3.2005", true, 7, 3, 2005},
      {" 24", true, 24, 3, 2006},
      {" 1. 5.", true, 1, 5, 2006},
      {" 1.1.06 more words", true, 1, 1, 2006},
      {" 07.03.05", true, 7, 3, 2005},
      {" 0", true, 0, 3, 2006},
      {" x", false, 255, 3, 2006},
      {" 255", false, 255, 3, 2006},
      {" 511.1.", false, 255, 1, 2006},
      {" ", false, 255, 3, 2006},
      // A year past 65535 is no year, not one that wraps (67541 to 2005).
      {" 24.12.67541", false, 255, 3, 2006},
      {" 24.12.65535", true, 24, 12, 65535},
  };
  for (const ApplyCase& c : cases) {
    FakePlatform platform;
    RunState state;
    state.Date = EffectiveDate{2006, 3, 9, 4};
    state.ParameterLine = std::string_view(c.parameterLine);
    EXPECT_EQ(ApplyCommandLineDate(state, platform), c.goesOn) << c.parameterLine;
    EXPECT_EQ(state.Date.Day, c.day) << c.parameterLine;
    EXPECT_EQ(state.Date.Month, c.month) << c.parameterLine;
    EXPECT_EQ(state.Date.Year, c.year) << c.parameterLine;
    EXPECT_EQ(state.Date.Weekday, 4) << "the clock's weekday always stays";
    EXPECT_EQ(platform.Boxes.size(), c.goesOn ? 0u : 1u) << c.parameterLine;
  }
}

TEST(ApplyCommandLineDateTest, ReadsOnlyTheFirst255CharactersOfTheDateWords) {
  FakePlatform platform;
  RunState state;
  state.Date = EffectiveDate{2005, 3, 9, 4};
  // 254 zeros and a 7: the reader sees a run of 255 digits, which is no number.
  state.ParameterLine = std::string_view(" " + std::string(254, '0') + "7");
  EXPECT_FALSE(ApplyCommandLineDate(state, platform));
  // The same date after the cut at 255 characters still reads.
  state.ParameterLine = std::string_view(" 7.3.2005" + std::string(1000, ' ') + "1");
  // A clock year other than 2005 shows that the year below was read from the words.
  state.Date = EffectiveDate{2006, 1, 1, 0};
  EXPECT_TRUE(ApplyCommandLineDate(state, platform));
  EXPECT_EQ(state.Date.Year, 2005);
  // The 256th character is the first one not read: with it, the separators
  // up to it would be skipped and the "2" read as the month; without it the
  // last character read, a blank, stays and the month is the clock's.
  state.ParameterLine =
      std::string_view(" 1" + std::string(200, '.') + " " + std::string(52, '.') + " 2");
  // After the leading blank, 1 + 200 + 1 + 52 characters make 254; the next blank is the 255th and
  // the "2" the 256th.
  state.Date = EffectiveDate{2005, 12, 24, 6};
  EXPECT_TRUE(ApplyCommandLineDate(state, platform));
  EXPECT_EQ(state.Date.Day, 1);
  EXPECT_EQ(state.Date.Month, 12);
}

}  // namespace
