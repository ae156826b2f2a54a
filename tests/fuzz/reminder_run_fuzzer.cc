// A whole run over a DIAR.TXT of arbitrary bytes, on an arbitrary date and
// weekday. Whatever the file holds, the run ends with exit code 0 and closes
// the file, reads it once front to back, and shows for it exactly the boxes
// that its lines give one by one, split at their line ends independently of
// the program's buffered reader. Every reminder box belongs to the owner
// window, has one OK button and a caption of the three kinds.
//
// Input: Day and Month (1 byte each), Year (2 bytes) and the clock's
// weekday (1 byte), then the bytes of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"
#include "fuzz_check.h"
#include "reminder_diary.h"
#include "run_state.h"

namespace {

constexpr WindowHandle kProgman = 0x10010;

// The file's lines as a person reads them: a line ends at LF, CR or CR LF,
// the last one needs no end, and a byte 26 at the start of a line ends the
// data.
std::vector<std::string_view> LinesOf(std::string_view file) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < file.size() && file[start] != 26) {
    size_t end = file.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(file.substr(start));
      break;
    }
    lines.push_back(file.substr(start, end - start));
    start = end + 1;
    if (file[end] == '\r' && start < file.size() && file[start] == '\n') ++start;
  }
  return lines;
}

bool IsTypedDate(const std::string& caption) {
  if (caption.empty() || caption[0] < '0' || caption[0] > '9') return false;
  for (char c : caption) {
    if ((c < '0' || c > '9') && c != ' ' && c != '.') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  LocalTime clock;
  clock.Day = input.Byte();
  clock.Month = input.Byte();
  clock.Year = input.Word();
  clock.DayOfWeek = input.Byte();
  std::string_view file = input.Rest();

  FakePlatform platform;
  platform.CommandLine = "KX5.EXE";
  platform.Clock = clock;
  platform.ProgramManager = kProgman;
  platform.Files["DIAR.TXT"].Content = std::string(file);
  FUZZ_CHECK(platform.Run() == 0);
  FUZZ_CHECK(platform.OpenFiles == 0);
  FUZZ_CHECK(platform.ReadCalls <= static_cast<int>(file.size() / 256) + 2);

  // The boxes shown before the file was opened are the day's texts or the
  // update question; the rest are the reminders.
  size_t before = 0;
  bool opened = false, closed = false;
  for (const std::string& event : platform.Events) {
    if (event == "open DIAR.TXT") opened = true;
    if (event == "close") closed = opened;
    if (!opened && event.rfind("box ", 0) == 0) ++before;
  }
  FUZZ_CHECK(opened && closed);
  FUZZ_CHECK(before <= platform.Boxes.size());
  std::vector<Box> reminders(platform.Boxes.begin() + static_cast<long>(before),
                             platform.Boxes.end());

  RunState state;
  state.Date.Day = clock.Day;
  state.Date.Month = clock.Month;
  state.Date.Year = clock.Year;
  state.Date.Weekday = clock.DayOfWeek;
  state.OwnerWindow = kProgman;
  FakePlatform oneByOne;
  for (std::string_view line : LinesOf(file)) {
    Text copy = line;  // a line as the reader gives it, followed by a NUL
    ShowReminderLine(state, oneByOne, copy.view());
  }
  FUZZ_CHECK(reminders == oneByOne.Boxes);

  for (const Box& box : reminders) {
    FUZZ_CHECK(box.Owner == kProgman);
    FUZZ_CHECK(box.Style == kBoxOk);
    FUZZ_CHECK(box.Text.find_first_of("\r\n") == std::string::npos);
    bool weekday = false;
    for (uint16_t w = 0; w < 7; ++w) {
      if (box.Caption == DayNames[w]) {
        FUZZ_CHECK(w == clock.DayOfWeek);
        weekday = true;
      }
    }
    // A run whose day is 255, which no clock gives, takes a line without a
    // date for one of that day: its typed date is then empty.
    bool noDateOnDay255 = box.Caption.empty() && clock.Day == 255;
    FUZZ_CHECK(weekday ||
               box.Caption ==
                   "[uzel na kapesn\xED"
                   "ku]" ||
               IsTypedDate(box.Caption) || noDateOnDay255);
  }
  return 0;
}
