// The whole command-line path on a fuzzed clock: a raw command line is
// split, read, applied as the run's date, and the run shows what it shows
// for that date. Whatever the bytes, the run ends with exit code 0 and shows
// either the invalid-parameter warning alone, or nothing at all after a
// started edition, or boxes that all belong to one owner window: the day's
// texts of the date their captions name, or the update question, then the
// diary's note.
//
// Input: the clock's Year, Month and Day (2 bytes each) and weekday (1
// byte), a byte of switches for the scripted platform, then the command
// line (up to its first NUL, as the system hands it over).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expected_texts.h"
#include "fake_platform.h"
#include "fuzz_check.h"
#include "watchwords/watchword_table.h"

namespace {

constexpr WindowHandle kProgman = FakePlatform::kProgramManager;
const char* const kNextEdition = "C:\\Prog\\KX6.EXE";
const char* const kNote = "poznamka";
const std::string kUndated = Cp(expected::kNoteCaption);
const std::string kInvalid = Cp(expected::kInvalidParameter);
const std::string kProgramCaption = expected::ProgramCaption();
const std::string kDayCaptionStart = expected::DayCaption("");
// What follows the date in the captions of the day's first and second text.
const std::string kOldSuffix = expected::OldTextCaption("").substr(kDayCaptionStart.size());
const std::string kNewSuffix = expected::NewTextCaption("").substr(kDayCaptionStart.size());

bool TakeNumber(std::string_view& text, uint32_t* value) {
  size_t digits = 0;
  *value = 0;
  while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9') {
    *value = *value * 10 + static_cast<uint32_t>(text[digits] - '0');
    ++digits;
  }
  text.remove_prefix(digits);
  return digits > 0;
}

bool TakeText(std::string_view& text, std::string_view piece) {
  if (text.substr(0, piece.size()) != piece) return false;
  text.remove_prefix(piece.size());
  return true;
}

// A watchword caption: its word and a blank, the day, ".", the month, ".",
// the year when the command line gave the date, then the first or the
// second text's mark, or, for the one box, nothing.
struct Caption {
  uint32_t Day = 0, Month = 0, Year = 0;
  bool HasYear = false;
  std::string Suffix;
};

bool ReadCaption(std::string_view text, Caption* caption) {
  if (!TakeText(text, kDayCaptionStart) || !TakeNumber(text, &caption->Day) ||
      !TakeText(text, ".") || !TakeNumber(text, &caption->Month) || !TakeText(text, ".")) {
    return false;
  }
  caption->HasYear = TakeNumber(text, &caption->Year);
  caption->Suffix = std::string(text);
  return caption->Suffix.empty() || caption->Suffix == kOldSuffix || caption->Suffix == kNewSuffix;
}

