// The reminder diary through whole runs of the scripted platform: which
// lines of DIAR.TXT become boxes, with what caption, text, owner and style,
// how the file is read, and how a failing read ends the run.
#include "reminder_diary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "block_allocator.h"
#include "expected_texts.h"
#include "fake_platform.h"

namespace {

constexpr WindowHandle kProgman = FakePlatform::kProgramManager;
constexpr uint32_t kFailureAddress = 0x00401234;
constexpr uint32_t kCallerAddress = 0x00405678;

const std::string kUndated = Cp(expected::kNoteCaption);
const std::string kSaturday = Cp(expected::WeekdayName(6));
const std::string kMonday = Cp(expected::WeekdayName(1));

Box Reminder(const std::string& caption, const std::string& text, WindowHandle owner = kProgman) {
  return Box{owner, text, caption, 0};
}
Box Note(const std::string& text) { return Reminder(kUndated, text); }

std::string FailureText(uint32_t number) {
  return expected::kFailureStart + std::to_string(number) +
         " at 0x00401234\r\n  0x00401234\r\n  0x00405678\r\n\r\n";
}
Box FailureBox(uint32_t number) {
  return Box{0, FailureText(number), expected::kFailureCaption, 0};
}

std::string Join(const std::vector<std::string>& lines, const std::string& end) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += end;
    joined += lines[i];
  }
  return joined;
}

// A comment line of exactly `size` bytes, its line feed included: it shows
// nothing and moves what follows to a chosen offset in the file.
std::string Padding(size_t size) { return ";" + std::string(size - 2, '-') + "\n"; }

// A run for 24.12.2005 (from the command line) on a Saturday, with
// `content` as DIAR.TXT in the current folder.
FakePlatform ChristmasEve(const std::string& content) {
  FakePlatform platform;
  platform.CommandLine = "KX5.EXE 24.12.2005";
  platform.Clock = EffectiveDate{2005, 3, 12, 6};  // Saturday 12 March 2005
  platform.Files["DIAR.TXT"].Content = content;
  platform.Place.Address = kFailureAddress;
  platform.Place.Callers[0] = kCallerAddress;
  platform.Place.CallerCount = 1;
  return platform;
}

// Runs the program and gives the boxes after the day's two texts; the exit
// code is then in platform.ExitCode.
std::vector<Box> Reminders(FakePlatform& platform) {
  platform.Run();
  if (platform.Boxes.size() < 2 ||
      platform.Boxes[0].Caption.rfind(expected::DayCaption(""), 0) != 0 ||
      platform.Boxes[1].Caption.rfind(expected::DayCaption(""), 0) != 0) {
    ADD_FAILURE() << "the run did not begin with the day's two texts";
    return platform.Boxes;
  }
  return std::vector<Box>(platform.Boxes.begin() + 2, platform.Boxes.end());
}

std::vector<Box> Reminders(const std::string& content) {
  FakePlatform platform = ChristmasEve(content);
  std::vector<Box> boxes = Reminders(platform);
  EXPECT_EQ(platform.ExitCode, 0u);
  return boxes;
}

// The lines of one diary that shows every kind of line.
const std::vector<std::string> kDiaryLines = {
    "; note",             // comment
    "   24.12. text A",   // dated, every year, after blanks
    "24.12.2005 text B",  // dated, once
    "24.12.05 text C",    // dated, once: 05 is 2005
    "24.12.2004 text D",  // dated, another year
    "24 text E",          // dated, every month
    "24.11. text F",      // dated, another month
    "SO text G",          // Saturday
    "so",                 // Saturday, nothing after the code
    "PO text H",          // Monday
    "Ne text I",          // Sunday
    "text J",             // undated
    Cp("Út text K"),      // undated: no code has diacritics
    "\t24.12. text L",    // undated: a tab is no blank
    "24.12.",             // dated, the last full stop stays
    "255 text M",         // undated: day 255 is no day
    "25.12. text N",      // dated, the next day
    "0.12. text O",       // dated, day 0
    "sO text P",          // Saturday, in mixed case
    "15 4 text Q",        // dated, the number after the day is the month
};

// Its boxes on 24.12.2005, a Saturday.
const std::vector<Box> kChristmasEveBoxes = {
    Reminder("24.12. ", "text A"),
    Reminder("24.12.2005 ", "text B"),
    Reminder("24.12.05 ", "text C"),
    Reminder("24 ", "text E"),
    Reminder(kSaturday, "text G"),
    Reminder(kSaturday, ""),
    Note("text J"),
    Note(Cp("Út text K")),
    Note("\t24.12. text L"),
    Reminder("24.12", "."),
    Note("text M"),
    Reminder(kSaturday, "text P"),
};

