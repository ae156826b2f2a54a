// Faults injected at every point where one can happen in a run over a
// diary: a failing read at each read in turn, and memory running out at
// each allocation in turn. Every run shows exactly the boxes the clean run
// showed before that point, then the failure box, and ends with the
// failure's exit code; it leaves the diary closed and (under LeakSanitizer)
// no memory behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "block_allocator.h"
#include "expected_texts.h"
#include "fake_platform.h"

namespace {

constexpr WindowHandle kProgman = FakePlatform::kProgramManager;
const std::string kUndated = Cp(expected::kNoteCaption);

// One line of the fixture diary, for a run on Monday 7 March 2005: its bytes,
// its line end, and the box it gives (no caption: not due).
struct DiaryLine {
  std::string Line;
  std::string End;
  std::string Caption;
  std::string Text;
};

// The diary spans several reads of 256 bytes; a CR LF pair is split across
// the first two, and one note is long enough to be collected in pieces.
std::vector<DiaryLine> FixtureLines() {
  std::vector<DiaryLine> lines = {
      {"; diary", "\r\n", "", ""},
      {"PO weekly", "\r\n", Cp(expected::WeekdayName(1)), "weekly"},
      {"UT not today", "\r\n", "", ""},
      {"", "\r\n", "", ""},
      {"  7.3. yearly", "\n", "7.3. ", "yearly"},
      {"8.3. not today", "\r", "", ""},
  };
  size_t size = 0;
  for (const DiaryLine& line : lines) size += line.Line.size() + line.End.size();
  // This note's CR is the last byte of the first read, its LF the first of
  // the second.
  std::string padded = "pad " + std::string(255 - size - 4, 'p');
  lines.push_back({padded, "\r\n", kUndated, padded});
  std::string longNote = "long " + std::string(700, 'n');
  lines.push_back({longNote, "\r\n", kUndated, longNote});
  lines.push_back({"7.3.2005 once", "\r\n", "7.3.2005 ", "once"});
  lines.push_back({"7 monthly", "", "7 ", "monthly"});  // the last line needs no end
  return lines;
}

struct Fixture {
  std::string Content;
  // The diary's boxes, and for each the number of reads it takes to reach
  // the byte that ends its line (the end of the file for the last one).
  std::vector<Box> DiaryBoxes;
  std::vector<int> ReadsNeeded;
  int Reads = 0;  // all reads of a clean run, the one that finds the end included
};

Fixture MakeFixture() {
  Fixture fixture;
  for (const DiaryLine& line : FixtureLines()) {
    fixture.Content += line.Line;
    int reads = static_cast<int>(fixture.Content.size() / 256) + 1;
    fixture.Content += line.End;
    if (line.End.empty()) reads = static_cast<int>((fixture.Content.size() + 255) / 256) + 1;
    if (line.Caption.empty()) continue;
    fixture.DiaryBoxes.push_back(Box{kProgman, line.Text, line.Caption, kBoxOk});
    fixture.ReadsNeeded.push_back(reads);
  }
  fixture.Reads = static_cast<int>((fixture.Content.size() + 255) / 256) + 1;
  return fixture;
}

// The failing place the scripted platform reports, and the box that shows it.
constexpr uint32_t kFailingAddress = 0x00402A10;
Box FailureBox(uint32_t number) {
  return Box{0,
             expected::kFailureStart + std::to_string(number) +
                 " at 0x00402A10\r\n  0x00402A10\r\n  0x00401100\r\n  0x00401000\r\n\r\n",
             expected::kFailureCaption, kBoxOk};
}

// Allocations through the block allocator: counted, and the one numbered
// g_failAt (1 = the first) fails.
size_t g_allocations = 0;
size_t g_failAt = 0;
void* CountingResize(void* block, size_t size) {
  if (++g_allocations == g_failAt) return nullptr;
  return std::realloc(block, size);
}

// Notes, for each box, how many allocations the run had made before it.
class RecordingPlatform : public FakePlatform {
 public:
  std::vector<size_t> AllocationsBefore;

  int ShowBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) override {
    AllocationsBefore.push_back(g_allocations);
    return FakePlatform::ShowBox(owner, text, caption, style);
  }
};

class FaultInjectionTest : public testing::Test {
 protected:
  void SetUp() override {
    g_allocations = 0;
    g_failAt = 0;
    SetBlockResizer(CountingResize);
  }
  void TearDown() override { SetBlockResizer(nullptr); }

