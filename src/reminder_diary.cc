#include "reminder_diary.h"

#include <cstdint>

#include "date_reader.h"
#include "fatal_failure.h"
#include "text.h"

const char* const kDayNames[7] = {
    "Ned\xEC" "le",        // Neděle
    "Pond\xEC" "l\xED",    // Pondělí
    "\xDA" "ter\xFD",      // Úterý
    "St\xF8" "eda",        // Středa
    "\xC8" "tvrtek",       // Čtvrtek
    "P\xE1" "tek",         // Pátek
    "Sobota",
};

namespace {

const char* const kUndatedCaption = "[uzel na kapesn\xED" "ku]";  // [uzel na kapesníku]

constexpr char kEndOfData = 26;
// The file is read front to back through a buffer of this size.
constexpr uint32_t kBufferSize = 256;

// Reads the diary line by line. A line ends at LF, CR, or CR LF; a byte 26
// at the start of a line ends the data. Nothing is read ahead of the line
// asked for, so every box is closed before the next read.
class DiaryReader {
 public:
  DiaryReader(Platform& platform, FileId file) : platform_(platform), file_(file) {}

  // The next line without its line end; false at the end of data.
  bool ReadLine(Text& line) {
    line.Clear();
    if (ended_) return false;
    if (!Fill()) return Finish();
    // The LF of a CR LF pair may stand at the front of a later buffer.
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (buffer_[position_] == '\n' && !Advance()) return Finish();
    }
    if (buffer_[position_] == kEndOfData) return Finish();
    for (;;) {
      size_t start = position_;
      while (position_ < size_ && buffer_[position_] != '\n' && buffer_[position_] != '\r') {
        ++position_;
      }
      line.Append(std::string_view(buffer_ + start, position_ - start));
      if (position_ < size_) {
        afterCarriageReturn_ = buffer_[position_] == '\r';
        ++position_;
        return true;
      }
      if (!Fill()) return true;  // the last line needs no line end
    }
  }

 private:
  // Makes sure a byte is at hand; false at the physical end of the file.
  bool Fill() {
    if (position_ < size_) return true;
    if (atEnd_) return false;
    uint32_t got = 0;
    uint32_t error = platform_.ReadFromFile(file_, buffer_, kBufferSize, &got);
    if (error != 0) FailFatally(IoFailureNumber(error));
    position_ = 0;
    size_ = got;
    if (got == 0) atEnd_ = true;
    return got != 0;
  }

  bool Advance() {
    ++position_;
    return Fill();
  }

  bool Finish() {
    ended_ = true;
    return false;
  }

  Platform& platform_;
  FileId file_;
  char buffer_[kBufferSize];
  size_t position_ = 0;
  size_t size_ = 0;
  bool atEnd_ = false;
  bool ended_ = false;
  bool afterCarriageReturn_ = false;
};

// Closes the diary however the reading ends.
class OpenDiary {
 public:
  OpenDiary(Platform& platform, FileId file) : platform_(platform), file_(file) {}
  ~OpenDiary() { platform_.CloseFile(file_); }
  OpenDiary(const OpenDiary&) = delete;
  OpenDiary& operator=(const OpenDiary&) = delete;

 private:
  Platform& platform_;
  FileId file_;
};

}  // namespace

void ShowReminderLine(const RunState& state, Platform& platform, std::string_view line) {
  while (!line.empty() && line[0] == ' ') line.remove_prefix(1);
  if (line.empty() || line[0] == ';') return;
  const std::string_view typed = line;
  uint16_t weekday = ReadWeekday(line);
  Text caption;
  if (weekday != kNone) {
    if (weekday != state.Date.Weekday) return;
    caption = kDayNames[weekday];
  } else {
    DateRead date = ReadDate(line, state.Date.Month, state.Date.Year);
    if (date.Day == state.Date.Day && date.Month == state.Date.Month &&
        date.Year == state.Date.Year) {
      // The date exactly as typed, with the separators the reader took.
      caption = typed.substr(0, typed.size() - line.size());
    } else if (date.Day == kNone) {
      caption = kUndatedCaption;
    } else {
      return;
    }
  }
  // What is left is a tail of the line, so it is NUL-terminated as well.
  platform.ShowBox(state.OwnerWindow, line.data(), caption.c_str(), kBoxOk);
}

void ShowReminders(const RunState& state, Platform& platform) {
  FileId file;
  if (!platform.OpenForReading(kReminderFile, &file)) return;
  OpenDiary open(platform, file);
  DiaryReader reader(platform, file);
  Text line;
  while (reader.ReadLine(line)) ShowReminderLine(state, platform, line.view());
}
