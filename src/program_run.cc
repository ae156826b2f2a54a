#include "program_run.h"

#include "edition_handoff.h"
#include "fatal_failure.h"
#include "reminder_diary.h"
#include "update_prompt.h"
#include "watchwords/day_texts_display.h"

void ReadClock(RunState& state, Platform& platform) { state.Date = platform.ReadLocalTime(); }

namespace {

RunEnd Run(Platform& platform, const ArgumentList& arguments) {
  RunState state;
  ReadArguments(arguments, state);
  // The boxes belong to the program manager unless the caller named a window.
  if (state.OwnerWindow == 0) state.OwnerWindow = platform.FindProgramManagerWindow();
  ReadClock(state, platform);
  if (!ApplyCommandLineDate(state, platform)) return RunEnd::DateNotRead;
  if (state.Date.Year == ContentYear) {
    ShowDayTexts(state, platform);
    ShowReminders(state, platform);
    return RunEnd::Shown;
  }
  if (LaunchOtherEdition(state, arguments, platform)) return RunEnd::Shown;
  OfferUpdate(state, platform);
  ShowReminders(state, platform);
  return RunEnd::Shown;
}

}  // namespace

RunEnd RunUntilItsEnd(Platform& platform) {
  RegisterFailurePlatform(&platform);
  platform.InstallExceptionFilter();
  ArgumentList arguments;
  {
    Text ownPath;
    bool whole = platform.ReadOwnPath(&ownPath);
    const char* raw = platform.RawCommandLine();
    SplitCommandLine(raw != nullptr ? raw : "", ownPath.view(), arguments, whole);
  }
  return Run(platform, arguments);
}

void RunProgram(Platform& platform) {
  RunUntilItsEnd(platform);
  platform.EndProcess(0);
  __builtin_trap();  // no platform returns from ending the process
}