// A line's kind and what it would show, whatever the day: the kinds are
// told apart by their front alone, and each keeps the rest of the line.
TEST(DiaryLineTest, EachLineHasOneKind) {
  struct Case {
    std::string line;
    DiaryLineKind kind;
    std::string text;
    uint16_t weekday = kNone;
    DateRead date = {};
    std::string written = "";
  };
  const DateRead none;
  const Case cases[] = {
      {"", DiaryLineKind::Comment, ""},
      {"   ", DiaryLineKind::Comment, ""},
      {"; PO text", DiaryLineKind::Comment, ""},
      {"  ;24.12. text", DiaryLineKind::Comment, ""},
      {"PO text", DiaryLineKind::Weekday, "text", 1},
      {"  so sobota", DiaryLineKind::Weekday, "sobota", 6},
      {"NE", DiaryLineKind::Weekday, "", 0},
      {"po\tmala", DiaryLineKind::Weekday, "mala", 1},
      {"24 text", DiaryLineKind::Dated, "text", kNone, {24, 12, 2005}, "24 "},
      {"24.12. text", DiaryLineKind::Dated, "text", kNone, {24, 12, 2005}, "24.12. "},
      {" 1.1.06 text", DiaryLineKind::Dated, "text", kNone, {1, 1, 2006}, "1.1.06 "},
      {"31.2.2005 no such day",
       DiaryLineKind::Dated,
       "no such day",
       kNone,
       {31, 2, 2005},
       "31.2.2005 "},
      {"text", DiaryLineKind::Note, "text", kNone, none},
      {"POtext", DiaryLineKind::Note, "POtext", kNone, none},
      {"\t24 tab first", DiaryLineKind::Note, "\t24 tab first", kNone, none},
      {"-24 text", DiaryLineKind::Note, "-24 text", kNone, none},
      {"24.12.67541 year past 65535", DiaryLineKind::Note, "24.12.67541 year past 65535", kNone,
       none},
  };
  const EffectiveDate date{2005, 12, 24, 6};
  for (const Case& c : cases) {
    const DiaryLine line = ReadDiaryLine(c.line, date);
    EXPECT_EQ(line.Kind, c.kind) << c.line;
    EXPECT_EQ(line.Text, c.text) << c.line;
    if (c.kind == DiaryLineKind::Weekday) {
      EXPECT_EQ(line.Weekday, c.weekday) << c.line;
    }
    if (c.kind == DiaryLineKind::Dated) {
      EXPECT_EQ(line.Date.Day, c.date.Day) << c.line;
      EXPECT_EQ(line.Date.Month, c.date.Month) << c.line;
      EXPECT_EQ(line.Date.Year, c.date.Year) << c.line;
      EXPECT_EQ(line.Written, c.written) << c.line;
    }
  }
}

TEST(ReminderDiaryTest, EveryKindOfLineOnTheDayItIsDue) {
  FakePlatform platform = ChristmasEve(Join(kDiaryLines, "\r\n") + "\r\n");
  EXPECT_EQ(Reminders(platform), kChristmasEveBoxes);
  EXPECT_EQ(platform.ExitCode, 0u);
  // The file is opened once by its name, and closed before the run ends.
  EXPECT_EQ(std::count(platform.Events.begin(), platform.Events.end(), "open DIAR.TXT"), 1);
  EXPECT_EQ(platform.OpenFiles, 0);
  ASSERT_GE(platform.Events.size(), 2u);
  EXPECT_EQ(platform.Events[platform.Events.size() - 2], "close");
}

TEST(ReminderDiaryTest, TheBoxesBelongToTheWindowNamedOnTheCommandLine) {
  FakePlatform platform = ChristmasEve("SO text G\r\ntext J\r\n24.12. text A");
  platform.CommandLine = "KX5.EXE @4660 24.12.2005";
  EXPECT_EQ(Reminders(platform), (std::vector<Box>{Reminder(kSaturday, "text G", 4660),
                                                   Reminder(kUndated, "text J", 4660),
                                                   Reminder("24.12. ", "text A", 4660)}));
}

