// A whole run over a DIAR.TXT of arbitrary bytes, on an arbitrary date and
// weekday. Whatever the file holds, the run ends with exit code 0 and closes
// the file, reads it once front to back, and shows for it exactly the boxes
// that its lines give one by one, split at their line ends independently of
// the program's buffered reader. Every reminder box belongs to the owner
// window, has one OK button and a caption of the three kinds.
//
// Input: Day and Month (1 byte each), Year (2 bytes) and the clock's
// weekday (1 byte), then the bytes of the file.
//
// A 4 KB input gives up to 4,096 boxes, so the platforms here do as little
// as they can per call: the boxes of the lines one by one are kept as one
// run of bytes in a buffer that lives from one input to the next, and each
// box of the whole run is compared with the next of them as it is shown.
// Nothing is allocated once the buffers have grown.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "expected_texts.h"
#include "fuzz_check.h"
#include "platform.h"
#include "program_run.h"
#include "reminder_diary.h"
#include "run_state.h"
#include "test_platform.h"
#include "text_encoding.h"

namespace {

constexpr WindowHandle kProgman = TestPlatform::kProgramManager;
constexpr FileId kDiary = 7;
// The note caption in the program's bytes, made once.
const std::string& UndatedCaption() {
  static const std::string* const caption = [] {
    auto* bytes = new std::string;
    FUZZ_CHECK(Utf8ToCp1250(expected::kNoteCaption, bytes, nullptr));
    return bytes;
  }();
  return *caption;
}

// The header of a box in a run of boxes: its owner, style and the lengths
// of its caption and text, which follow it.
struct BoxHeader {
  uint32_t Owner, Style, CaptionSize, TextSize;
};

bool IsTypedDate(std::string_view caption) {
  if (caption.empty() || caption[0] < '0' || caption[0] > '9') return false;
  for (char c : caption) {
    if ((c < '0' || c > '9') && c != ' ' && c != '.') return false;
  }
  return true;
}

// The platform of one input's run: the clock, one diary, and every other
// question answered as a system without editions or a browser would. Each
// reminder box must be the next of the boxes its lines give one by one.
class RunPlatform : public TestPlatform {
 public:
  EffectiveDate Clock;
  std::string_view Diary;
  std::string_view Expected;  // the boxes of the lines, as LinePlatform keeps them

  size_t BoxesBeforeDiary = 0;
  int Opens = 0;
  int Closes = 0;
  int Reads = 0;
  bool Misuse = false;  // a read or close of a file that is not open

  int ShowBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) override {
    FUZZ_CHECK(text != nullptr && caption != nullptr);
    if (Opens == 0) {
      ++BoxesBeforeDiary;
    } else {
      FUZZ_CHECK(Closes == 0);
      const BoxHeader box{owner, style, static_cast<uint32_t>(std::strlen(caption)),
                          static_cast<uint32_t>(std::strlen(text))};
      const size_t size = sizeof box + box.CaptionSize + box.TextSize;
      FUZZ_CHECK(Expected.size() >= size);
      FUZZ_CHECK(std::memcmp(Expected.data(), &box, sizeof box) == 0);
      FUZZ_CHECK(std::memcmp(Expected.data() + sizeof box, caption, box.CaptionSize) == 0);
      FUZZ_CHECK(std::memcmp(Expected.data() + sizeof box + box.CaptionSize, text, box.TextSize) ==
                 0);
      Expected.remove_prefix(size);
    }
    return UnansweredBox(style);
  }
  WindowHandle FindProgramManagerWindow() override { return kProgman; }
  EffectiveDate ReadLocalTime() override { return Clock; }
  bool OpenForReading(const char* name, FileId* file) override {
    if (std::strcmp(name, "DIAR.TXT") != 0) return false;
    ++Opens;
    position_ = 0;
    *file = kDiary;
    return true;
  }
  uint32_t ReadFromFile(FileId file, char* buffer, uint32_t size, uint32_t* bytesRead) override {
    if (file != kDiary || Opens != 1 || Closes != 0) Misuse = true;
    ++Reads;
    ReadFromMemory(Diary, &position_, buffer, size, bytesRead);
    return 0;
  }
  void CloseFile(FileId file) override {
    if (file != kDiary) Misuse = true;
    ++Closes;
  }

