// Where a failure happened, for the failure report: the chain of calling
// routines, walked along the frame pointers, and the filter that turns a
// processor exception into the report.
#pragma once

#include <cstdint>

#include "platform.h"

// Fills in the chain of calling routines above `frame`, the frame pointer
// of the innermost routine, into `place`.
void WalkFrames(uintptr_t frame, FailurePlace* place);

// From now on a processor exception is reported through `reporter` as the
// fatal failure of its number.
void InstallFailureFilter(Platform* reporter);