TEST(ReminderDiaryTest, OtherDatesAndWeekdays) {
  struct Case {
    std::string commandLine;
    uint16_t clockWeekday;
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      // The year defaults to the clock's.
      {"KX5.EXE 24.12.", 6, kChristmasEveBoxes},
      {"KX5.EXE 25.12.",
       6,
       {Reminder(kSaturday, "text G"), Reminder(kSaturday, ""), Note("text J"),
        Note(Cp("Út text K")), Note("\t24.12. text L"), Note("text M"),
        Reminder("25.12. ", "text N"), Reminder(kSaturday, "text P")}},
      // Day 0 is a date like any other: the line for it is due.
      {"KX5.EXE 0.12.",
       6,
       {Reminder(kSaturday, "text G"), Reminder(kSaturday, ""), Note("text J"),
        Note(Cp("Út text K")), Note("\t24.12. text L"), Note("text M"),
        Reminder("0.12. ", "text O"), Reminder(kSaturday, "text P")}},
      // A number after the day is the month.
      {"KX5.EXE 15.4.",
       6,
       {Reminder(kSaturday, "text G"), Reminder(kSaturday, ""), Note("text J"),
        Note(Cp("Út text K")), Note("\t24.12. text L"), Note("text M"),
        Reminder(kSaturday, "text P"), Reminder("15 4 ", "text Q")}},
      // Weekday reminders follow the clock's weekday, not the date's.
      {"KX5.EXE 24.12.2005",
       1,
       {Reminder("24.12. ", "text A"), Reminder("24.12.2005 ", "text B"),
        Reminder("24.12.05 ", "text C"), Reminder("24 ", "text E"), Reminder(kMonday, "text H"),
        Note("text J"), Note(Cp("Út text K")), Note("\t24.12. text L"), Reminder("24.12", "."),
        Note("text M")}},
  };
  for (const Case& c : cases) {
    FakePlatform platform = ChristmasEve(Join(kDiaryLines, "\r\n"));
    platform.CommandLine = c.commandLine;
    platform.Clock.Weekday = c.clockWeekday;
    EXPECT_EQ(Reminders(platform), c.boxes) << c.commandLine << ", weekday " << c.clockWeekday;
  }
}

TEST(ReminderDiaryTest, ANoteThatBeginsLikeAWeekdayCodeShowsEveryDayWhole) {
  // Only a code of two letters followed by a blank, or alone on its line,
  // makes a weekday reminder; a word of one letter, or the first letters of
  // two words, are ordinary text.
  const std::vector<std::string> notes = {
      Cp("A sehnat dárky"), Cp("O usnesení schůze"), "a", "N", "S", "E P", "T Sadova", "POzor"};
  for (uint16_t weekday = 0; weekday < 7; ++weekday) {
    FakePlatform platform = ChristmasEve(Join(notes, "\r\n") + "\r\nPo porada");
    platform.Clock.Weekday = weekday;
    std::vector<Box> expected;
    for (const std::string& note : notes) expected.push_back(Note(note));
    if (weekday == 1) expected.push_back(Reminder(kMonday, "porada"));
    EXPECT_EQ(Reminders(platform), expected) << "weekday " << weekday;
  }
}

TEST(ReminderDiaryTest, EveryKindOfLineEndGivesTheSameBoxes) {
  // A line feed followed by a carriage return is two line ends, with an
  // empty line between them that shows nothing.
  for (const std::string end : {"\r\n", "\n", "\r", "\n\r"}) {
    for (bool finalEnd : {true, false}) {
      EXPECT_EQ(Reminders(Join(kDiaryLines, end) + (finalEnd ? end : "")), kChristmasEveBoxes)
          << "line end " << testing::PrintToString(end)
          << (finalEnd ? "" : ", none after the last");
    }
  }
  EXPECT_EQ(Reminders("x1\rx2\nx3\r\nx4\n\rx5\r\r\nx6\n\nx7"),
            (std::vector<Box>{Note("x1"), Note("x2"), Note("x3"), Note("x4"), Note("x5"),
                              Note("x6"), Note("x7")}));
}

