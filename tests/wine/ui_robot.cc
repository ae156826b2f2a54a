// The UI robot of the Windows suite: runs KX5.EXE in a prepared folder as a
// case file says, finds every message box the program shows, and those of
// the editions it hands the run to, reads each the way a person sees it
// (caption, text, owner, icon, buttons), presses the button the case asks
// for, and compares all of it, and the exit codes, with the case's
// expectations.
//
//   ui_robot CASE FOLDER PROGRAM STAND_IN WATCHWORDS HOME_ADDRESS
//            [SECOND SECOND_WATCHWORDS]
//
// CASE is a case file (see cases/README.txt), FOLDER the folder the program
// runs in (made empty by the runner), PROGRAM the KX5.EXE under test,
// STAND_IN the stand-in for another year's edition, WATCHWORDS the
// watchwords.dat the program was built from, HOME_ADDRESS the address of
// the program's web page, SECOND another real edition built from the same
// source and SECOND_WATCHWORDS its texts. Prints a transcript; exit code 0
// when everything matched, 1 when something did not, 2 when the case could
// not be run.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "case_file.h"
#include "fault_injection.h"
#include "robot_basics.h"
#include "run_processes.h"
#include "startup_shims.h"
#include "text_pattern.h"
#include "transcript.h"
#include "window_automation.h"

