// Faults the system could give the program, made where Wine gives none:
// the robot starts the program as its debugger, stops it at its entry
// point, once the loader has bound its imports, and then
//   - replaces an imported system function by a stub that fails the way
//     Windows can (a shim), and
//   - watches for a call of a system function that the program must make
//     before anything else, and the argument it passes.
// Then the robot lets go of the program, which runs on undebugged.
#ifndef KORVANA_TESTS_WINE_STARTUP_SHIMS_H_
#define KORVANA_TESTS_WINE_STARTUP_SHIMS_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace robot {

// The shims a case may ask for, by name:
//   box-owner-fails   MessageBoxW with an owner fails with
//                     ERROR_INVALID_WINDOW_HANDLE, as Windows does for an
//                     owner that is no window; without one it shows the box
//   own-path-garbage  GetModuleFileNameA fills its buffer's unused rest with
//                     backslashes, as a stack buffer may hold anything
//   clock YYYY-MM-DD  GetLocalTime gives that day, its weekday and 8:00,
//                     whatever Wine's clock says
//   read-fails ERROR  ReadFile reads nothing and fails with the last error
//                     ERROR (0 too, which no read should be taken for)
bool IsKnownShim(const std::string& name);

// The day a clock shim sets.
struct ShimClock {
  WORD Year = 0, Month = 0, Day = 0;
  WORD Weekday = 0;  // 0 = Sunday
};
// Reads "clock YYYY-MM-DD"; false for any other shim.
bool ReadClockShim(const std::string& shim, ShimClock* clock);
// Reads "read-fails ERROR"; false for any other shim.
bool ReadReadFailsShim(const std::string& shim, uint32_t* error);

struct StartupWatch {
  std::string Function;  // a kernel32 function, or empty for none
  bool Called = false;
  uint32_t Argument = 0;  // its first argument, when called
};

// Starts COMMAND_LINE in FOLDER (as CreateProcessA), applies SHIMS and
// watches for WATCH's function. Fails the case when the program cannot be
// prepared; a call that did not come is left for the caller to report.
PROCESS_INFORMATION StartWithShims(const std::string& commandLine, const std::string& folder,
                                   const std::vector<std::string>& shims, StartupWatch* watch);

}  // namespace robot

#endif  // KORVANA_TESTS_WINE_STARTUP_SHIMS_H_