TEST(ReminderDiaryTest, ByteTwentySixEndsTheDataOnlyAtTheStartOfALine) {
  struct Case {
    std::string content;
    std::vector<Box> boxes;
  };
  // (Notes are written "x1", "x2": a single letter could read as a weekday.)
  const std::string eof = "\x1A";
  const Case cases[] = {
      {eof + "x1\r\nx2", {}},
      {"x1\r\n" + eof + "x2\r\nx3\r\n", {Note("x1")}},
      {"x1\r\n" + eof + "\r\nx3\r\n", {Note("x1")}},
      {"x1\n" + eof + "x2", {Note("x1")}},
      {"x1\r" + eof + "x2", {Note("x1")}},
      {"x1\n\r" + eof + "x2", {Note("x1")}},  // LF CR: the byte 26 starts the third line
      {"x1" + eof + "x2\r\nx3", {Note("x1" + eof + "x2"), Note("x3")}},
      {"x1" + eof + "\r\nx3", {Note("x1" + eof), Note("x3")}},
      // After blanks or a tab it no longer stands at the start of the line.
      {"x1\r\n  " + eof + "x2\r\nx3", {Note("x1"), Note(eof + "x2"), Note("x3")}},
      {"\t" + eof + "x2", {Note("\t" + eof + "x2")}},
  };
  for (const Case& c : cases) {
    FakePlatform platform = ChristmasEve(c.content);
    EXPECT_EQ(Reminders(platform), c.boxes) << testing::PrintToString(c.content);
    EXPECT_EQ(platform.OpenFiles, 0);
  }
}

TEST(ReminderDiaryTest, LeadingBlanksAreRemovedButTabsAreNot) {
  EXPECT_EQ(
      Reminders("   SO x\r\n"
                "\tSO x\r\n"
                "   ; comment\r\n"
                "\t; no comment\r\n"
                "      \r\n"
                " \t x\r\n"
                "  24.12. y\r\n"
                "  24 . 12 . z\r\n"),
      (std::vector<Box>{Reminder(kSaturday, "x"), Note("\tSO x"), Note("\t; no comment"),
                        Note("\t x"), Reminder("24.12. ", "y"), Reminder("24 . 12 . ", "z")}));
}

TEST(ReminderDiaryTest, EmptyFilesAndFilesOfCommentsShowNothing) {
  for (const std::string content : {"", "\r\n\r\n", "; a\r\n;b\r\n   ;c", "   \n \r\n"}) {
    EXPECT_EQ(Reminders(content), std::vector<Box>()) << testing::PrintToString(content);
  }
}

TEST(ReminderDiaryTest, LongRemindersAreShownWhole) {
  const std::string text300(300, 'x');
  const std::string blanks300(300, ' ');
  std::string megabyte;
  for (size_t i = 0; megabyte.size() < (1u << 20); ++i) megabyte += static_cast<char>('a' + i % 26);
  EXPECT_EQ(Reminders("24.12. " + text300 + "\r\n" +                       //
                      "SO " + text300 + "\r\n" +                           //
                      "y" + text300 + "\r\n" +                             //
                      "24" + blanks300 + "after blanks\r\n" +              //
                      "24." + std::string(300, '.') + "after stops\r\n" +  //
                      "24.12. " + megabyte + "\r\n" +                      //
                      "next"),
            (std::vector<Box>{Reminder("24.12. ", text300), Reminder(kSaturday, text300),
                              Note("y" + text300), Reminder("24" + blanks300, "after blanks"),
                              Reminder("24." + std::string(300, '.'), "after stops"),
                              Reminder("24.12. ", megabyte), Note("next")}));
}

// Lets blocks up to a size through and refuses bigger ones.
void* SmallBlocksOnly(void* block, size_t size) {
  if (size > 64 * 1024) return nullptr;
  return std::realloc(block, size);
}

TEST(ReminderDiaryTest, MemoryRunningOutWhileALongLineIsCollectedIsFailure203) {
  FakePlatform platform = ChristmasEve("before\r\n" + std::string(200000, 'x') + "\r\nafter\r\n");
  SetBlockResizer(SmallBlocksOnly);
  std::vector<Box> boxes = Reminders(platform);
  SetBlockResizer(nullptr);
  EXPECT_EQ(boxes, (std::vector<Box>{Note("before"), FailureBox(203)}));
  EXPECT_EQ(platform.ExitCode, 203u);
  EXPECT_EQ(platform.OpenFiles, 0);
}

