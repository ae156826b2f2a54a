// The update prompt: its texts byte for byte, and the runs through the
// question, the opening of the page and its warning.
#include "update_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "fake_platform.h"

namespace {

constexpr WindowHandle kProgman = FakePlatform::kProgramManager;

const std::string kFailure = Cp(expected::kPageOpenFailure);

TEST(UpdatePromptTextTest, TheQuestion) {
  const std::string question = Cp(expected::UpdateQuestion(HomePageAddress));
  EXPECT_EQ(UpdateQuestion().view(), question);
  // The ellipsis is one Windows-1250 character, the paragraph break has no
  // line feed, and the page is shown without its fragment.
  EXPECT_NE(question.find("verzi\x85\r\r"), std::string::npos);
  EXPECT_EQ(UpdateQuestion().view().find('\n'), std::string_view::npos);
  EXPECT_EQ(UpdateQuestion().view().find("#download"), std::string_view::npos);
}

TEST(UpdatePromptTextTest, TheWarning) {
  EXPECT_EQ(kFailure.back(), '\x85');
  EXPECT_EQ(std::string(PageOpenFailure), kFailure);
}

// The program's texts are escaped Windows-1250 bytes; a character typed
// as it reads would be its UTF-8 bytes, which every box shows wrong.
TEST(UpdatePromptTextTest, TheSourcesOfTheTextsAreAscii) {
  for (const char* name : {"update_prompt.cc", "command_line.cc", "edition.h"}) {
    const std::string path = std::string(KX_SOURCE_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      auto raw = std::find_if(line.begin(), line.end(),
                              [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      EXPECT_EQ(raw, line.end()) << path << ":" << number << ": a byte that is not ASCII; "
                                 << "write the text's Windows-1250 bytes as escapes";
    }
  }
}

TEST(UpdatePromptTextTest, TheAddresses) {
  const std::string home = HomePageAddress;
  EXPECT_EQ(home.rfind("http://", 0), 0u);
  ASSERT_GT(home.size(), 17u);
  EXPECT_EQ(home.substr(home.size() - 10), "/tavra.htm");
  EXPECT_EQ(home.find('/', 7), home.size() - 10) << "the page lies at the root of its host";
  EXPECT_EQ(std::string(DownloadAddress), home + "#download");
}

// A run for 2006 (the clock's year) with no edition of that year at hand,
// and one note in the diary.
FakePlatform In2006() {
  FakePlatform platform;
  platform.Clock = EffectiveDate{2006, 1, 2, 1};
  platform.Files["DIAR.TXT"].Content = "note\r\n";
  return platform;
}

Box Question(WindowHandle owner = kProgman) {
  return Box{owner, std::string(UpdateQuestion().view()), expected::ProgramCaption(), 0x24};
}
Box Warning(WindowHandle owner = kProgman) {
  return Box{owner, kFailure, expected::ProgramCaption(), 0x30};
}
Box Note(WindowHandle owner = kProgman) {
  return Box{owner, "note", Cp(expected::kNoteCaption), 0};
}

TEST(OfferUpdateTest, TheAnswersAndWhatTheShellGives) {
  struct Case {
    std::string what;
    std::vector<int> answers;
    intptr_t opened;  // what the shell returns
    std::vector<Box> boxes;
    bool asksTheShell;
  };
  const Case cases[] = {
      {"No", {kAnswerNo}, 42, {Question(), Note()}, false},
      {"no answer scripted: No", {}, 42, {Question(), Note()}, false},
      // A question box that could not be shown answers 0.
      {"the question failed", {0}, 42, {Question(), Note()}, false},
      {"Cancel", {2}, 42, {Question(), Note()}, false},
      {"OK", {1}, 42, {Question(), Note()}, false},
      {"Yes, opened", {kAnswerYes}, 42, {Question(), Note()}, true},
      {"Yes, opened (33)", {kAnswerYes}, 33, {Question(), Note()}, true},
      {"Yes, 32", {kAnswerYes}, 32, {Question(), Warning(), Note()}, true},
      {"Yes, no program for the address", {kAnswerYes}, 31, {Question(), Warning(), Note()}, true},
      {"Yes, 2", {kAnswerYes}, 2, {Question(), Warning(), Note()}, true},
      {"Yes, 0", {kAnswerYes}, 0, {Question(), Warning(), Note()}, true},
      {"Yes, -1", {kAnswerYes}, -1, {Question(), Warning(), Note()}, true},
      {"Yes, the lowest value", {kAnswerYes}, INTPTR_MIN, {Question(), Warning(), Note()}, true},
  };
  for (const Case& c : cases) {
    FakePlatform platform = In2006();
    platform.Answers = c.answers;
    platform.OpenAddressResult = c.opened;
    EXPECT_EQ(platform.Run(), 0u) << c.what;
    EXPECT_EQ(platform.Boxes, c.boxes) << c.what;
    EXPECT_EQ(platform.OpenedAddresses, c.asksTheShell ? std::vector<std::string>{DownloadAddress}
                                                       : std::vector<std::string>())
        << c.what;
  }
}

TEST(OfferUpdateTest, TheShellIsAskedBetweenTheQuestionAndTheWarning) {
  FakePlatform platform = In2006();
  platform.Answers = {kAnswerYes};
  platform.OpenAddressResult = 5;
  platform.Run();
  const std::string box = "box " + expected::ProgramCaption();
  std::vector<std::string> events = {box, "open address", box, "open DIAR.TXT"};
  auto question = std::find(platform.Events.begin(), platform.Events.end(), box);
  ASSERT_LE(question + 4, platform.Events.end());
  EXPECT_EQ(std::vector<std::string>(question, question + 4), events);
}

TEST(OfferUpdateTest, BothBoxesBelongToTheOwnerWindow) {
  FakePlatform named = In2006();
  named.CommandLine = "KX5.EXE @77";
  named.Answers = {kAnswerYes};
  named.OpenAddressResult = 0;
  EXPECT_EQ(named.Run(), 0u);
  EXPECT_EQ(named.Boxes, (std::vector<Box>{Question(77), Warning(77), Note(77)}));

  FakePlatform none = In2006();
  none.ProgramManager = 0;
  none.Answers = {kAnswerYes};
  none.OpenAddressResult = 0;
  EXPECT_EQ(none.Run(), 0u);
  EXPECT_EQ(none.Boxes, (std::vector<Box>{Question(0), Warning(0), Note(0)}));
}

}  // namespace
