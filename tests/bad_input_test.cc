// Hostile but possible input, each with the outcome a user sees: diaries
// that are no text file or an odd one, and command lines that a caller can
// get wrong. A box text is shown as the system shows a NUL-terminated
// string: it ends at the first NUL byte, and the rest of that line is not
// shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_texts.h"
#include "fake_platform.h"
#include "watchwords/watchword_table.h"

namespace {

constexpr WindowHandle kProgman = FakePlatform::kProgramManager;
const std::string kUndated = Cp(expected::kNoteCaption);
const std::string kMonday = Cp(expected::WeekdayName(1));
const std::string kInvalid = Cp(expected::kInvalidParameter);

Box Reminder(const std::string& caption, const std::string& text) {
  return Box{kProgman, text, caption, kBoxOk};
}
Box Note(const std::string& text) { return Reminder(kUndated, text); }

// The reminders of a run on Monday 7 March 2005 from the clock: the boxes
// after the day's two texts. `content` null: there is no DIAR.TXT the
// program can open.
std::vector<Box> RemindersFor(const std::string* content, FakePlatform& platform) {
  platform.CommandLine = "KX5.EXE";
  platform.Clock = EffectiveDate{2005, 3, 7, 1};
  if (content != nullptr) platform.Files["DIAR.TXT"].Content = *content;
  EXPECT_EQ(platform.Run(), 0u);
  EXPECT_EQ(platform.OpenFiles, 0);
  if (platform.Boxes.size() < 2) return {};
  return std::vector<Box>(platform.Boxes.begin() + 2, platform.Boxes.end());
}

TEST(BadDiaryTest, Table) {
  struct Case {
    std::string name;
    bool openable;
    std::string content;
    std::vector<Box> reminders;
  };
  const Case cases[] = {
      // A folder named DIAR.TXT cannot be opened as a file, like a missing one.
      {"a folder", false, "", {}},
      {"empty", true, "", {}},
      {"only byte 26", true, "\x1A", {}},
      {"byte 26 after the first line", true, "x\r\n\x1Ay\r\n", {Note("x")}},
      {"a line of only blanks", true, "     \r\n", {}},
      {"only blanks, no line end", true, "   ", {}},
      {"blanks, then a tab", true, "   \tx", {Note("\tx")}},
      // NUL bytes: the box text ends at the NUL, the next line is whole.
      {"NUL inside a note", true, std::string("ab\0cd\r\nef", 9), {Note("ab"), Note("ef")}},
      {"NUL first", true, std::string("\0x\n", 3), {Note("")}},
      {"NUL after a due date", true, std::string("7\0 x\n", 5), {Reminder("7", "")}},
      {"NUL after a weekday code", true, std::string("PO\0x\n", 5), {Note("PO")}},
      {"NUL after a weekday code and its blank",
       true,
       std::string("PO \0x\n", 6),
       {Reminder(kMonday, "")}},
      {"only NULs", true, std::string(600, '\0'), {Note("")}},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    std::vector<Box> reminders = RemindersFor(c.openable ? &c.content : nullptr, platform);
    EXPECT_EQ(reminders, c.reminders) << c.name;
    ASSERT_EQ(platform.Boxes.size(), 2 + c.reminders.size()) << c.name;
  }
}

// Tens of megabytes without a line end are one line, collected whole and
// shown in one box.
TEST(BadDiaryTest, TensOfMegabytesWithoutALineEnd) {
  std::string content(24u << 20, 'x');
  for (size_t i = 0; i < content.size(); i += 1000) content[i] = static_cast<char>('a' + i % 26);
  FakePlatform platform;
  std::vector<Box> reminders = RemindersFor(&content, platform);
  ASSERT_EQ(reminders.size(), 1u);
  EXPECT_EQ(reminders[0].Caption, kUndated);
  EXPECT_TRUE(reminders[0].Text == content) << "the note is shown whole";
  EXPECT_EQ(platform.ReadCalls, static_cast<int>(content.size() / 256) + 1);
}

// Every byte value at the start of a line, before "O x" and followed by a
// line that must still be shown.
TEST(BadDiaryTest, EveryByteValueAtTheStartOfALine) {
  for (int value = 0; value < 256; ++value) {
    const char b = static_cast<char>(value);
    std::vector<Box> expected;
    switch (b) {
      case '\0':  // the text ends at once
        expected = {Note(""), Note("end")};
        break;
      case '\n':  // a line end: an empty line, then "O x" on a line of its own
      case '\r':
      case ' ':  // a leading blank is removed
        expected = {Note("O x"), Note("end")};
        break;
      case ';':  // a comment
        expected = {Note("end")};
        break;
      case 26:  // the end of the data: the last line is never read
        expected = {};
        break;
      case 'P':  // "PO ": Monday, in capitals or small letters
      case 'p':
        expected = {Reminder(kMonday, "x"), Note("end")};
        break;
      case 'S':  // "SO ": Saturday, not the run's weekday
      case 's':
        expected = {Note("end")};
        break;
      case '7':  // the 7th of every month, which the run's date is
        expected = {Reminder("7", "O x"), Note("end")};
        break;
      default:
        if (b >= '0' && b <= '9') {
          expected = {Note("end")};  // another day of the month
        } else {
          expected = {Note(std::string(1, b) + "O x"), Note("end")};  // no weekday code
        }
    }
    std::string content = std::string(1, b) + "O x\r\nend\r\n";
    FakePlatform platform;
    EXPECT_EQ(RemindersFor(&content, platform), expected) << "byte " << value;
  }
}

// String `index` of the built-in block, found independently of the lookup.
std::string TableString(size_t index) {
  std::string_view table = WatchwordTable();
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) start = table.find('\0', start) + 1;
  return std::string(table.substr(start, table.find('\0', start) - start));
}
std::vector<Box> DayTexts(int month, int day, const std::string& caption,
                          WindowHandle owner = kProgman) {
  size_t slot = static_cast<size_t>((month - 1) * 31 + day - 1);
  return {{owner, TableString(2 * slot), expected::OldTextCaption(caption), kBoxOk},
          {owner, TableString(2 * slot + 1), expected::NewTextCaption(caption), kBoxOk}};
}