namespace robot {
namespace {

constexpr DWORD kBoxTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 30000;

void WriteBytes(const std::string& path, const Bytes& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) Fail("cannot write " + path);
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folder the case's programs are in: the case's folder, or for a case
// that asks for a long program path, folders inside it whose depth makes
// the started program's path exactly that long.
std::string ProgramFolder(const std::string& caseFolder, const Case& test) {
  if (test.LongPath == 0) return caseFolder;
  if (test.InPlace) Fail("long-path with in-place");
  std::string folder = caseFolder;
  size_t fixed = folder.size() + 1 + test.Start.size();
  if (fixed + 2 > test.LongPath) Fail("the case's folder is too long for long-path");
  // Each folder added costs its name and a backslash; names of up to 200.
  for (size_t remaining = test.LongPath - fixed; remaining > 0;) {
    size_t name = remaining <= 201 ? remaining - 1 : 100;
    folder += "\\" + std::string(name, 'p');
    remaining -= name + 1;
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
      Fail("cannot make " + folder + ": error " + std::to_string(GetLastError()));
    }
  }
  return folder;
}

int RunCase(int argc, char** argv) {
  if (argc != 7 && argc != 9) {
    std::fprintf(stderr,
                 "usage: ui_robot CASE FOLDER PROGRAM STAND_IN WATCHWORDS HOME_ADDRESS"
                 " [SECOND SECOND_WATCHWORDS]\n");
    return 2;
  }
  const std::string casePath = argv[1], program = argv[3], standIn = argv[4];
  RawCase raw = ParseCase(casePath);
  const std::string folder = ProgramFolder(argv[2], raw.Plain);

  Context context;
  context.Folder = folder;
  context.HomeAddress = argv[6];
  context.Watchwords = ReadWatchwords(argv[5]);
  const std::string second = argc == 9 ? argv[7] : "";
  if (argc == 9) context.SecondWatchwords = ReadWatchwords(argv[8]);
  SYSTEMTIME before;
  GetLocalTime(&before);
  context.TodayWeekday = before.wDayOfWeek;
  // Under a clock the case sets, today is the clock's day.
  for (const std::string& shim : raw.Plain.Shims) {
    ShimClock clock;
    if (ReadClockShim(shim, &clock)) context.TodayWeekday = clock.Weekday;
  }

  HWND robotWindow = MakeWindow(L"KxRobotOwner");
  context.OwnerWindow = std::to_string(reinterpret_cast<uintptr_t>(robotWindow));
  HWND progmanWindow = nullptr;
  if (raw.Plain.Desktop == "progman") {
    if (FindWindowA("Progman", nullptr) != nullptr) Fail("a Progman window exists already");
    progmanWindow = MakeWindow(L"Progman");
  } else if (FindWindowA("Progman", nullptr) != nullptr) {
    Fail("the case wants no Progman window, but the desktop has one");
  }
  Case test = ExpandCase(raw, context);

  for (const FileToWrite& file : test.Files) WriteBytes(folder + "\\" + file.Name, file.Content);
  for (const CopyToMake& copy : test.Copies) {
    if (copy.From == "second" && second.empty()) Fail("the case needs a second edition");
    const std::string& from = copy.From == "program"  ? program
                              : copy.From == "second" ? second
                                                      : standIn;
    if (!CopyFileA(from.c_str(), (folder + "\\" + copy.Name).c_str(), FALSE)) {
      Fail("cannot copy " + from);
    }
  }
  std::string started = program;
  if (test.InPlace) {
    // As an installed program is started: where it is, in another folder.
    if (!test.Copies.empty() || test.Start != kOwnCopy) Fail("in-place with copy or start lines");
  } else {
    std::string ownCopy = folder + "\\" + kOwnCopy;
    if (!CopyFileA(program.c_str(), ownCopy.c_str(), FALSE)) Fail("cannot copy " + program);
    started = folder + "\\" + test.Start;
    if (!FileExists(started))
      Fail("the case starts " + test.Start + ", which is not in the folder");
  }
  CodeRange code = CodeOf(program);

  Bytes commandLine = "\"" + started + "\"";
  Bytes arguments = ExpandFixed(test.Arguments, context);
  if (!arguments.empty()) commandLine += " " + arguments;

  Transcript out;
  out.Line("run " + Shown(commandLine));
  PROCESS_INFORMATION process = {};
  if (test.Shims.empty() && test.Call.empty()) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
      Fail("cannot start " + started + ": error " + std::to_string(GetLastError()));
    }
  } else {
    for (const std::string& shim : test.Shims) out.Line("shim " + shim);
    StartupWatch watch;
    watch.Function = test.Call;
    process = StartWithShims(commandLine, folder, test.Shims, &watch);
    if (!test.Call.empty()) {
      char argument[16];
      std::snprintf(argument, sizeof argument, "0x%08lX",
                    static_cast<unsigned long>(test.CallArgument));
      std::string expected = test.Call + " " + argument;
      if (!watch.Called) {
        out.Problem("the program did not call " + test.Call + " at its start");
      } else {
        std::snprintf(argument, sizeof argument, "0x%08lX",
                      static_cast<unsigned long>(watch.Argument));
        std::string seen = test.Call + " " + argument;
        out.Line("call " + seen);
        if (seen != expected) out.Mismatch("call", expected, seen);
      }
    }
  }
  CloseHandle(process.hThread);
  RunProcesses run(process, test.Start, ProgramsOf(test, started));

  std::vector<HWND> known;
  bool ended = false;
  for (size_t index = 0; index < test.Boxes.size() && !ended; ++index) {
    const ExpectedBox& expected = test.Boxes[index];
    out.Line("box " + std::to_string(index + 1) + " (case line " + std::to_string(expected.Line) +
             ")");
    HWND box = nullptr;
    DWORD start = GetTickCount();
    while (box == nullptr && GetTickCount() - start < kBoxTimeoutMs && !run.TooMany()) {
      run.Refresh();
      box = NewBoxOf(run.Ids(), known);
      if (box != nullptr) break;
      if (run.AllEnded()) {
        ended = true;
        break;
      }
      PumpFor(20);
    }
    if (box == nullptr) {
      out.Problem(ended           ? "the program ended instead of showing this box"
                  : run.TooMany() ? "the run started too many processes before this box"
                                  : "no box appeared within the time allowed");
      break;
    }
    known.push_back(box);
    PumpFor(100);
    SeenBox seen = ReadBox(box, robotWindow, progmanWindow);
    if (!expected.Fault.empty()) {
      seen.Action = "fault    " + expected.Fault;
      bool made = expected.Fault == "bad-address" ? StartThreadAtBadAddress(process.hProcess)
                                                  : StartOverflowingThread(process.hProcess);
      CompareBox(expected, seen, code, out);
      if (!made) out.Problem("could not start the faulting thread");
      continue;  // the box stays: the failure report comes next
    }
    auto button = std::find_if(seen.ButtonWindows.begin(), seen.ButtonWindows.end(),
                               [&](const auto& b) { return b.first == expected.Press; });
    seen.Action = "press    " + std::to_string(expected.Press);
    CompareBox(expected, seen, code, out);
    if (button == seen.ButtonWindows.end()) {
      out.Problem("the box has no button " + std::to_string(expected.Press));
      Dismiss(seen);
    } else {
      // Posted: the click is the box's to handle, the robot only watches.
      PostMessageW(button->second, BM_CLICK, 0, 0);
    }
    if (!WaitGone(box)) out.Problem("the box did not close");
  }

  // Whatever else shows is unexpected; the run, and every edition it handed
  // over to, must end by itself.
  DWORD start = GetTickCount();
  while (!run.AllEnded()) {
    if (run.TooMany()) {
      out.Problem("the run started more than " + std::to_string(kRunProcessLimit) +
                  " processes (a chain of editions handing the run on without end?); it is "
                  "stopped");
      run.StopAll();
      break;
    }
    if (GetTickCount() - start > kExitTimeoutMs) {
      out.Problem("the program did not end; it is stopped");
      run.StopAll();
      break;
    }
    HWND extra = NewBoxOf(run.Ids(), known);
    if (extra != nullptr) {
      known.push_back(extra);
      PumpFor(100);
      SeenBox seen = ReadBox(extra, robotWindow, progmanWindow);
      out.Problem("a box the case does not expect:");
      out.Line("  caption  " + Shown(seen.Caption));
      out.Line("  text     " + Shown(seen.Text));
      Dismiss(seen);
      WaitGone(extra);
    }
    PumpFor(20);
  }
  DWORD exitCode = ExitCodeOf(run.First());
  out.Line("exit " + std::to_string(exitCode));
  if (exitCode != test.ExitCode) {
    out.Mismatch("exit code", std::to_string(test.ExitCode), std::to_string(exitCode));
  }
  // The editions the run handed over to, in the order they were started.
  std::vector<HandOff> seenHandOffs;
  for (size_t i = 1; i < run.Members().size(); ++i) {
    const RunProcesses::Member& member = run.Members()[i];
    if (lstrcmpiA(member.Name.c_str(), kOwnCopy) != 0 &&
        std::none_of(test.Copies.begin(), test.Copies.end(), [&](const CopyToMake& copy) {
          return copy.From != "stand-in" && lstrcmpiA(copy.Name.c_str(), member.Name.c_str()) == 0;
        })) {
      continue;  // the stand-in is checked through what it writes down
    }
    seenHandOffs.push_back({member.Name, ExitCodeOf(member.Handle)});
    out.Line("handoff " + member.Name + " exit " + std::to_string(seenHandOffs.back().ExitCode));
  }
  auto listed = [](const std::vector<HandOff>& handOffs) {
    std::string text;
    for (const HandOff& h : handOffs) text += h.Name + " exit " + std::to_string(h.ExitCode) + "; ";
    return text.empty() ? std::string("none") : text;
  };
  bool sameHandOffs = seenHandOffs.size() == test.HandOffs.size() &&
                      std::equal(seenHandOffs.begin(), seenHandOffs.end(), test.HandOffs.begin(),
                                 [](const HandOff& a, const HandOff& b) {
                                   return lstrcmpiA(a.Name.c_str(), b.Name.c_str()) == 0 &&
                                          a.ExitCode == b.ExitCode;
                                 });
  if (!sameHandOffs) out.Mismatch("hand-offs", listed(test.HandOffs), listed(seenHandOffs));

  // A started edition writes down how it was started.
  if (test.HasStarted) {
    std::string record = folder + "\\COMMAND_LINE.TXT";
    if (test.Started == "none") {
      PumpFor(1000);
      if (FileExists(record))
        out.Problem("an edition was started: " + Shown(ReadWholeFile(record)));
    } else {
      for (int i = 0; i < 500 && !FileExists(record + ".done"); ++i) PumpFor(20);
      if (!FileExists(record + ".done")) {
        out.Problem("no edition was started");
      } else {
        Bytes line = ReadWholeFile(record);
        Bytes expectedLine = ExpandFixed(test.Started, context);
        out.Line("started " + Shown(line));
        if (line != expectedLine) out.Mismatch("command line", Shown(expectedLine), Shown(line));
        if (!test.StartedIn.empty()) {
          Bytes in = ReadWholeFile(folder + "\\CURRENT_FOLDER.TXT");
          Bytes expectedIn = ExpandFixed(test.StartedIn, context);
          out.Line("started-in " + Shown(in));
          if (in != expectedIn) out.Mismatch("current folder", Shown(expectedIn), Shown(in));
        }
      }
    }
  }
  std::vector<std::string> copies = EndCopies(test, started);
  for (const std::string& name : copies) out.Problem(name + " was running; it is stopped");

  SYSTEMTIME after;
  GetLocalTime(&after);
  if (after.wDayOfWeek != before.wDayOfWeek) {
    out.Problem("the day changed during the run, so the weekday lines are undecided: run again");
  }
  out.Line(out.ok() ? "all as expected" : "MISMATCH");
  out.Print();
  return out.ok() ? 0 : 1;
}

}  // namespace
}  // namespace robot

int main(int argc, char** argv) {
  try {
    return robot::RunCase(argc, argv);
  } catch (const std::exception& problem) {
    std::fprintf(stderr, "ui_robot: %s\n", problem.what());
    return 2;
  }
}
