// Whole runs through the scripted platform: the boxes a user would see, in
// order, with their owners, bytes and styles, and the exit code.
#include "program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "block_allocator.h"
#include "expected_texts.h"
#include "fake_platform.h"
#include "watchwords/watchword_table.h"

namespace {

constexpr WindowHandle kProgman = FakePlatform::kProgramManager;

// String `index` of the built-in block, found independently of the lookup.
std::string TableString(size_t index) {
  std::string_view table = WatchwordTable();
  size_t start = 0;
  // Each search stops at the zero byte that ends a string, and one further is the start of the
  // next; index 0 leaves start at 0. The index must lie inside the table, because a failed search
  // plus one wraps round to 0.
  for (size_t i = 0; i < index; ++i) start = table.find('\0', start) + 1;
  return std::string(table.substr(start, table.find('\0', start) - start));
}

// Every month takes 31 places, however long it is, and every place holds two strings, the old text
// first. For 7 March the place is 2 * 31 + 6 = 68, so the old text is string 136 and the new one
// 137.
std::string OldText(int month, int day) {
  return TableString(2 * static_cast<size_t>((month - 1) * 31 + day - 1));
}
std::string NewText(int month, int day) {
  return TableString(2 * static_cast<size_t>((month - 1) * 31 + day - 1) + 1);
}

const std::string kInvalid = Cp(expected::kInvalidParameter);
std::string Old(const std::string& date) { return expected::OldTextCaption(date); }
std::string New(const std::string& date) { return expected::NewTextCaption(date); }
std::string Both(const std::string& date) { return expected::DayCaption(date); }

TEST(ProgramRunTest, ClockDateIn2005ShowsTheDaysTextsOwnedByTheProgramManager) {
  FakePlatform platform;
  platform.CommandLine = "KX5.EXE";
  EXPECT_EQ(platform.Run(), 0u);
  EXPECT_TRUE(platform.FilterInstalled);
  EXPECT_EQ(platform.Boxes, (std::vector<Box>{{kProgman, OldText(3, 7), Old("7.3."), 0},
                                              {kProgman, NewText(3, 7), New("7.3."), 0}}));
  EXPECT_FALSE(OldText(3, 7).empty());
}

TEST(ProgramRunTest, WithoutAProgramManagerTheBoxesHaveNoOwner) {
  FakePlatform platform;
  platform.ProgramManager = 0;
  EXPECT_EQ(platform.Run(), 0u);
  ASSERT_EQ(platform.Boxes.size(), 2u);
  EXPECT_EQ(platform.Boxes[0].Owner, 0u);
  EXPECT_EQ(platform.Boxes[1].Owner, 0u);
}

TEST(ProgramRunTest, CommandLineDateOf2005WhileTheClockIsIn2006) {
  FakePlatform platform;
  platform.Clock = EffectiveDate{2006, 1, 2, 1};
  platform.CommandLine = "KX5.EXE 07.03.2005";
  EXPECT_EQ(platform.Run(), 0u);
  EXPECT_EQ(platform.Boxes, (std::vector<Box>{{kProgman, OldText(3, 7), Old("7.3.2005"), 0},
                                              {kProgman, NewText(3, 7), New("7.3.2005"), 0}}));
}

TEST(ProgramRunTest, OneBoxModeJoinsTheTextsWithTwoCarriageReturns) {
  FakePlatform platform;
  platform.CommandLine = "KX5.EXE + 7.3.2005";
  EXPECT_EQ(platform.Run(), 0u);
  EXPECT_EQ(
      platform.Boxes,
      (std::vector<Box>{{kProgman, OldText(3, 7) + "\r\r" + NewText(3, 7), Both("7.3.2005"), 0}}));
}

TEST(ProgramRunTest, OwnerWindowFromTheCommandLine) {
  struct Case {
    std::string commandLine;
    WindowHandle owner;
    bool looksUpProgman;
  };
  // A dollar sign marks hexadecimal: $1A2B is 4096 + 2560 + 32 + 11 = 6699. A negative number
  // wraps to 32 bits, so -5 becomes 0xFFFFFFFB. A result of 0 counts as no owner given and falls
  // back to the Program Manager.
  const Case cases[] = {
      {"KX5 @12", 12, false},         {"KX5 @$1A2B", 6699, false}, {"KX5 @-5", 0xFFFFFFFB, false},
      {"KX5 @12 @x", kProgman, true},  // the last one counts, unreadable is 0
      {"KX5 @x @12", 12, false},      {"KX5 @", kProgman, true},   {"KX5 @0", kProgman, true},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.CommandLine = c.commandLine;
    EXPECT_EQ(platform.Run(), 0u);
    ASSERT_EQ(platform.Boxes.size(), 2u) << c.commandLine;
    EXPECT_EQ(platform.Boxes[0].Owner, c.owner) << c.commandLine;
    EXPECT_EQ(platform.Boxes[1].Owner, c.owner) << c.commandLine;
    // The event log shows whether the lookup was made at all, which the owner alone cannot tell: a
    // given window must make it unnecessary.
    bool looked = std::count(platform.Events.begin(), platform.Events.end(), "find Progman") != 0;
    EXPECT_EQ(looked, c.looksUpProgman) << c.commandLine;
  }
}

TEST(ProgramRunTest, InvalidDateShowsOnlyTheWarningWithoutOwner) {
  struct Case {
    std::string commandLine;
    std::string text;
  };
  const Case cases[] = {
      {"KX5 x", kInvalid + " x"},
      {"KX5 @12 hello 1.1.", kInvalid + " hello 1.1."},
      {"KX5 \"\"", kInvalid + " "},
      {"KX5 255", kInvalid + " 255"},
      {"KX5 511.3.2005", kInvalid + " 511.3.2005"},
      {"My Prog\\KX5.EXE", kInvalid + " Prog\\KX5.EXE"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.CommandLine = c.commandLine;
    platform.Files["DIAR.TXT"].Content = "text\r\n";
    EXPECT_EQ(platform.Run(), 0u) << c.commandLine;
    EXPECT_EQ(platform.Boxes, (std::vector<Box>{{0, c.text, expected::ProgramCaption(), 0x30}}))
        << c.commandLine;
    EXPECT_TRUE(platform.StartedCommandLines.empty());
  }
}

// The host learns from the run, not from the boxes' texts, that it ended at
// a date it could not read: a reminder that reads like the warning, in a
// box like the warning's, is a reminder.
TEST(ProgramRunTest, TheRunSaysWhetherItEndedAtAnUnreadableDate) {
  struct Case {
    std::string commandLine;
    std::string diary;
    RunEnd end;
  };
  const Case cases[] = {
      {"KX5 x", "", RunEnd::DateNotRead},
      {"KX5 \"\"", "", RunEnd::DateNotRead},
      {"KX5 7.3.2005", "", RunEnd::Shown},
      {"KX5", kInvalid + "x\r\n", RunEnd::Shown},
      {"KX5 1.1.2006", kInvalid + "x\r\n", RunEnd::Shown},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.CommandLine = c.commandLine;
    platform.Files["DIAR.TXT"].Content = c.diary;
    EXPECT_EQ(RunUntilItsEnd(platform), c.end) << c.commandLine;
    EXPECT_FALSE(platform.ExitCode) << "the host ends the process, not the run";
  }
}

TEST(ProgramRunTest, DatesBeyondTheEndOfAMonth) {
  FakePlatform february30;
  february30.CommandLine = "KX5 30.2.2005";
  EXPECT_EQ(february30.Run(), 0u);
  EXPECT_EQ(february30.Boxes, (std::vector<Box>{{kProgman, "", Old("30.2.2005"), 0},
                                                {kProgman, "", New("30.2.2005"), 0}}));

  FakePlatform oneBox;
  oneBox.CommandLine = "KX5 30.2.2005 +";
  EXPECT_EQ(oneBox.Run(), 0u);
  EXPECT_EQ(oneBox.Boxes, (std::vector<Box>{{kProgman, "\r\r", Both("30.2.2005"), 0}}));

  FakePlatform january32;
  january32.CommandLine = "KX5 32.1.2005";
  EXPECT_EQ(january32.Run(), 0u);
  EXPECT_EQ(january32.Boxes, (std::vector<Box>{{kProgman, OldText(2, 1), Old("32.1.2005"), 0},
                                               {kProgman, NewText(2, 1), New("32.1.2005"), 0}}));

  // Outside the table altogether: two empty texts, never a read beyond it.
  for (const char* line : {"KX5 0.1.2005", "KX5 1.13.2005", "KX5 32.12.2005", "KX5 0.0.2005",
                           "KX5 31.0.2005", "KX5 254.12.2005"}) {
    FakePlatform platform;
    platform.CommandLine = line;
    EXPECT_EQ(platform.Run(), 0u) << line;
    ASSERT_EQ(platform.Boxes.size(), 2u) << line;
    EXPECT_EQ(platform.Boxes[0].Text, "") << line;
    EXPECT_EQ(platform.Boxes[1].Text, "") << line;
  }
}

TEST(ProgramRunTest, CaptionsCarryTheNumbersNotTheTypedText) {
  FakePlatform platform;
  platform.CommandLine = "KX5 001. 002. 05";
  EXPECT_EQ(platform.Run(), 0u);
  ASSERT_EQ(platform.Boxes.size(), 2u);
  EXPECT_EQ(platform.Boxes[0].Caption, Old("1.2.2005"));
  EXPECT_EQ(platform.Boxes[0].Text, OldText(2, 1));
}

TEST(ProgramRunTest, OrderOfTheRunsCalls) {
  FakePlatform platform;
  platform.Run();
  // The owner is settled before the clock is read; the diary comes last.
  std::vector<std::string> order = {"find Progman", "clock", "box " + Old("7.3."),
                                    "box " + New("7.3.")};
  std::vector<std::string> events(platform.Events.begin(),
                                  platform.Events.begin() + static_cast<long>(order.size()));
  EXPECT_EQ(events, order);
  EXPECT_EQ(platform.Events.back(), "end");
}

// Memory running out is the fatal failure 203 wherever it happens.
size_t g_allocationsLeft = 0;
// Grants the number of requests left in the counter, then refuses; at 0 the very first one fails.
void* FailingResize(void* block, size_t size) {
  if (g_allocationsLeft == 0) return nullptr;
  --g_allocationsLeft;
  return std::realloc(block, size);
}

TEST(ProgramRunTest, MemoryRunningOutIsFailure203) {
  FakePlatform platform;
  platform.CommandLine = "KX5 7.3.2005";
  platform.Place.Address = 0x00401234;
  g_allocationsLeft = 0;
  SetBlockResizer(FailingResize);
  uint32_t exitCode = platform.Run();
  SetBlockResizer(nullptr);
  EXPECT_EQ(exitCode, 203u);
  EXPECT_EQ(platform.Boxes,
            (std::vector<Box>{{0,
                               expected::kFailureStart + std::string("203 at 0x00401234\r\n"
                                                                     "  0x00401234\r\n\r\n"),
                               expected::kFailureCaption, 0}}));
}

}  // namespace