std::string Repeated(const std::string& word, size_t times) {
  std::string line;
  for (size_t i = 0; i < times; ++i) line += word;
  return line;
}

TEST(BadCommandLineTest, Table) {
  const std::string ones255(255, '1');
  struct Case {
    std::string name;
    std::string commandLine;
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      // An opening quote that is never closed runs to the end of the line.
      {"unmatched double quote", "KX5 \"7.3.2005", DayTexts(3, 7, "7.3.2005")},
      {"unmatched single quote", "KX5 '1. 5. 2005", DayTexts(5, 1, "1.5.2005")},
      {"unmatched quote after a word", "KX5 7.3. \"05", DayTexts(3, 7, "7.3.2005")},
      {"unmatched quote as the program's name", "\"C:\\Prog\\KX5.EXE 7.3.2005",
       DayTexts(3, 7, "7.3.")},
      // A quote at the very end opens an empty argument: a date word that
      // adds a lone blank, after the date it follows.
      {"quote at the very end after a date", "KX5 7.3.2005 \"", DayTexts(3, 7, "7.3.2005")},
      {"only a quote",
       "KX5 \"",
       {{0, kInvalid + " ", expected::ProgramCaption(), kBoxIconWarning}}},
      {"quote ending an owner number", "KX5 @12\"", DayTexts(3, 7, "7.3.")},
      // An empty argument before the date puts a second blank before it, and a
      // date that begins with a blank has no day.
      {"empty quotes before a date",
       "KX5 \"\"7.3.2005",
       {{0, kInvalid + "  7.3.2005", expected::ProgramCaption(), kBoxIconWarning}}},
      // The list holds 126 arguments, but what the later ones say still
      // counts, as on the web page: the last "@", a "+", the date words.
      {"10,000 @ arguments", "KX5" + Repeated(" @", 10000), DayTexts(3, 7, "7.3.")},
      {"10,000 @12 arguments", "KX5" + Repeated(" @12", 10000), DayTexts(3, 7, "7.3.", 12)},
      {"a date after 10,000 @ arguments", "KX5" + Repeated(" @", 10000) + " 1.1.2005",
       DayTexts(1, 1, "1.1.2005")},
      {"a date and an owner after 126 + arguments",
       "KX5" + Repeated(" +", 126) + " 24.12. @7",
       {{7, TableString(2 * (11 * 31 + 23)) + "\r\r" + TableString(2 * (11 * 31 + 23) + 1),
         expected::DayCaption("24.12.2005"), kBoxOk}}},
      {"the date's words on both sides of the 126th", "KX5" + Repeated(" @", 125) + " 24. 12.",
       DayTexts(12, 24, "24.12.2005")},
      // 255 digits are cut to the first 254 of the argument, which read as
      // 29127: day 199 (its remainder by 256) of March, a slot that runs on
      // to 13 September.
      {"a date word of 255 digits",
       "KX5 " + ones255,
       {{kProgman, TableString(2 * 260), expected::OldTextCaption("199.3.2005"), kBoxOk},
        {kProgman, TableString(2 * 260 + 1), expected::NewTextCaption("199.3.2005"), kBoxOk}}},
      {"nothing but gaps", " \t\r  \t", DayTexts(3, 7, "7.3.")},
      {"a line feed inside a date word", "KX5 7.3.\n2005", DayTexts(3, 7, "7.3.2005")},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.CommandLine = c.commandLine;
    platform.Clock = EffectiveDate{2005, 3, 7, 1};
    EXPECT_EQ(platform.Run(), 0u) << c.name;
    EXPECT_EQ(platform.Boxes, c.boxes) << c.name;
    EXPECT_TRUE(platform.StartedCommandLines.empty()) << c.name;
  }
}

}  // namespace
