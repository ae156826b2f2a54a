// Fatal failures: a condition the run cannot go on from is reported once,
// in a box with no owner, and the process ends with the failure number.
#pragma once

#include <cstdint>

#include "platform.h"

constexpr uint32_t kFailureMemoryExhausted = 203;

// The failure number of an input or output error with the system's error
// code `code`.
uint32_t IoFailureNumber(uint32_t code);

// The failure number of a processor exception, or 0 for an exception that
// is left to the system's default handling.
uint32_t ExceptionFailureNumber(uint32_t exceptionCode);

// Gives the fatal-failure path the platform to report through. The run
// registers its platform before anything can fail.
void RegisterFailurePlatform(Platform* platform);

// Shows the failure report of `number` at `place` and ends the process with
// the number's low eight bits as its exit code. Allocates nothing, so it
// works when memory is exhausted.
[[noreturn]] void ReportFatalFailure(Platform& platform, uint32_t number,
                                     const FailurePlace& place);

// Locates the failing place through the registered platform, then reports
// it as above.
[[noreturn]] void FailFatally(uint32_t number);
