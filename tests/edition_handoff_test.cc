// The hand-off of a run for another year: the edition's name and path, the
// command line it is started with, and the runs in which no start may be
// tried.
#include "edition_handoff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_texts.h"
#include "fake_platform.h"

namespace {

constexpr WindowHandle kProgman = FakePlatform::kProgramManager;

TEST(EditionExeNameTest, Table) {
  struct Case {
    uint16_t year;
    std::string name;
  };
  const Case cases[] = {
      {2001, "KX.EXE"},    {2002, "KX2.EXE"},    {2004, "KX4.EXE"},
      {2005, "KX5.EXE"},   {2006, "KX6.EXE"},    {2010, "KX10.EXE"},
      {2100, "KX100.EXE"}, {3000, "KX1000.EXE"}, {65535, "KX63535.EXE"},
  };
  for (const Case& c : cases) EXPECT_EQ(EditionExeName(c.year).view(), c.name) << c.year;
}

TEST(ExtractFolderTest, Table) {
  struct Case {
    std::string path;
    std::string folder;
  };
  const Case cases[] = {
      {"C:\\Prog\\KX5.EXE", "C:\\Prog\\"},
      {"C:KX5.EXE", "C:"},
      {"C:/Prog/KX5.EXE", "C:"},  // a slash is no separator
      {"KX5.EXE", ""},
      {"Prog/KX5.EXE", ""},
      {"", ""},
      {"C:\\", "C:\\"},
      {"\\KX5.EXE", "\\"},
      {"\\\\server\\share\\KX5.EXE", "\\\\server\\share\\"},
      {"C:\\Program Files\\Korvana\\KX5.EXE", "C:\\Program Files\\Korvana\\"},
      {"C:\\Prog\\a:b", "C:\\Prog\\a:"},  // whichever comes last
      {"D:x\\y:KX5.EXE", "D:x\\y:"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractFolder(c.path), c.folder) << c.path;
}

TEST(EditionPathTest, ThePathIsTheOwnFolderAndTheYearsNameUpTo255Characters) {
  Text path;
  EXPECT_TRUE(EditionPath("C:\\Prog\\KX5.EXE", 2006, &path));
  EXPECT_EQ(path.view(), "C:\\Prog\\KX6.EXE");
  EXPECT_TRUE(EditionPath("KX5.EXE", 2001, &path));
  EXPECT_EQ(path.view(), "KX.EXE");

  const std::string folder = "C:\\" + std::string(243, 'd') + "\\";  // 247 characters
  EXPECT_TRUE(EditionPath(folder + "KX5.EXE", 2010, &path));
  EXPECT_EQ(path.view(), folder + "KX10.EXE");
  EXPECT_EQ(path.size(), 255u);
  EXPECT_FALSE(EditionPath(folder + "KX5.EXE", 2100, &path));
}

// Runs whose clock is in 2006 (Monday 2 January) and whose program is
// C:\Prog\KX5.EXE, with one note in the diary.
FakePlatform In2006() {
  FakePlatform platform;
  platform.Clock = EffectiveDate{2006, 1, 2, 1};
  platform.Files["DIAR.TXT"].Content = "note\r\n";
  return platform;
}

const std::string kProgramCaption = expected::ProgramCaption();
const std::string kUndated = Cp(expected::kNoteCaption);

// The boxes of a run whose start failed or was not tried.
std::vector<std::string> PromptThenReminders() { return {kProgramCaption, kUndated}; }

std::vector<std::string> Captions(const FakePlatform& platform) {
  std::vector<std::string> captions;
  for (const Box& box : platform.Boxes) captions.push_back(box.Caption);
  return captions;
}

TEST(LaunchOtherEditionTest, TheCommandLineHandedOn) {
  struct Case {
    std::string commandLine;
    std::string program;  // the edition that is there to be started
    std::string started;
  };
  std::string manyWords;
  for (int i = 0; i < 20; ++i) manyWords += " " + std::string(100, static_cast<char>('a' + i));
  const Case cases[] = {
      // With no date words the line ends in the one blank.
      {"KX5.EXE", "C:\\Prog\\KX6.EXE", "\"C:\\Prog\\KX6.EXE\" "},
      // ParameterLine begins with a blank: two blanks before the first word.
      {"KX5.EXE 1.1.2006", "C:\\Prog\\KX6.EXE", "\"C:\\Prog\\KX6.EXE\"  1.1.2006"},
      {"KX5.EXE @12 + 1.1.2006 @$FF +", "C:\\Prog\\KX6.EXE", "\"C:\\Prog\\KX6.EXE\"  1.1.2006"},
      {"KX5.EXE @12", "C:\\Prog\\KX6.EXE", "\"C:\\Prog\\KX6.EXE\" "},
      {"KX5.EXE 1. + 1. 2006", "C:\\Prog\\KX6.EXE", "\"C:\\Prog\\KX6.EXE\"  1. 1. 2006"},
      // Quotes never reach the other edition.
      {"KX5.EXE \"1. 1. 2006\"", "C:\\Prog\\KX6.EXE", "\"C:\\Prog\\KX6.EXE\"  1. 1. 2006"},
      {"KX5.EXE '1.1.2006' x\ty", "C:\\Prog\\KX6.EXE", "\"C:\\Prog\\KX6.EXE\"  1.1.2006 x y"},
      // The words are handed on as typed, not as read.
      {"KX5.EXE 01.01.06", "C:\\Prog\\KX6.EXE", "\"C:\\Prog\\KX6.EXE\"  01.01.06"},
      {"KX5.EXE 1.1.2006" + manyWords, "C:\\Prog\\KX6.EXE",
       "\"C:\\Prog\\KX6.EXE\"  1.1.2006" + manyWords},
      {"KX5.EXE 31.12.2004", "C:\\Prog\\KX4.EXE", "\"C:\\Prog\\KX4.EXE\"  31.12.2004"},
      {"KX5.EXE 1.1.2001", "C:\\Prog\\KX.EXE", "\"C:\\Prog\\KX.EXE\"  1.1.2001"},
      {"KX5.EXE 1.1.2010", "C:\\Prog\\KX10.EXE", "\"C:\\Prog\\KX10.EXE\"  1.1.2010"},
      {"KX5.EXE 1.1.2100", "C:\\Prog\\KX100.EXE", "\"C:\\Prog\\KX100.EXE\"  1.1.2100"},
      {"KX5.EXE 1.1.65535", "C:\\Prog\\KX63535.EXE", "\"C:\\Prog\\KX63535.EXE\"  1.1.65535"},
  };
  for (const Case& c : cases) {
    FakePlatform platform = In2006();
    platform.CommandLine = c.commandLine;
    platform.ExistingPrograms.insert(c.program);
    // A started edition ends the run at once: no box, no reminders.
    EXPECT_EQ(platform.Run(), 0u) << c.commandLine;
    EXPECT_EQ(platform.StartedCommandLines, std::vector<std::string>{c.started}) << c.commandLine;
    EXPECT_TRUE(platform.Boxes.empty()) << c.commandLine;
    EXPECT_EQ(platform.Events.back(), "end");
    EXPECT_EQ(platform.Events[platform.Events.size() - 2], "start") << c.commandLine;
  }
}

TEST(LaunchOtherEditionTest, AFolderWithBlanksStillHandsOnExactlyTheDateWords) {
  FakePlatform platform = In2006();
  platform.OwnPath = "C:\\Program Files\\Korvana 2005\\KX5.EXE";
  platform.CommandLine = "\"C:\\Program Files\\Korvana 2005\\KX5.EXE\" 1.1.2006 x";
  platform.ExistingPrograms.insert("C:\\Program Files\\Korvana 2005\\KX6.EXE");
  EXPECT_EQ(platform.Run(), 0u);
  ASSERT_EQ(platform.StartedCommandLines.size(), 1u);
  const std::string& started = platform.StartedCommandLines[0];
  EXPECT_EQ(started, "\"C:\\Program Files\\Korvana 2005\\KX6.EXE\"  1.1.2006 x");
  // What the started edition reads from that line.
  ArgumentList arguments;
  SplitCommandLine(started, "C:\\Program Files\\Korvana 2005\\KX6.EXE", arguments);
  ASSERT_EQ(arguments.ArgumentCount(), 2u);
  EXPECT_EQ(arguments.Entry(1), "1.1.2006");
  EXPECT_EQ(arguments.Entry(2), "x");
  EXPECT_TRUE(platform.Boxes.empty());
}

TEST(LaunchOtherEditionTest, AFailedStartLeadsToTheUpdateQuestion) {
  FakePlatform platform = In2006();
  platform.CommandLine = "KX5.EXE 1.1.2006";
  EXPECT_EQ(platform.Run(), 0u);
  EXPECT_EQ(platform.StartedCommandLines,
            std::vector<std::string>{"\"C:\\Prog\\KX6.EXE\"  1.1.2006"});
  EXPECT_EQ(Captions(platform), PromptThenReminders());
  ASSERT_FALSE(platform.Boxes.empty());
  EXPECT_EQ(platform.Boxes[0].Style, 0x24u);
  EXPECT_EQ(platform.Boxes[0].Owner, kProgman);
}

TEST(LaunchOtherEditionTest, YearsUpTo2000StartNothing) {
  for (const char* commandLine : {"KX5.EXE 1.1.2000", "KX5.EXE 1.1.0", "KX5.EXE 1.1.95",
                                  "KX5.EXE 1.1.100", "KX5.EXE 1.1.1999"}) {
    FakePlatform platform = In2006();
    platform.CommandLine = commandLine;
    for (const char* name : {"KX.EXE", "KX0.EXE", "KX-5.EXE", "KX63541.EXE", "KX65531.EXE"}) {
      platform.ExistingPrograms.insert(std::string("C:\\Prog\\") + name);
    }
    EXPECT_EQ(platform.Run(), 0u) << commandLine;
    EXPECT_TRUE(platform.StartedCommandLines.empty()) << commandLine;
    EXPECT_EQ(Captions(platform), PromptThenReminders()) << commandLine;
  }
}

TEST(LaunchOtherEditionTest, NoStartWhenThePathCouldNameAnotherProgram) {
  const std::string folder = "C:\\" + std::string(243, 'd') + "\\";  // 247 characters
  struct Case {
    std::string what;
    std::string ownPath;
    bool ownPathCut;
    std::string commandLine;
    bool tried;
  };
  const Case cases[] = {
      {"the system cut the own path", "C:\\Prog\\KX5.EXE", true, "KX5.EXE 1.1.2006", false},
      {"an own path beyond 254 characters", folder + "xxxxx\\KX5.EXE", false, "KX5.EXE 1.1.2006",
       false},
      {"an edition path of 255 characters", folder + "KX5.EXE", false, "KX5.EXE 1.1.2010", true},
      // Cut to 255 characters it would name "...\KX100.EX".
      {"an edition path of 256 characters", folder + "KX5.EXE", false, "KX5.EXE 1.1.2100", false},
      {"an edition path of 258 characters", folder + "KX5.EXE", false, "KX5.EXE 1.1.65535", false},
      // A bare name would be searched for in the system's folders as well.
      {"an own path without a folder", "KX5.EXE", false, "KX5.EXE 1.1.2006", false},
      {"no own path at all", "", false, "KX5.EXE 1.1.2006", false},
  };
  for (const Case& c : cases) {
    FakePlatform platform = In2006();
    platform.OwnPath = c.ownPath;
    platform.OwnPathCut = c.ownPathCut;
    platform.CommandLine = c.commandLine;
    EXPECT_EQ(platform.Run(), 0u) << c.what;
    EXPECT_EQ(platform.StartedCommandLines.size(), c.tried ? 1u : 0u) << c.what;
    EXPECT_EQ(Captions(platform), PromptThenReminders()) << c.what;
  }
}

TEST(LaunchOtherEditionTest, ACopyOfThisEditionUnderTheYearsNameIsNotStarted) {
  FakePlatform platform = In2006();
  platform.CommandLine = "KX5.EXE 1.1.2006";
  platform.ExistingPrograms.insert("C:\\Prog\\KX6.EXE");
  platform.CopiesOfThisEdition.insert("C:\\Prog\\KX6.EXE");
  EXPECT_EQ(platform.Run(), 0u);
  EXPECT_TRUE(platform.StartedCommandLines.empty());
  EXPECT_EQ(Captions(platform), PromptThenReminders());
}

}  // namespace
