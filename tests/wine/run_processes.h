// The processes of one run: the program the case starts and the editions
// it hands over to, watched until all have ended.
#ifndef KORVANA_TESTS_WINE_RUN_PROCESSES_H_
#define KORVANA_TESTS_WINE_RUN_PROCESSES_H_

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_file.h"

namespace robot {

// More processes than any case's run has (its program and the editions it
// hands over to): a run beyond it is a chain of editions handing the run on
// without end, and is stopped at once instead of after the time allowed.
constexpr size_t kRunProcessLimit = 8;

// The names of the programs in the case's folder.
std::vector<std::string> ProgramsOf(const Case& test, const std::string& started);

// The processes of one run: the program the case starts and every program
// of the case's folder that it starts, directly or through another edition.
// Their handles stay open, so that an exit code can still be read, and a
// process id cannot be taken by another process, once a process has ended.
class RunProcesses {
 public:
  struct Member {
    DWORD Id = 0;
    std::string Name;
    HANDLE Handle = nullptr;
  };

  RunProcesses(const PROCESS_INFORMATION& first, const std::string& name,
               std::vector<std::string> programs)
      : programs_(std::move(programs)) {
    members_.push_back({first.dwProcessId, name, first.hProcess});
    ids_.push_back(first.dwProcessId);
  }
  ~RunProcesses() {
    for (const Member& member : members_) CloseHandle(member.Handle);
  }
  RunProcesses(const RunProcesses&) = delete;
  RunProcesses& operator=(const RunProcesses&) = delete;

  // Takes in the processes that those known so far have started. A
  // process's parent id outlives the parent, so an edition is found even
  // when the one that started it has already ended.
  void Refresh();

  // Whether every process of the run has ended, once those it started are
  // taken in.
  bool AllEnded() {
    if (!Ended()) return false;
    Refresh();
    return Ended();
  }

  void StopAll() {
    for (const Member& member : members_) {
      if (WaitForSingleObject(member.Handle, 0) == WAIT_TIMEOUT) {
        TerminateProcess(member.Handle, 99);
        WaitForSingleObject(member.Handle, 5000);
      }
    }
  }

  bool TooMany() const { return members_.size() > kRunProcessLimit; }

  const std::vector<DWORD>& Ids() const { return ids_; }
  const std::vector<Member>& Members() const { return members_; }
  HANDLE First() const { return members_.front().Handle; }

 private:
  bool Knows(DWORD id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
  bool Ended() const {
    return std::all_of(members_.begin(), members_.end(), [](const Member& member) {
      return WaitForSingleObject(member.Handle, 0) == WAIT_OBJECT_0;
    });
  }

  std::vector<std::string> programs_;
  std::vector<Member> members_;
  std::vector<DWORD> ids_;
};

DWORD ExitCodeOf(HANDLE process);

// Ends the processes started from the case's programs, if any runs; returns
// their names.
std::vector<std::string> EndCopies(const Case& test, const std::string& started);

}  // namespace robot

#endif  // KORVANA_TESTS_WINE_RUN_PROCESSES_H_