TEST(ReminderDiaryTest, AFailedReadEndsTheRunAfterTheBoxesBeforeIt) {
  struct Case {
    uint32_t error;
    uint32_t number;  // shown in the failure box
    uint32_t exitCode;
  };
  const Case cases[] = {
      {5, 5, 5},      {18, 18, 18}, {19, 150, 150}, {25, 156, 156},
      {31, 162, 162}, {32, 5, 5},   {33, 33, 33},   {1117, 1117, 93},
  };
  // The first read holds two whole lines and the start of a third.
  const std::string content = "first\r\nsecond\r\nthird" + std::string(300, 'x') + "\r\nfourth\r\n";
  for (const Case& c : cases) {
    FakePlatform platform = ChristmasEve(content);
    platform.Files["DIAR.TXT"].FailingRead = 2;
    platform.Files["DIAR.TXT"].ReadError = c.error;
    EXPECT_EQ(Reminders(platform),
              (std::vector<Box>{Note("first"), Note("second"), FailureBox(c.number)}))
        << "error " << c.error;
    EXPECT_EQ(platform.ExitCode, c.exitCode) << "error " << c.error;
    EXPECT_EQ(platform.ReadCalls, 2) << "nothing is read after the failure";
    EXPECT_EQ(platform.OpenFiles, 0);
  }
}

TEST(ReminderDiaryTest, WhereTheFailedReadFalls) {
  struct Case {
    std::string content;
    int failingRead;
    std::vector<Box> before;  // the reminders shown before the failure box
  };
  const Case cases[] = {
      {"first\r\n", 1, {}},
      // The read that would find the end of the file.
      {Padding(250) + "abcd\r\n", 2, {Note("abcd")}},
      // The last line has no line end: it is not complete until that read.
      {Padding(251) + "abcde", 2, {}},
      // The line feed of a pair may still come.
      {Padding(250) + "abcde\r", 2, {Note("abcde")}},
  };
  for (const Case& c : cases) {
    FakePlatform platform = ChristmasEve(c.content);
    platform.Files["DIAR.TXT"].FailingRead = c.failingRead;
    platform.Files["DIAR.TXT"].ReadError = 30;
    std::vector<Box> expected = c.before;
    expected.push_back(FailureBox(161));
    EXPECT_EQ(Reminders(platform), expected) << testing::PrintToString(c.content);
    EXPECT_EQ(platform.ExitCode, 161u);
    EXPECT_EQ(platform.ReadCalls, c.failingRead);
    EXPECT_EQ(platform.OpenFiles, 0);
  }
}

TEST(ReminderDiaryTest, LineEndsAtTheBoundaryOfTheReadBuffer) {
  struct Case {
    std::string what;
    std::string content;
    std::vector<Box> boxes;
  };
  const std::vector<Box> both = {Note("abcde"), Note("fghij")};
  const Case cases[] = {
      {"CR LF split", Padding(250) + "abcde\r" + "\nfghij", both},
      {"CR LF split at the second boundary", Padding(250) + Padding(256) + "abcde\r" + "\nfghij",
       both},
      {"CR last, no LF", Padding(250) + "abcde\r" + "fghij", both},
      {"CR last, then CR LF", Padding(250) + "abcde\r" + "\r\nfghij", both},
      {"CR last, LF, LF", Padding(250) + "abcde\r" + "\n\nfghij", both},
      {"CR LF split, then the file ends", Padding(250) + "abcde\r" + "\n", {Note("abcde")}},
      {"CR LF split, then byte 26", Padding(250) + "abcde\r" + "\n\x1A" + "fghij", {Note("abcde")}},
      {"LF last", Padding(250) + "abcde\n" + "fghij", both},
      {"LF last, then byte 26",
       Padding(250) + "abcde\n" + std::string("\x1A") + "fghij",
       {Note("abcde")}},
      {"text last, CR LF first", Padding(251) + "abcde" + "\r\nfghij", both},
      {"text last, the file ends", Padding(251) + "abcde", {Note("abcde")}},
      {"a line across the boundary",
       Padding(253) + "abcdefgh\r\nfghij",
       {Note("abcdefgh"), Note("fghij")}},
  };
  for (const Case& c : cases) {
    FakePlatform platform = ChristmasEve(c.content);
    EXPECT_EQ(Reminders(platform), c.boxes) << c.what;
    // The boundaries fall where the cases put them.
    for (uint32_t size : platform.ReadSizes) EXPECT_EQ(size, 256u) << c.what;
  }
}

// Files a byte short of, at and past each of the first multiples of the
// read's size, their last line a one-byte note without a line end: the
// file's end falls anywhere in a read, and a read of a single byte is a
// read like any other.
TEST(ReminderDiaryTest, TheLastByteIsReadWhereverTheFileEnds) {
  for (size_t multiple : {256u, 512u, 768u}) {
    for (size_t size = multiple - 2; size <= multiple + 2; ++size) {
      FakePlatform platform = ChristmasEve(Padding(size - 1) + "X");
      ASSERT_EQ(platform.Files["DIAR.TXT"].Content.size(), size);
      EXPECT_EQ(Reminders(platform), (std::vector<Box>{Note("X")})) << size << " bytes";
      EXPECT_EQ(platform.ExitCode, 0u);
    }
  }
}