 private:
  size_t position_ = 0;
};

// Shows the lines one by one: checks each box they give and keeps it, after
// its header, in one run of bytes.
class LinePlatform : public RunPlatform {
 public:
  std::string* Boxes = nullptr;

  int ShowBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) override {
    const std::string_view captionText = caption;
    FUZZ_CHECK(owner == kProgman);
    FUZZ_CHECK(style == kBoxOk);
    bool weekday = false;
    for (uint16_t w = 0; w < 7; ++w) {
      if (captionText == std::string_view(DayNames[w])) {
        FUZZ_CHECK(w == Clock.Weekday);
        weekday = true;
      }
    }
    // A run whose day is 255, which no clock gives, takes a line without a
    // date for one of that day: its typed date is then empty.
    const bool noDateOnDay255 = captionText.empty() && Clock.Day == 255;
    FUZZ_CHECK(weekday || captionText == UndatedCaption() || IsTypedDate(captionText) ||
               noDateOnDay255);

    const BoxHeader box{owner, style, static_cast<uint32_t>(captionText.size()),
                        static_cast<uint32_t>(std::strlen(text))};
    Boxes->append(reinterpret_cast<const char*>(&box), sizeof box);
    Boxes->append(captionText);
    Boxes->append(text, box.TextSize);
    return 1;
  }
};

// Where the first CR or LF from `from` stands, or the text's size. A plain
// loop: find_first_of would ask memchr once a byte.
size_t LineBreak(std::string_view text, size_t from) {
  while (from < text.size() && text[from] != '\r' && text[from] != '\n') ++from;
  return from;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  EffectiveDate clock;
  clock.Day = input.Byte();
  clock.Month = input.Byte();
  clock.Year = input.Word();
  clock.Weekday = input.Byte();
  const std::string_view file = input.Rest();

  // Kept from one input to the next, so that they stop allocating.
  static std::string* const expected = new std::string;
  static std::string* const line = new std::string;
  expected->clear();

  // The file's lines as a person reads them: a line ends at LF, CR or
  // CR LF, the last one needs no end, and a byte 26 at the start of a line
  // ends the data. Every box they give is the reminder kind's.
  RunState state;
  state.Date.Day = clock.Day;
  state.Date.Month = clock.Month;
  state.Date.Year = clock.Year;
  state.Date.Weekday = clock.Weekday;
  state.OwnerWindow = kProgman;
  LinePlatform oneByOne;
  oneByOne.Clock = clock;
  oneByOne.Boxes = expected;
  size_t start = 0;
  while (start < file.size() && file[start] != 26) {
    const size_t end = LineBreak(file, start);
    // A line as the reader gives it, followed by a NUL.
    line->assign(file.substr(start, end - start));
    ShowReminderLine(state, oneByOne, *line);
    start = end + 1;
    if (end < file.size() && file[end] == '\r' && start < file.size() && file[start] == '\n') {
      ++start;
    }
  }

  // The whole run shows just those boxes after the day's texts or the
  // question.
  RunPlatform platform;
  platform.Clock = clock;
  platform.Diary = file;
  platform.Expected = *expected;
  uint32_t exitCode = 1;
  try {
    RunProgram(platform);
  } catch (const ProcessEnded& ended) {
    exitCode = ended.ExitCode;
  }
  FUZZ_CHECK(exitCode == 0);
  FUZZ_CHECK(platform.Opens == 1 && platform.Closes == 1 && !platform.Misuse);
  FUZZ_CHECK(platform.Reads <= static_cast<int>(file.size() / 256) + 2);
  FUZZ_CHECK(platform.BoxesBeforeDiary <= 2);
  FUZZ_CHECK(platform.Expected.empty());
  return 0;
}
