#include "fatal_failure.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"

namespace {

TEST(FailureNumberTest, InputOutputErrors) {
  const std::pair<uint32_t, uint32_t> cases[] = {{2, 2},    {5, 5},      {18, 18},  {19, 150},
                                                 {23, 154}, {30, 161},   {31, 162}, {32, 5},
                                                 {33, 33},  {1117, 1117}};
  for (const auto& [code, number] : cases) EXPECT_EQ(IoFailureNumber(code), number) << code;
}

TEST(FailureNumberTest, ProcessorExceptions) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0xC0000005, 216},
      {0xC000008D, 216},
      {0xC00000FD, 202},
      {0xC0000094, 200},
      {0xC000008E, 200},
      {0xC0000095, 215},
      {0xC000008C, 201},
      {0xC0000090, 207},
      {0xC0000092, 207},
      {0xC0000091, 205},
      {0xC0000093, 206},
      {0x80000004, 217},
      {0xC0000006, 217},
      {0xC000001D, 217},
      {0xC0000096, 217},
      // Left to the system: breakpoints, C++ exceptions and the like.
      {0x80000003, 0},
      {0xE06D7363, 0},
      {0xC0000017, 0}};
  for (const auto& [code, number] : cases) EXPECT_EQ(ExceptionFailureNumber(code), number) << code;
}

uint32_t Report(FakePlatform& platform, uint32_t number, const FailurePlace& place) {
  try {
    ReportFatalFailure(platform, number, place);
  } catch (const ProcessEnded& ended) {
    return ended.ExitCode;
  }
  return 0xFFFFFFFF;
}

TEST(FailureReportTest, LinesOfTheReport) {
  FakePlatform platform;
  FailurePlace place;
  place.Address = 0x0040123A;
  place.Callers[0] = 0x00401000;
  place.Callers[1] = 0xABCDEF01;
  place.CallerCount = 2;
  EXPECT_EQ(Report(platform, 203, place), 203u);
  ASSERT_EQ(platform.Boxes.size(), 1u);
  EXPECT_EQ(platform.Boxes[0], (Box{0,
                                    "Runtime error 203 at 0x0040123A\r\n"
                                    "  0x0040123A\r\n"
                                    "  0x00401000\r\n"
                                    "  0xABCDEF01\r\n"
                                    "\r\n",
                                    "Error", 0}));
}

TEST(FailureReportTest, NoCallersAndAddressZero) {
  FakePlatform platform;
  EXPECT_EQ(Report(platform, 5, FailurePlace{}), 5u);
  ASSERT_EQ(platform.Boxes.size(), 1u);
  EXPECT_EQ(platform.Boxes[0].Text, "Runtime error 5 at 0x00000000\r\n  0x00000000\r\n\r\n");
}

TEST(FailureReportTest, ExitCodeIsTheLowEightBits) {
  FakePlatform platform;
  EXPECT_EQ(Report(platform, 1117, FailurePlace{}), 1117u & 0xFF);
  EXPECT_EQ(platform.Boxes[0].Text.substr(0, 19), "Runtime error 1117 ");
}

TEST(FailureReportTest, ALongReportGoesOnInFurtherBoxesOfAtMost1024Characters) {
  FakePlatform platform;
  FailurePlace place;
  place.Address = 0x00400000;
  place.CallerCount = FailurePlace::kMaxCallers;
  for (size_t i = 0; i < place.CallerCount; ++i)
    place.Callers[i] = 0x00410000u + static_cast<uint32_t>(i);
  Report(platform, 216, place);
  ASSERT_GE(platform.Boxes.size(), 1u);
  std::string all;
  for (const Box& box : platform.Boxes) {
    EXPECT_LE(box.Text.size(), 1024u);
    EXPECT_EQ(box.Caption, "Error");
    EXPECT_EQ(box.Owner, 0u);
    EXPECT_EQ(box.Style, 0u);
    all += box.Text;
  }
  std::string expected = "Runtime error 216 at 0x00400000\r\n  0x00400000\r\n";
  char line[32];
  for (size_t i = 0; i < place.CallerCount; ++i) {
    std::snprintf(line, sizeof line, "  0x%08X\r\n", 0x00410000u + static_cast<unsigned>(i));
    expected += line;
  }
  expected += "\r\n";
  EXPECT_EQ(all, expected);
  EXPECT_EQ(platform.Boxes.size(), 2u) << "whole lines per box: " << expected.size();
}

}  // namespace