TEST(ReminderDiaryTest, TheNextLineIsReadOnlyAfterTheBoxIsClosed) {
  struct Case {
    std::string content;
    std::vector<std::string> events;  // from the opening of the diary to the end
  };
  const std::string note = "box " + kUndated;
  const Case cases[] = {
      {"x1\nx2\n", {"open DIAR.TXT", "read", note, note, "read", "close", "end"}},
      // The first line ends at the end of the buffer: its box comes before
      // the read that fetches the second.
      {Padding(250) + "abcde\n" + "fghij\n",
       {"open DIAR.TXT", "read", note, "read", note, "read", "close", "end"}},
      {Padding(250) + "abcde\r" + "\nfghij\r",
       {"open DIAR.TXT", "read", note, "read", note, "read", "close", "end"}},
      // A line that runs over several buffers is shown once it is whole.
      {std::string(600, 'x') + "\n",
       {"open DIAR.TXT", "read", "read", "read", note, "read", "close", "end"}},
  };
  for (const Case& c : cases) {
    FakePlatform platform = ChristmasEve(c.content);
    Reminders(platform);
    auto open = std::find(platform.Events.begin(), platform.Events.end(), "open DIAR.TXT");
    EXPECT_EQ(std::vector<std::string>(open, platform.Events.end()), c.events)
        << testing::PrintToString(c.content);
  }
}

TEST(ReminderDiaryTest, AFileThatCannotBeOpenedShowsNothing) {
  FakePlatform platform = ChristmasEve("");
  platform.Files.clear();
  EXPECT_EQ(Reminders(platform), std::vector<Box>());
  EXPECT_EQ(platform.ExitCode, 0u);
  EXPECT_EQ(std::count(platform.Events.begin(), platform.Events.end(), "open DIAR.TXT"), 1);
  EXPECT_EQ(platform.ReadCalls, 0);
}

// The boxes of a whole run, by the cases of the run's decision.
TEST(RunOrderTest, BoxesOfEachKindOfRun) {
  struct Case {
    std::string what;
    std::function<void(FakePlatform&)> setUp;
    std::vector<std::string> captions;
    uint32_t exitCode;
    bool readsTheDiary;
  };
  const std::string program = expected::ProgramCaption();
  const Case cases[] = {
      {"a 2005 date",
       [](FakePlatform&) {},
       {expected::OldTextCaption("7.3."), expected::NewTextCaption("7.3."), kUndated, kMonday},
       0,
       true},
      {"another year, its edition started",
       [](FakePlatform& p) {
         p.Clock = EffectiveDate{2006, 1, 2, 1};
         p.ExistingPrograms.insert("C:\\Prog\\KX6.EXE");
       },
       {},
       0,
       false},
      {"another year, no edition started",
       [](FakePlatform& p) {
         p.Clock = EffectiveDate{2006, 1, 2, 1};
       },
       {program, kUndated, kMonday},
       0,
       true},
      {"an invalid date",
       [](FakePlatform& p) { p.CommandLine = "KX5.EXE x"; },
       {program},
       0,
       false},
      {"a fatal failure",
       [](FakePlatform& p) {
         p.Files["DIAR.TXT"].Content = "note\r\n" + std::string(300, 'x') + "\r\nPO monday";
         p.Files["DIAR.TXT"].FailingRead = 2;
         p.Files["DIAR.TXT"].ReadError = 21;
       },
       {expected::OldTextCaption("7.3."), expected::NewTextCaption("7.3."), kUndated,
        expected::kFailureCaption},
       152,
       true},
  };
  for (const Case& c : cases) {
    FakePlatform platform;  // Monday 7 March 2005 by the clock
    platform.Files["DIAR.TXT"].Content = "note\r\nPO monday\r\n";
    c.setUp(platform);
    EXPECT_EQ(platform.Run(), c.exitCode) << c.what;
    std::vector<std::string> captions;
    for (const Box& box : platform.Boxes) captions.push_back(box.Caption);
    EXPECT_EQ(captions, c.captions) << c.what;
    bool opened = std::count(platform.Events.begin(), platform.Events.end(), "open DIAR.TXT") != 0;
    EXPECT_EQ(opened, c.readsTheDiary) << c.what;
    EXPECT_EQ(platform.OpenFiles, 0) << c.what;
  }
}

}  // namespace
