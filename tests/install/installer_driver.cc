// Goes through an installer's pages as a user would, and says what it was
// offered, one "name=value" line at a time, in UTF-8:
//
//   installer_driver INSTALLER [ACTION...]
//
//   startup=on|off   on the components page, leaves "Spouštět při
//                    přihlášení" ticked or not; the page's offer is printed
//                    first (startup-offered=on|off)
//   running=PROGRAM  starts PROGRAM for 1.1.2005 (the installed edition of
//                    2005, which shows that day's box and waits) before the
//                    installer, so that its file is in use; it is ended
//                    before a Retry and at the end
//   box=retry|cancel|ok
//                    how to answer the next message box (one action a
//                    box, in order); each box is printed (box=CAPTION|TEXT)
//   silent           runs the installer silently (/S): it has no pages
//   argument=TEXT    TEXT goes on the installer's command line, last, as
//                    it stands (an uninstaller's _?=FOLDER)
//   finish=run|diary|none
//                    which of the finish page's offers to leave ticked; the
//                    offers are printed (finish-run=TEXT|on, finish-diary=…),
//                    and what the installer started after it ended
//                    (started=NAME), which is then ended
//
// Every page gets its Next (Další, Instalovat, Dokončit) once. The last
// line is exit=CODE, the installer's exit code. Exit code 0 when the run
// went through as asked, 1 when something unexpected showed (a box with no
// answer left, a page that never ended), 2 when it could not be run.
#include <windows.h>
// After windows.h, which they need:
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "wide_to_utf8.h"

namespace {

constexpr DWORD kTimeoutMs = 120000;
constexpr DWORD kPollMs = 100;
constexpr DWORD kSettleMs = 500;
constexpr int kNextButton = 1;
constexpr int kCancelButton = 2;
constexpr int kBackButton = 3;
constexpr int kMessageBoxText = 0xFFFF;

void Print(const char* name, const std::wstring& value) {
  std::printf("%s=%s\n", name, WideToUtf8(value).c_str());
  std::fflush(stdout);
}

std::wstring Text(HWND window) {
  wchar_t text[2048] = {};
  GetWindowTextW(window, text, 2047);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 127);
  return name;
}

struct WindowSearch {
  DWORD processId;
  const wchar_t* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window)) search->found.push_back(window);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  if (IsWindowVisible(child) && ClassOf(child) == search->className) {
    search->found.push_back(child);
  }
  return TRUE;
}

