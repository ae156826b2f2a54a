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
bool IsKnownShim(const std::string& name);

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
