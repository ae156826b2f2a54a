#include "fatal_failure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "expected_texts.h"
#include "fake_platform.h"

namespace {

// The report's caption, and the words its text begins with.
const std::string kError = expected::kFailureCaption;
const std::string kRuntimeError = expected::kFailureStart;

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
                                    kRuntimeError + "203 at 0x0040123A\r\n"
                                                    "  0x0040123A\r\n"
                                                    "  0x00401000\r\n"
                                                    "  0xABCDEF01\r\n"
                                                    "\r\n",
                                    kError, 0}));
}

TEST(FailureReportTest, NoCallersAndAddressZero) {
  FakePlatform platform;
  EXPECT_EQ(Report(platform, 5, FailurePlace{}), 5u);
  ASSERT_EQ(platform.Boxes.size(), 1u);
  EXPECT_EQ(platform.Boxes[0].Text, kRuntimeError + "5 at 0x00000000\r\n  0x00000000\r\n\r\n");
}

TEST(FailureReportTest, ExitCodeIsTheLowEightBits) {
  FakePlatform platform;
  EXPECT_EQ(Report(platform, 1117, FailurePlace{}), 1117u & 0xFF);
  EXPECT_EQ(platform.Boxes[0].Text.substr(0, kRuntimeError.size() + 5), kRuntimeError + "1117 ");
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
    EXPECT_EQ(box.Caption, kError);
    EXPECT_EQ(box.Owner, 0u);
    EXPECT_EQ(box.Style, 0u);
    all += box.Text;
  }
  std::string expected = kRuntimeError + "216 at 0x00400000\r\n  0x00400000\r\n";
  char line[32];
  for (size_t i = 0; i < place.CallerCount; ++i) {
    std::snprintf(line, sizeof line, "  0x%08X\r\n", 0x00410000u + static_cast<unsigned>(i));
    expected += line;
  }
  expected += "\r\n";
  EXPECT_EQ(all, expected);
  EXPECT_EQ(platform.Boxes.size(), 2u) << "whole lines per box: " << expected.size();
}

// A program moved away from its preferred base, as address space layout
// randomisation moves it: the addresses inside its image are given as at
// the preferred base, where its map file has them; others stay as they are.
TEST(FailureReportTest, AddressesInsideAMovedImageAreGivenAtItsPreferredBase) {
  const ImagePlacement moved{0x01230000, 0x00400000, 0x00040000};
  const struct {
    uint32_t Loaded;
    uint32_t Reported;
  } cases[] = {
      {0x0123123A, 0x0040123A},  // inside
      {0x01230000, 0x00400000},  // the image's first byte
      {0x0126FFFF, 0x0043FFFF},  // its last byte
      {0x01270000, 0x01270000},  // just past it
      {0x0122FFFF, 0x0122FFFF},  // just before it
      {0x00401000, 0x00401000},  // where the image would be at its preferred base
      {0x77C01234, 0x77C01234},  // a system DLL
      {0x00000010, 0x00000010},  // nothing mapped
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.Image = moved;
    FailurePlace place;
    place.Address = c.Loaded;
    place.Callers[0] = c.Loaded;
    place.Callers[1] = 0x0126F000;
    place.CallerCount = 2;
    Report(platform, 216, place);
    char rest[160];
    std::snprintf(rest, sizeof rest,
                  "216 at 0x%08X\r\n  0x%08X\r\n  0x%08X\r\n  0x0043F000\r\n\r\n",
                  static_cast<unsigned>(c.Reported), static_cast<unsigned>(c.Reported),
                  static_cast<unsigned>(c.Reported));
    ASSERT_EQ(platform.Boxes.size(), 1u);
    EXPECT_EQ(platform.Boxes[0].Text, kRuntimeError + rest) << std::hex << c.Loaded;
  }
}

// The same through a whole run: a read of the diary fails, and the place
// the program locates in its moved image is reported at the preferred base.
TEST(FailureReportTest, AFailingRunOfAMovedImageReportsMapFileAddresses) {
  FakePlatform platform;
  platform.CommandLine = "KX5.EXE 7.3.2005";
  platform.Image = ImagePlacement{0x10000000, 0x00400000, 0x00040000};
  platform.Files["DIAR.TXT"].Content = "Zal\xEDt kv\xECtiny\r\n";
  platform.Files["DIAR.TXT"].FailingRead = 1;
  platform.Files["DIAR.TXT"].ReadError = 23;
  platform.Place.Address = 0x10001234;
  platform.Place.Callers[0] = 0x10002000;
  platform.Place.Callers[1] = 0x7C801000;
  platform.Place.CallerCount = 2;
  EXPECT_EQ(platform.Run(), 154u);
  ASSERT_FALSE(platform.Boxes.empty());
  EXPECT_EQ(platform.Boxes.back(), (Box{0,
                                        kRuntimeError + "154 at 0x00401234\r\n"
                                                        "  0x00401234\r\n"
                                                        "  0x00402000\r\n"
                                                        "  0x7C801000\r\n"
                                                        "\r\n",
                                        kError, 0}));
}

}  // namespace
