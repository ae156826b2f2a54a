// The run: one straight pass from the command line to the exit code.
#pragma once

#include "command_line.h"
#include "platform.h"
#include "run_state.h"

// Copies the local clock into all four fields of the run's date.
void ReadClock(RunState& state, Platform& platform);

// How a run that was not ended by a fatal failure went.
enum class RunEnd {
  Shown,        // the run went its whole way
  DateNotRead,  // the command line's date could not be read: the warning alone
};

// Runs the program through `platform` up to its end and says how it went;
// the caller ends the process. A fatal failure ends it at once instead.
RunEnd RunUntilItsEnd(Platform& platform);

// Runs the program and ends the process: exit code 0, or the failure
// number after a fatal failure.
[[noreturn]] void RunProgram(Platform& platform);