// Checks the day's texts at the front of `boxes` and returns how many boxes
// they took.
size_t CheckDayTexts(const std::vector<Box>& boxes, const EffectiveDate& clock) {
  Caption first;
  FUZZ_CHECK(ReadCaption(boxes[0].Caption, &first));
  // Only the year whose texts this edition carries reaches them; without a
  // year in the caption the date is the clock's own.
  if (first.HasYear) {
    FUZZ_CHECK(first.Year == 2005);
  } else {
    FUZZ_CHECK(clock.Year == 2005 && first.Day == clock.Day && first.Month == clock.Month);
  }
  DayTexts texts =
      LoadDayTexts(static_cast<uint16_t>(first.Month), static_cast<uint16_t>(first.Day));
  if (first.Suffix.empty()) {
    std::string both = std::string(texts.OldTestamentText.view()) + "\r\r";
    both += texts.NewTestamentText.view();
    FUZZ_CHECK(boxes[0].Text == both);
    return 1;
  }
  FUZZ_CHECK(first.Suffix == kOldSuffix);
  FUZZ_CHECK(boxes[0].Text == texts.OldTestamentText.view());
  FUZZ_CHECK(boxes.size() >= 2);
  Caption second;
  FUZZ_CHECK(ReadCaption(boxes[1].Caption, &second));
  FUZZ_CHECK(second.Suffix == kNewSuffix && second.Day == first.Day &&
             second.Month == first.Month && second.HasYear == first.HasYear &&
             second.Year == first.Year);
  FUZZ_CHECK(boxes[1].Text == texts.NewTestamentText.view());
  return 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  EffectiveDate clock;
  clock.Year = input.Word();
  clock.Month = input.Word();
  clock.Day = input.Word();
  clock.Weekday = input.Byte();
  uint8_t switches = input.Byte();
  bool answerYes = (switches & 1) != 0;
  bool shellFails = (switches & 2) != 0;
  bool nextEditionThere = (switches & 4) != 0;
  bool diaryThere = (switches & 8) != 0;

  FakePlatform platform;
  platform.Clock = clock;
  platform.CommandLine = std::string(input.Rest()).c_str();
  platform.ProgramManager = kProgman;
  if (answerYes) platform.Answers = {kAnswerYes};
  if (shellFails) platform.OpenAddressResult = 2;
  if (nextEditionThere) platform.ExistingPrograms = {kNextEdition};
  if (diaryThere) platform.Files["DIAR.TXT"].Content = std::string(kNote) + "\r\n";
  FUZZ_CHECK(platform.Run() == 0);
  FUZZ_CHECK(platform.OpenFiles == 0);

  const std::vector<Box>& boxes = platform.Boxes;
  FUZZ_CHECK(platform.StartedCommandLines.size() <= 1);
  bool started = false;
  for (const std::string& line : platform.StartedCommandLines) {
    // The quoted path of an edition in the program's folder, one blank, and
    // the date words, each after a blank of its own.
    std::string_view rest = line;
    FUZZ_CHECK(TakeText(rest, "\"C:\\Prog\\KX"));
    size_t close = rest.find("\" ");
    FUZZ_CHECK(close != std::string_view::npos);
    FUZZ_CHECK(rest.substr(0, close).size() >= 4 && rest.substr(close - 4, 4) == ".EXE");
    rest.remove_prefix(close + 2);
    FUZZ_CHECK(rest.empty() || rest[0] == ' ');
    started = nextEditionThere && line.rfind(std::string("\"") + kNextEdition + "\" ", 0) == 0;
  }
  if (started) {
    FUZZ_CHECK(boxes.empty());
    return 0;
  }
  FUZZ_CHECK(!boxes.empty());

  if (boxes[0].Owner == 0) {
    // The invalid-parameter warning: alone, and the run goes no further.
    FUZZ_CHECK(boxes.size() == 1);
    FUZZ_CHECK(boxes[0].Caption == kProgramCaption && boxes[0].Style == kBoxIconWarning);
    FUZZ_CHECK(boxes[0].Text.rfind(kInvalid + " ", 0) == 0);
    FUZZ_CHECK(platform.StartedCommandLines.empty());
    FUZZ_CHECK(platform.ReadCalls == 0);
    return 0;
  }

  // Every other box belongs to the one owner: a nonzero window from the
  // command line, or the program manager.
  WindowHandle owner = boxes[0].Owner;
  for (const Box& box : boxes) FUZZ_CHECK(box.Owner == owner);
  size_t next = 0;
  if (boxes[0].Caption.rfind(kDayCaptionStart, 0) == 0) {
    FUZZ_CHECK(platform.StartedCommandLines.empty());
    next = CheckDayTexts(boxes, clock);
  } else {
    FUZZ_CHECK(boxes[0].Caption == kProgramCaption &&
               boxes[0].Style == (kBoxYesNo | kBoxIconQuestion));
    next = 1;
    if (answerYes) {
      FUZZ_CHECK(platform.OpenedAddresses.size() == 1);
      if (shellFails) {
        FUZZ_CHECK(boxes.size() >= 2 && boxes[1].Caption == kProgramCaption &&
                   boxes[1].Style == kBoxIconWarning);
        next = 2;
      }
    } else {
      FUZZ_CHECK(platform.OpenedAddresses.empty());
    }
  }
  // The diary's one undated note comes last.
  FUZZ_CHECK(boxes.size() == next + (diaryThere ? 1 : 0));
  if (diaryThere) {
    // On a clock day of 255, which no real clock gives, a line without a date
    // reads as one for that day, with an empty typed date as its caption.
    const std::string& caption = boxes[next].Caption;
    FUZZ_CHECK(caption == kUndated || (caption.empty() && clock.Day == 255));
    FUZZ_CHECK(boxes[next].Text == kNote && boxes[next].Style == kBoxOk);
  }
  return 0;
}
