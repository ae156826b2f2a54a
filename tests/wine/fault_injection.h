// Faults made inside the program under test from outside it, for the cases
// that watch what the program does when they happen.
#ifndef KORVANA_TESTS_WINE_FAULT_INJECTION_H_
#define KORVANA_TESTS_WINE_FAULT_INJECTION_H_

#include <windows.h>

namespace robot {

// A thread that starts at an address where nothing is mapped.
bool StartThreadAtBadAddress(HANDLE process);
// A thread that calls itself until its stack is used up.
bool StartOverflowingThread(HANDLE process);

}  // namespace robot

#endif  // KORVANA_TESTS_WINE_FAULT_INJECTION_H_
