// The reminder diary DIAR.TXT: which of its lines are due, and their boxes.
#pragma once

#include <cstdint>
#include <string_view>

#include "date_reader.h"
#include "platform.h"
#include "run_state.h"

inline constexpr const char* ReminderFile = "DIAR.TXT";

// The Czech weekday names, Sunday first, in Windows-1250.
extern const char* const DayNames[7];

// The kinds of diary line, told apart by their front, after any blanks.
enum class DiaryLineKind {
  Comment,  // empty, or ";" first: never shown
  Weekday,  // a weekday code ("PO text"): shown on that weekday
  Dated,    // a date ("24 text", "24.12. text", "24.12.2005 text"): shown on that date
  Note,     // anything else: shown every day
};

// A diary line read for its kind: what decides when it is shown, and the
// text its box shows (a tail of the line, so NUL-terminated as the line is).
struct DiaryLine {
  DiaryLineKind Kind = DiaryLineKind::Comment;
  std::string_view Text;
  uint16_t Weekday = kNone;  // Weekday: 0 = Sunday ... 6 = Saturday
  DateRead Date;             // Dated: the date, month and year completed from the run's
  std::string_view Written;  // Dated: the date as written, with the separators read
};

// The kind of `line` and what it shows, the date of a dated line completed
// from `date`'s month and year.
DiaryLine ReadDiaryLine(std::string_view line, const EffectiveDate& date);

// Shows, in file order, each reminder of DIAR.TXT (in the current folder)
// that is due on the run's date. A file that cannot be opened shows
// nothing; a read that fails once it is open is a fatal failure.
void ShowReminders(const RunState& state, Platform& platform);

// Shows the box of one diary line, if the line is due on the run's date.
// The line must be followed by a NUL, as a Text's bytes are.
void ShowReminderLine(const RunState& state, Platform& platform, std::string_view line);
