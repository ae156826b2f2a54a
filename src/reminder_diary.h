// The reminder diary DIAR.TXT: which of its lines are due, and their boxes.
#pragma once

#include <string_view>

#include "platform.h"
#include "run_state.h"

inline constexpr const char* ReminderFile = "DIAR.TXT";

// The Czech weekday names, Sunday first, in Windows-1250.
extern const char* const DayNames[7];

// Shows, in file order, each reminder of DIAR.TXT (in the current folder)
// that is due on the run's date. A file that cannot be opened shows
// nothing; a read that fails once it is open is a fatal failure.
void ShowReminders(const RunState& state, Platform& platform);

// Shows the box of one diary line, if the line is due on the run's date.
// The line must be followed by a NUL, as a Text's bytes are.
void ShowReminderLine(const RunState& state, Platform& platform, std::string_view line);
