// The run: one straight pass from the command line to the exit code.
#pragma once

#include "command_line.h"
#include "platform.h"
#include "run_state.h"

// Copies the local clock into all four fields of the run's date.
void ReadClock(RunState& state, Platform& platform);

// Runs the program through `platform` and ends the process: exit code 0,
// or the failure number after a fatal failure.
[[noreturn]] void RunProgram(Platform& platform);