std::vector<HWND> TopWindowsOf(DWORD processId) {
  WindowSearch search{processId, nullptr, {}};
  EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The visible descendants of WINDOW of the class NAME.
std::vector<HWND> Descendants(HWND window, const wchar_t* name) {
  WindowSearch search{0, name, {}};
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindDescendant(HWND window, const wchar_t* name) {
  std::vector<HWND> found = Descendants(window, name);
  return found.empty() ? nullptr : found.front();
}

// The check boxes shown in `window`.
std::vector<HWND> CheckBoxesOf(HWND window) {
  std::vector<HWND> boxes;
  for (HWND button : Descendants(window, L"Button")) {
    auto type = static_cast<UINT>(GetWindowLongW(button, GWL_STYLE)) & BS_TYPEMASK;
    if ((type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) && IsWindowVisible(button)) {
      boxes.push_back(button);
    }
  }
  return boxes;
}

// The page shown inside the installer's window: its visible inner dialog.
// The welcome and finish pages stand in a dialog of their own, beside the
// hidden one of the other pages, and either may come first among the
// children.
HWND ShownPageOf(HWND window) {
  for (HWND child = FindWindowExW(window, nullptr, L"#32770", nullptr); child != nullptr;
       child = FindWindowExW(window, child, L"#32770", nullptr)) {
    if (IsWindowVisible(child)) return child;
  }
  return nullptr;
}

void Press(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

// The state image of a tree item: the components page shows a ticked
// section with a higher image than an unticked one of the same kind.
UINT StateImage(HWND tree, HTREEITEM item) {
  auto state = static_cast<UINT>(
      SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
  return state >> 12;
}

struct Driver {
  std::wstring startup;  // "on", "off" or empty: leave as offered
  std::wstring running;
  std::deque<std::wstring> boxes;
  std::wstring finish = L"none";
  bool silent = false;
  std::wstring argument;
  PROCESS_INFORMATION program = {};
  bool cancelled = false;
  bool failed = false;
  HWND lastPage = nullptr;
  HWND seenPage = nullptr;  // the page on view, and since when
  DWORD seenSince = 0;

  void Fail(const wchar_t* what) {
    Print("unexpected", what);
    failed = true;
  }

  bool StartRunning() {
    std::wstring line = L"\"" + running + L"\" 1.1.2005";
    STARTUPINFOW startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startupInfo, &program)) {
      std::fprintf(stderr, "installer_driver: cannot start the program (error %lu)\n",
                   GetLastError());
      return false;
    }
    for (DWORD waited = 0; waited < kTimeoutMs; waited += kPollMs) {
      if (!TopWindowsOf(program.dwProcessId).empty()) return true;
      Sleep(kPollMs);
    }
    std::fprintf(stderr, "installer_driver: the program shows no window\n");
    return false;
  }

  void EndRunning() {
    if (program.hProcess == nullptr) return;
    TerminateProcess(program.hProcess, 0);
    WaitForSingleObject(program.hProcess, kTimeoutMs);
    CloseHandle(program.hProcess);
    CloseHandle(program.hThread);
    program = {};
  }

  void AnswerBox(HWND box) {
    Print("box", Text(box) + L"|" + Text(GetDlgItem(box, kMessageBoxText)));
    if (boxes.empty()) {
      Fail(L"a box with no answer left");
      Press(GetDlgItem(box, IDCANCEL));
      return;
    }
    std::wstring answer = boxes.front();
    boxes.pop_front();
    if (answer == L"retry") {
      EndRunning();
      Press(GetDlgItem(box, IDRETRY));
    } else if (answer == L"ok") {
      Press(GetDlgItem(box, IDOK));
    } else {
      cancelled = true;
      Press(GetDlgItem(box, IDCANCEL));
    }
  }

  // Ticks or unticks the selected item as the space bar does; gives its
  // new state image, or 0 when it did not change.
  static UINT Toggle(HWND tree, HTREEITEM item) {
    UINT before = StateImage(tree, item);
    SendMessageW(tree, WM_CHAR, VK_SPACE, 0);
    for (DWORD waited = 0; waited < 5000; waited += 50) {
      UINT after = StateImage(tree, item);
      if (after != before) return after;
      Sleep(50);
    }
    return 0;
  }

  void Components(HWND tree) {
    auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(root)));
    if (root == nullptr || item == nullptr) {
      Fail(L"no Startup choice on the components page");
      return;
    }
    // The Startup item (the second; the first, the edition itself, cannot
    // be changed) is toggled once to tell its ticked image from the other.
    UINT offered = StateImage(tree, item);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    UINT toggled = Toggle(tree, item);
    if (toggled == 0) {
      Fail(L"the Startup choice cannot be toggled");
      return;
    }
    bool offeredOn = offered > toggled;
    Print("startup-offered", offeredOn ? L"on" : L"off");
    bool wantOn = startup.empty() ? offeredOn : startup == L"on";
    if (wantOn == offeredOn && Toggle(tree, item) != offered) {
      Fail(L"the Startup choice cannot be toggled back");
    }
  }

  void Finish(HWND page) {
    std::vector<HWND> checks = CheckBoxesOf(page);
    if (checks.size() != 2) {
      Fail(L"the finish page has not two offers");
      return;
    }
    const wchar_t* names[] = {L"run", L"diary"};
    for (size_t i = 0; i < 2; ++i) {
      bool on = SendMessageW(checks[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
      std::string name = "finish-" + WideToUtf8(names[i]);
      Print(name.c_str(), Text(checks[i]) + L"|" + (on ? L"on" : L"off"));
      SendMessageW(checks[i], BM_SETCHECK, finish == names[i] ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }

  // One look at the installer's windows.
  void Step(DWORD processId) {
    for (HWND window : TopWindowsOf(processId)) {
      if (ClassOf(window) != L"#32770") continue;
      // A message box has no page inside it.
      if (GetDlgItem(window, kMessageBoxText) != nullptr &&
          FindWindowExW(window, nullptr, L"#32770", nullptr) == nullptr) {
        AnswerBox(window);
        return;
      }
      HWND next = GetDlgItem(window, kNextButton);
      HWND cancel = GetDlgItem(window, kCancelButton);
      if (next == nullptr || GetDlgItem(window, kBackButton) == nullptr) continue;
      // The page is the inner dialog shown; a new one stands for each page.
      HWND page = ShownPageOf(window);
      if (cancelled) {
        if (!IsWindowEnabled(next) && cancel != nullptr && IsWindowEnabled(cancel) &&
            page != lastPage) {
          lastPage = page;
          Press(cancel);
        }
        return;
      }
      // A page is read once it has settled: its controls are made after
      // it shows, and the files' page enables its Next button for a moment
      // before it goes on to the finish page by itself, where a press then
      // meant for it would land. So the page must have stood ready, with
      // Next to press, for a while.
      const bool ready = page != nullptr && IsWindowEnabled(next) && IsWindowVisible(next);
      if (page != seenPage || !ready) {
        seenPage = page;
        seenSince = GetTickCount();
      }
      if (!ready || page == lastPage || GetTickCount() - seenSince < kSettleMs) return;
      if (HWND tree = FindDescendant(page, L"SysTreeView32")) Components(tree);
      if (!CheckBoxesOf(page).empty()) Finish(page);
      lastPage = page;
      Press(next);
      return;
    }
  }

  // The processes the installer left running (the finish page's offers),
  // named and ended.
  void EndStarted(DWORD installerId) {
    Sleep(2000);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
      // Wine starts its desktop process from the first program that shows
      // a window.
      if (entry.th32ParentProcessID != installerId ||
          lstrcmpiW(entry.szExeFile, L"explorer.exe") == 0) {
        continue;
      }
      Print("started", entry.szExeFile);
      if (HANDLE started =
              OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
        TerminateProcess(started, 0);
        WaitForSingleObject(started, kTimeoutMs);
        CloseHandle(started);
      }
    }
    CloseHandle(snapshot);
  }

  int Run(const std::wstring& installer) {
    if (!running.empty() && !StartRunning()) return 2;
    std::wstring line = L"\"" + installer + L"\"" + (silent ? L" /S" : L"");
    if (!argument.empty()) line += L" " + argument;
    STARTUPINFOW startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startupInfo, &process)) {
      std::fprintf(stderr, "installer_driver: cannot start the installer (error %lu)\n",
                   GetLastError());
      EndRunning();
      return 2;
    }
    DWORD waited = 0;
    while (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_TIMEOUT) {
      Step(process.dwProcessId);
      waited += kPollMs;
      if (waited > kTimeoutMs) {
        Fail(L"the installer did not end");
        TerminateProcess(process.hProcess, 1);
        break;
      }
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EndStarted(process.dwProcessId);
    EndRunning();
    if (!boxes.empty()) Fail(L"a box that was to be answered did not show");
    std::printf("exit=%lu\n", exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return failed ? 1 : 0;
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: installer_driver INSTALLER [ACTION...]\n");
    return 2;
  }
  Driver driver;
  for (int i = 2; i < argc; ++i) {
    std::wstring action = argv[i];
    size_t equals = action.find(L'=');
    std::wstring name = action.substr(0, equals);
    std::wstring value = equals == std::wstring::npos ? L"" : action.substr(equals + 1);
    if (name == L"startup" && (value == L"on" || value == L"off")) {
      driver.startup = value;
    } else if (name == L"running" && !value.empty()) {
      driver.running = value;
    } else if (name == L"box" && (value == L"retry" || value == L"cancel" || value == L"ok")) {
      driver.boxes.push_back(value);
    } else if (name == L"argument" && !value.empty()) {
      driver.argument = value;
    } else if (action == L"silent") {
      driver.silent = true;
    } else if (name == L"finish" && (value == L"run" || value == L"diary" || value == L"none")) {
      driver.finish = value;
    } else {
      std::fprintf(stderr, "installer_driver: unknown action %s\n", WideToUtf8(action).c_str());
      return 2;
    }
  }
  return driver.Run(argv[1]);
}
