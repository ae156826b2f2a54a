// Watching the processes of a run (see run_processes.h).
#include "run_processes.h"

// After windows.h, which it needs:
#include <tlhelp32.h>

#include <algorithm>

namespace robot {

namespace {

bool IsOneOf(const char* name, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return lstrcmpiA(name, n.c_str()) == 0; });
}

}  // namespace

std::vector<std::string> ProgramsOf(const Case& test, const std::string& started) {
  std::string name = started.substr(started.find_last_of("\\/") + 1);
  std::vector<std::string> names = {kOwnCopy, name};
  for (const CopyToMake& copy : test.Copies) names.push_back(copy.Name);
  return names;
}

void RunProcesses::Refresh() {
  for (bool added = true; added;) {
    added = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
      if (Knows(entry.th32ProcessID) || !Knows(entry.th32ParentProcessID)) continue;
      if (!IsOneOf(entry.szExeFile, programs_)) continue;
      HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE,
                                  FALSE, entry.th32ProcessID);
      if (handle == nullptr) continue;  // it has ended already
      members_.push_back({entry.th32ProcessID, entry.szExeFile, handle});
      ids_.push_back(entry.th32ProcessID);
      added = true;
    }
    CloseHandle(snapshot);
  }
}

DWORD ExitCodeOf(HANDLE process) {
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

std::vector<std::string> EndCopies(const Case& test, const std::string& started) {
  std::vector<std::string> running;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return running;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (!IsOneOf(entry.szExeFile, ProgramsOf(test, started))) continue;
    running.push_back(entry.szExeFile);
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
    if (process != nullptr) {
      TerminateProcess(process, 99);
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  return running;
}

}  // namespace robot
