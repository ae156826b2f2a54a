#include "reminder_diary.h"

#include <cstdint>
#include <cstring>

#include "date_reader.h"
#include "fatal_failure.h"
#include "text.h"

const char* const DayNames[7] = {
    "Ned\xEC"
    "le",  // Neděle
    "Pond\xEC"
    "l\xED",  // Pondělí
    "\xDA"
    "ter\xFD",  // Úterý
    "St\xF8"
    "eda",  // Středa
    "\xC8"
    "tvrtek",  // Čtvrtek
    "P\xE1"
    "tek",  // Pátek
    "Sobota",
};

namespace {

const char* const kUndatedCaption =
    "[uzel na kapesn\xED"
    "ku]";  // [uzel na kapesníku]

constexpr char kEndOfData = 26;
// The file is read front to back through a buffer of this size.
constexpr uint32_t kBufferSize = 256;

// Reads the diary line by line. A line ends at LF, CR, or CR LF; a byte 26
// at the start of a line ends the data. Nothing is read ahead of the line
// asked for, so every box is closed before the next read.
class DiaryReader {
 public:
  DiaryReader(Platform& platform, FileId file) : platform_(platform), file_(file) {}

  // The next line without its line end, followed by a NUL; false at the end
  // of data. The line stays valid until the next call.
  bool ReadLine(std::string_view* line) {
    if (ended_) return false;
    if (!Fill()) return Finish();
    // The LF of a CR LF pair may stand at the front of a later buffer.
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (buffer_[position_] == '\n' && !Advance()) return Finish();
    }
    if (buffer_[position_] == kEndOfData) return Finish();
    size_t start = position_;
    size_t end = LineEnd(start);
    if (end < size_) {
      // The whole line is in the buffer: its line end, passed over anyway,
      // becomes its terminator, and nothing is copied.
      *line = TakeLine(start, end);
      return true;
    }
    // A line that goes on beyond the buffer is collected in pieces.
    collected_.Clear();
    for (;;) {
      collected_.Append(std::string_view(buffer_ + start, end - start));
      position_ = end;
      if (!Fill()) break;  // the last line needs no line end
      start = position_;
      end = LineEnd(start);
      if (end < size_) {
        collected_.Append(TakeLine(start, end));
        break;
      }
    }
    *line = collected_.view();
    return true;
  }

 private:
  // Where the line from `from` ends in the buffer, or size_ when it goes on
  // beyond it. Every byte of the diary passes here, so eight bytes at a time
  // are first tested for holding any byte below 14 at all (a CR, an LF, or
  // another control byte); only such a word is looked at byte by byte.
  size_t LineEnd(size_t from) const {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    for (;;) {
      while (from + 8 <= size_) {
        uint64_t word;
        std::memcpy(&word, buffer_ + from, 8);
        if (((word - kOnes * 14) & ~word & kHighBits) != 0) break;
        from += 8;
      }
      size_t stop = from + 8 < size_ ? from + 8 : size_;
      for (; from < stop; ++from) {
        if (buffer_[from] == '\n' || buffer_[from] == '\r') return from;
      }
      if (from >= size_) return size_;
    }
  }

  // The line from `start` up to its line end at `end`, which it passes over.
  std::string_view TakeLine(size_t start, size_t end) {
    afterCarriageReturn_ = buffer_[end] == '\r';
    buffer_[end] = '\0';
    position_ = end + 1;
    return std::string_view(buffer_ + start, end - start);
  }

  // Makes sure a byte is at hand; false at the physical end of the file.
  bool Fill() {
    if (position_ < size_) return true;
    if (atEnd_) return false;
    uint32_t got = 0;
    uint32_t error = platform_.ReadFromFile(file_, buffer_, kBufferSize, &got);
    if (error != 0) FailFatally(IoFailureNumber(error));
    position_ = 0;
    size_ = got < kBufferSize ? got : kBufferSize;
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
  Text collected_;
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

DiaryLine ReadDiaryLine(std::string_view line, const EffectiveDate& date) {
  DiaryLine read;
  while (!line.empty() && line[0] == ' ') line.remove_prefix(1);
  if (line.empty() || line[0] == ';') return read;
  const std::string_view typed = line;
  // A digit stands nowhere in the weekday codes, so a dated line needs no
  // weekday search; that is half of a usual diary.
  bool digit = line[0] >= '0' && line[0] <= '9';
  read.Weekday = digit ? kNone : ReadWeekday(line);
  // What is left of the line is a tail of it, so it is NUL-terminated too.
  if (read.Weekday != kNone) {
    read.Kind = DiaryLineKind::Weekday;
    read.Text = line;
    return read;
  }
  read.Date = ReadDate(line, date.Month, date.Year);
  read.Kind = read.Date.Day == kNone ? DiaryLineKind::Note : DiaryLineKind::Dated;
  read.Text = line;
  read.Written = Slice(typed, 0, typed.size() - line.size());
  return read;
}

void ShowReminderLine(const RunState& state, Platform& platform, std::string_view text) {
  const DiaryLine line = ReadDiaryLine(text, state.Date);
  const EffectiveDate& today = state.Date;
  switch (line.Kind) {
    case DiaryLineKind::Comment:
      return;
    case DiaryLineKind::Weekday:
      if (line.Weekday != today.Weekday) return;
      platform.ShowBox(state.OwnerWindow, line.Text.data(), DayNames[line.Weekday], kBoxOk);
      return;
    case DiaryLineKind::Dated: {
      if (line.Date.Day != today.Day || line.Date.Month != today.Month ||
          line.Date.Year != today.Year) {
        return;
      }
      // The date exactly as written is the caption.
      Text caption = line.Written;
      platform.ShowBox(state.OwnerWindow, line.Text.data(), caption.c_str(), kBoxOk);
      return;
    }
    case DiaryLineKind::Note:
      platform.ShowBox(state.OwnerWindow, line.Text.data(), kUndatedCaption, kBoxOk);
      return;
  }
}

void ShowReminders(const RunState& state, Platform& platform) {
  FileId file;
  if (!platform.OpenForReading(ReminderFile, &file)) return;
  OpenDiary open(platform, file);
  DiaryReader reader(platform, file);
  std::string_view line;
  while (reader.ReadLine(&line)) ShowReminderLine(state, platform, line);
}
