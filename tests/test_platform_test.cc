// Whole runs through the base of the tests' doubles with its defaults, a
// machine with nothing on it, where a double scripts only the boxes and the
// clock: each default answers as such a machine does, so that a double that
// leaves it alone gets a sound run. A default that is wrong (a method that
// made the run stop early, or claimed a file or a browser that is not
// there) shows here, not only in the doubles that override it.
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "block_allocator.h"
#include "expected_texts.h"
#include "fake_platform.h"
#include "program_run.h"

namespace {

struct Shown {
  WindowHandle Owner;
  std::string Caption;
  uint32_t Style;
  bool operator==(const Shown&) const = default;
};

// The least a run needs scripted: the boxes, answered by a list, and the
// clock.
class BareMachine : public TestPlatform {
 public:
  explicit BareMachine(EffectiveDate clock) : clock_(clock) {}
  std::vector<Shown> Boxes;
  std::vector<std::string> Texts;
  std::vector<int> Answers;

  int ShowBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) override {
    Boxes.push_back(Shown{owner, caption, style});
    Texts.push_back(text);
    if (Boxes.size() <= Answers.size()) return Answers[Boxes.size() - 1];
    return UnansweredBox(style);
  }
  EffectiveDate ReadLocalTime() override { return clock_; }

  // Runs the program; the exit code its end gave.
  uint32_t Run() {
    try {
      RunProgram(*this);
    } catch (const ProcessEnded& ended) {
      return ended.ExitCode;
    }
    ADD_FAILURE() << "the run returned without ending the process";
    return 1000;
  }

 private:
  EffectiveDate clock_;
};

TEST(TestPlatformTest, ADayOf2005OnAMachineWithNothingOnIt) {
  // Started as KX5.EXE without arguments, no desktop window (the boxes have
  // no owner), no diary.
  BareMachine machine(EffectiveDate{2005, 3, 7, 1});
  EXPECT_EQ(machine.Run(), 0u);
  EXPECT_EQ(machine.Boxes, (std::vector<Shown>{{0, Cp(expected::OldTextCaption("7.3.")), kBoxOk},
                                               {0, Cp(expected::NewTextCaption("7.3.")), kBoxOk}}));
}

TEST(TestPlatformTest, AnotherYearFindsNoEditionAndNoBrowser) {
  // No KX6.EXE starts; the question is answered Yes, and with no program
  // for web addresses the page cannot be opened.
  BareMachine machine(EffectiveDate{2006, 1, 2, 1});
  machine.Answers = {kAnswerYes};
  EXPECT_EQ(machine.Run(), 0u);
  const std::string program = expected::ProgramCaption();
  EXPECT_EQ(machine.Boxes, (std::vector<Shown>{{0, program, kBoxYesNo | kBoxIconQuestion},
                                               {0, program, kBoxIconWarning}}));
  ASSERT_EQ(machine.Texts.size(), 2u);
  EXPECT_EQ(machine.Texts[1], Cp(expected::kPageOpenFailure));
}

// A fatal failure is reported where the base locates it, at address 0 of
// an image that needs no conversion, and ends the process with its number.
size_t g_allocationsLeft = 0;
void* FailingResize(void* block, size_t size) {
  if (g_allocationsLeft == 0) return nullptr;
  --g_allocationsLeft;
  return std::realloc(block, size);
}

TEST(TestPlatformTest, AFatalFailureIsLocatedAndReported) {
  BareMachine machine(EffectiveDate{2005, 3, 7, 1});
  g_allocationsLeft = 0;
  SetBlockResizer(FailingResize);
  const uint32_t exitCode = machine.Run();
  SetBlockResizer(nullptr);
  EXPECT_EQ(exitCode, 203u);
  EXPECT_EQ(machine.Boxes, (std::vector<Shown>{{0, expected::kFailureCaption, kBoxOk}}));
  ASSERT_EQ(machine.Texts.size(), 1u);
  EXPECT_EQ(machine.Texts[0],
            expected::kFailureStart + std::string("203 at 0x00000000\r\n  0x00000000\r\n\r\n"));
}

// What the base cannot answer for a test fails loudly, naming the method.
TEST(TestPlatformTest, WhatNoMachineCanAnswerIsRefusedByName) {
  TestPlatform bare;
  char buffer[4];
  uint32_t got = 0;
  struct Case {
    const char* method;
    void (*call)(TestPlatform&, char*, uint32_t*);
  };
  const Case cases[] = {
      {"ShowBox", [](TestPlatform& p, char*, uint32_t*) { p.ShowBox(0, "", "", kBoxOk); }},
      {"ReadLocalTime", [](TestPlatform& p, char*, uint32_t*) { p.ReadLocalTime(); }},
      {"ReadFromFile",
       [](TestPlatform& p, char* b, uint32_t* n) { p.ReadFromFile(1, b, sizeof(char[4]), n); }},
      {"CloseFile", [](TestPlatform& p, char*, uint32_t*) { p.CloseFile(1); }},
  };
  for (const Case& c : cases) {
    try {
      c.call(bare, buffer, &got);
      ADD_FAILURE() << c.method << " answered";
    } catch (const std::logic_error& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(c.method), std::string::npos) << refusal.what();
    }
  }
}

}  // namespace