  // A run for 7 March 2005 given on the command line, on a Monday.
  void Prepare(RecordingPlatform& platform) const {
    platform.CommandLine = "KX5.EXE 7.3.2005";
    platform.Clock = EffectiveDate{2005, 3, 7, 1};
    platform.Files["DIAR.TXT"].Content = fixture_.Content;
    platform.Place.Address = kFailingAddress;
    platform.Place.Callers[0] = 0x00401100;
    platform.Place.Callers[1] = 0x00401000;
    platform.Place.CallerCount = 2;
  }

  const Fixture fixture_ = MakeFixture();
};

TEST_F(FaultInjectionTest, CleanRunShowsTheDueLinesAfterReadingTheFileOnce) {
  RecordingPlatform platform;
  Prepare(platform);
  EXPECT_EQ(platform.Run(), 0u);
  ASSERT_EQ(platform.Boxes.size(), 2 + fixture_.DiaryBoxes.size());
  EXPECT_EQ(platform.Boxes[0].Caption, expected::OldTextCaption("7.3.2005"));
  EXPECT_EQ(platform.Boxes[1].Caption, expected::NewTextCaption("7.3.2005"));
  EXPECT_EQ(std::vector<Box>(platform.Boxes.begin() + 2, platform.Boxes.end()),
            fixture_.DiaryBoxes);
  EXPECT_EQ(platform.ReadCalls, fixture_.Reads);
  EXPECT_GE(fixture_.Reads, 5);
  EXPECT_EQ(platform.OpenFiles, 0);
}

// A read that fails shows the boxes of the lines read whole before it; the
// line it was reading is lost, and nothing after it is read.
TEST_F(FaultInjectionTest, ReadFailingAtEachReadInTurn) {
  RecordingPlatform clean;
  Prepare(clean);
  clean.Run();
  const std::vector<Box> dayTexts(clean.Boxes.begin(), clean.Boxes.begin() + 2);

  // System error codes, and the failure numbers the report gives them.
  struct Error {
    uint32_t code;
    uint32_t number;
  };
  const Error errors[] = {{5, 5},   {19, 150}, {31, 162}, {32, 5},
                          {38, 38}, {18, 18},  {33, 33},  {1117, 1117}};
  for (int k = 1; k <= fixture_.Reads; ++k) {
    const Error& error = errors[static_cast<size_t>(k - 1) % std::size(errors)];
    RecordingPlatform platform;
    Prepare(platform);
    platform.Files["DIAR.TXT"].FailingRead = k;
    platform.Files["DIAR.TXT"].ReadError = error.code;
    uint32_t exitCode = platform.Run();

    std::vector<Box> expected = dayTexts;
    for (size_t i = 0; i < fixture_.DiaryBoxes.size(); ++i) {
      if (fixture_.ReadsNeeded[i] < k) expected.push_back(fixture_.DiaryBoxes[i]);
    }
    expected.push_back(FailureBox(error.number));
    EXPECT_EQ(platform.Boxes, expected) << "read " << k << " failing";
    EXPECT_EQ(exitCode, error.number & 0xFF) << "read " << k << " failing";
    EXPECT_EQ(platform.ReadCalls, k) << "nothing is read after the failing read";
    EXPECT_EQ(platform.OpenFiles, 0) << "read " << k << " failing";
  }
}

TEST_F(FaultInjectionTest, MemoryRunningOutAtEachAllocationInTurn) {
  RecordingPlatform clean;
  Prepare(clean);
  ASSERT_EQ(clean.Run(), 0u);
  const size_t allocations = g_allocations;
  // The command line, the day's texts and captions, and the diary's lines.
  ASSERT_GE(allocations, 10u);

  for (size_t k = 1; k <= allocations; ++k) {
    g_allocations = 0;
    g_failAt = k;
    RecordingPlatform platform;
    Prepare(platform);
    uint32_t exitCode = platform.Run();

    std::vector<Box> expected;
    for (size_t i = 0; i < clean.Boxes.size(); ++i) {
      if (clean.AllocationsBefore[i] < k) expected.push_back(clean.Boxes[i]);
    }
    expected.push_back(FailureBox(203));
    EXPECT_EQ(platform.Boxes, expected) << "allocation " << k << " failing";
    EXPECT_EQ(exitCode, 203u) << "allocation " << k << " failing";
    EXPECT_EQ(g_allocations, k) << "nothing is allocated after the failing allocation";
    EXPECT_EQ(platform.OpenFiles, 0) << "allocation " << k << " failing";
  }
}

}  // namespace
