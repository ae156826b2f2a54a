// The robot's side of the desktop: its own windows, finding the boxes a
// run shows, reading each as a person sees it, and pressing its buttons.
#ifndef KORVANA_TESTS_WINE_WINDOW_AUTOMATION_H_
#define KORVANA_TESTS_WINE_WINDOW_AUTOMATION_H_

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "robot_basics.h"

namespace robot {

// A window of the robot's own, never shown.
HWND MakeWindow(const wchar_t* className);
// Lets the robot's windows answer: a box disables and enables its owner by
// messages that wait for the owner's thread.
void PumpFor(DWORD milliseconds);

struct SeenBox {
  HWND Window = nullptr;
  Bytes Caption;
  Bytes Text;
  bool ExactCharacters = true;
  std::string Owner;
  std::string Icon;
  std::string Buttons;
  std::vector<std::pair<int, HWND>> ButtonWindows;
  std::string Action;
};

// A visible box of one of the processes that is not among those known.
HWND NewBoxOf(const std::vector<DWORD>& processIds, const std::vector<HWND>& known);
SeenBox ReadBox(HWND box, HWND robotWindow, HWND progmanWindow);
// Closes a box the case did not expect, or whose button is missing.
void Dismiss(const SeenBox& seen);
// Waits for the box to close; false when it stays.
bool WaitGone(HWND box);

}  // namespace robot

#endif  // KORVANA_TESTS_WINE_WINDOW_AUTOMATION_H_
