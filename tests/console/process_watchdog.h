// The processes a test starts end with it, however it ends: at its own
// end, at a failed expectation, or when ctest's timeout kills the test
// itself, which leaves it no chance to clean up.
//
// The test starts them as a process group of their own. A watchdog, a
// process outside that group and outside the test's, holds one end of a pipe whose
// other end only the test holds; when the test ends, the pipe closes, and
// unless the test said first that it was done with the group, the watchdog
// kills what is left of the group.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

class GroupWatchdog {
 public:
  explicit GroupWatchdog(pid_t group) {
    int lifeline[2];
    if (pipe2(lifeline, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << errno;
      return;
    }
    // The watchdog is a grandchild in a session of its own: neither a kill
    // of the test's process group nor one of its tree of processes reaches
    // it.
    const pid_t starter = fork();
    if (starter == 0) {
      setsid();
      if (fork() == 0) {
        // It holds nothing of the test's but its end of the lifeline: an
        // end of a pipe kept open here would keep a reader waiting.
        const long open = sysconf(_SC_OPEN_MAX);
        for (int fd = 0; fd < (open > 0 && open < 65536 ? open : 65536); ++fd) {
          if (fd != lifeline[0]) close(fd);
        }
        char done = 0;
        ssize_t n;
        while ((n = read(lifeline[0], &done, 1)) < 0 && errno == EINTR) {
        }
        if (n != 1) kill(-group, SIGKILL);  // the test ended without a word
      }
      _exit(0);
    }
    close(lifeline[0]);
    if (starter < 0) {
      ADD_FAILURE() << "fork: " << errno;
      close(lifeline[1]);
      return;
    }
    int status = 0;
    while (waitpid(starter, &status, 0) < 0 && errno == EINTR) {
    }
    lifeline_ = lifeline[1];
  }
  // The test is done with the group; what is left of it is the test's to
  // end (see EndGroup).
  ~GroupWatchdog() {
    if (lifeline_ < 0) return;
    const char done = 1;
    ssize_t ignored = write(lifeline_, &done, 1);
    (void)ignored;
    close(lifeline_);
  }
  GroupWatchdog(const GroupWatchdog&) = delete;
  GroupWatchdog& operator=(const GroupWatchdog&) = delete;

 private:
  int lifeline_ = -1;
};

// Once the group's leader `leader` has ended: kills what is left of its
// group while the leader, not yet reaped, still holds the group's number,
// then reaps it and gives its wait status.
inline int EndGroup(pid_t leader) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  kill(-leader, SIGKILL);
  int status = 0;
  while (waitpid(leader, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}
