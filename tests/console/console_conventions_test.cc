// Runs of the built console host as a Linux tool is run: its options, a
// terminal or none on either side, a closed standard error, and the failure
// report of a signal, watched while the host waits at a box.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "expected_texts.h"
#include "process_watchdog.h"
#include "scratch_folder.h"

namespace {

const std::string kHost = KX5_BINARY;
const std::string kHost2008 = KX8_BINARY;
constexpr auto kTimeLimit = std::chrono::seconds(20);

std::vector<char*> Argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// Waits for the host to end, ends what it left of its process group, and
// gives its status.
int StatusOf(pid_t child) {
  const int status = EndGroup(child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Reads `fd` to its end (or, for a terminal's master side, until no program
// holds the terminal any more); kills `child` when that takes longer than
// the time limit, for a host that waits where it must not.
std::string ReadToEnd(int fd, pid_t child) {
  std::string bytes;
  const auto start = std::chrono::steady_clock::now();
  char buffer[4096];
  for (;;) {
    if (std::chrono::steady_clock::now() - start > kTimeLimit) {
      ADD_FAILURE() << "the host still ran after the time limit; it waited for an answer?";
      kill(child, SIGKILL);
      break;
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, 50);
    if (polled <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

struct TerminalRun {
  int Status = -1;
  std::string Output;
};

// Runs the host in `folder` with standard input and output each on a
// terminal (of `columns` columns, in raw mode so that its bytes are the
// host's own) or not: input off the terminal is /dev/null, output a pipe.
// `keys` are typed on the terminal.
TerminalRun RunOnTerminal(std::vector<std::string> words, const std::filesystem::path& folder,
                          bool inputTerminal, bool outputTerminal, unsigned short columns = 80,
                          const std::string& keys = "") {
  TerminalRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no terminal to be had: " << errno;
    return run;
  }
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  termios mode{};
  tcgetattr(slave, &mode);
  cfmakeraw(&mode);
  tcsetattr(slave, TCSANOW, &mode);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  ioctl(slave, TIOCSWINSZ, &size);
  int output[2];
  if (pipe(output) != 0) ADD_FAILURE() << "pipe: " << errno;
  std::vector<char*> argv = Argv(words);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    const int in = inputTerminal ? slave : open("/dev/null", O_RDONLY);
    if (dup2(in, STDIN_FILENO) < 0 || dup2(outputTerminal ? slave : output[1], STDOUT_FILENO) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    close(master);
    close(slave);
    close(output[0]);
    close(output[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  setpgid(child, child);
  const GroupWatchdog watchdog(child);
  close(slave);
  close(output[1]);
  if (!keys.empty() &&
      write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    ADD_FAILURE() << "the keys were not typed: " << errno;
  }
  run.Output = ReadToEnd(outputTerminal ? master : output[0], child);
  run.Status = StatusOf(child);
  close(master);
  close(output[0]);
  return run;
}

// A diary of 7 March whose reminders are wrapped below.
const std::string kWrappedDiary =
    "7.3. Svíce nohám mým jest slovo tvé, a světlo stezce mé.\n"
    "7.3. Nejnepravděpodobnějšími by se slova tak dlouhá zdála jen stěží.\n";

TEST(ConsoleConventionsTest, OnATerminalBoxesAreWrappedToItsWidth) {
  ScratchFolder folder;
  folder.File("DIAR.TXT", kWrappedDiary);
  const TerminalRun run = RunOnTerminal({kHost, "7.3.2005"}, folder.path(), false, true, 20);
  EXPECT_EQ(run.Status, 0);
  // The day's texts, too, fit the width; the reminders stand at the end.
  std::istringstream lines(run.Output);
  for (std::string line; std::getline(lines, line);) {
    size_t columns = 0;
    for (char byte : line) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1u : 0u;
    if (line.rfind("--- " + expected::DayCaption(""), 0) != 0) {
      EXPECT_LE(columns, 20u) << line;
    }
  }
  const std::string reminders =
      "--- 7.3.  ---\n"
      "Svíce nohám mým jest\n"
      "slovo tvé, a světlo\n"
      "stezce mé.\n"
      "\n"
      "--- 7.3.  ---\n"
      "Nejnepravděpodobnějš\n"
      "ími by se slova tak\n"
      "dlouhá zdála jen\n"
      "stěží.\n"
      "\n";
  ASSERT_GE(run.Output.size(), reminders.size());
  EXPECT_EQ(run.Output.substr(run.Output.size() - reminders.size()), reminders);
}

TEST(ConsoleConventionsTest, OnlyBoxesAnsweredFromATerminalNameTheirKeys) {
  // Where the host reads its answers from a terminal, each box names its
  // keys; from /dev/null, as in a login script or under cron, none does.
  ScratchFolder folder;
  folder.File("DIAR.TXT", "7.3. první\n");
  const TerminalRun typed =
      RunOnTerminal({kHost, "7.3.2005"}, folder.path(), true, true, 80, std::string(3, '\n'));
  EXPECT_EQ(typed.Status, 0);
  size_t hints = 0;
  for (size_t at = typed.Output.find("\n[OK: Enter]\n\n"); at != std::string::npos;
       at = typed.Output.find("\n[OK: Enter]\n\n", at + 1)) {
    ++hints;
  }
  EXPECT_EQ(hints, 3u) << typed.Output;
  const TerminalRun atItsEnd = RunOnTerminal({kHost, "1.1.2006"}, folder.path(), false, true);
  EXPECT_EQ(atItsEnd.Status, 0);
  EXPECT_EQ(atItsEnd.Output.find('['), std::string::npos) << atItsEnd.Output;
  EXPECT_NE(atItsEnd.Output.find("otevřít?\nNe\n\n"), std::string::npos) << atItsEnd.Output;
}

TEST(ConsoleConventionsTest, WithTheTerminalOnlyOnInputTheRunGoesStraightThrough) {
  // kx5 | less: nobody sees a prompt, so none is shown and none is waited
  // for; the question counts as No, as at the end of input. Into a pipe the
  // lines are not wrapped.
  ScratchFolder folder;
  folder.File("DIAR.TXT", kWrappedDiary);
  const TerminalRun run = RunOnTerminal({kHost, "1.1.2006"}, folder.path(), true, false, 20);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output.find("[OK"), std::string::npos) << run.Output;
  EXPECT_EQ(run.Output.find("[Ano/Ne"), std::string::npos) << run.Output;
  const std::string question = expected::UpdateQuestion(KX_HOME_PAGE_ADDRESS);
  const std::string lastLine = question.substr(question.rfind('\r') + 1);
  EXPECT_NE(run.Output.find(lastLine + "\nNe\n\n"), std::string::npos) << run.Output;
  // On 1 January 2006 the reminders of 7 March are not due: only the
  // question is shown.
  EXPECT_EQ(run.Output.rfind("--- "),
            run.Output.find("--- (?) " + expected::ProgramCaption() + " ---\n"));
}

// Runs a shell command line in `folder`; gives its status.
int Shell(const std::string& command, const std::filesystem::path& folder) {
  const std::string line = "cd '" + folder.string() + "' && " + command;
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
}

TEST(ConsoleConventionsTest, OptionsAsLinuxToolsHaveThem) {
  ScratchFolder folder;
  folder.File("DIAR.TXT", "poznámka\n");
  const std::string usageStart = "Použití: kx5 [DATUM] [+]\n";
  const std::string refusal = "kx5: neznámý přepínač „-x“\nNávod ukáže: kx5 --help\n";
  const std::string warning =
      "--- (!) " + expected::ProgramCaption() + " ---\n" + expected::kInvalidParameter;
  struct Case {
    std::string host;
    std::string arguments;
    int status;
    std::string out;  // or its first line, for the usage
    std::string err;
  };
  const Case cases[] = {
      {kHost, "-h", 0, usageStart, ""},
      {kHost, "--help", 0, usageStart, ""},
      {kHost, "24.12.2005 --help", 0, usageStart, ""},
      {kHost, "--version", 0, "kx5 (Korvana 2005) 1.12, soubor 4.1.2005\n", ""},
      {kHost2008, "--version", 0, "kx8 (Korvana 2008) 1.12, soubor 4.1.2008\n", ""},
      {kHost, "-x", 2, "", refusal},
      {kHost, "24.12.2005 -x --help", 2, "", refusal},
      // No date begins with "-": a minus before the day is no number.
      {kHost, "-5", 2, "", "kx5: neznámý přepínač „-5“\nNávod ukáže: kx5 --help\n"},
      // "--" ends the options: what follows is a date word, however it
      // begins.
      {kHost, "-- -5", 2, warning + " -5\n\n", ""},
      {kHost, "-- --help", 2, warning + " --help\n\n", ""},
      {kHost, "-- 32.13.2005 --", 0,
       "--- " + expected::OldTextCaption("32.13.2005") + " ---\n\n\n--- " +
           expected::NewTextCaption("32.13.2005") + " ---\n\n\n--- " + expected::kNoteCaption +
           " ---\npoznámka\n\n",
       ""},
      {kHost, "-x -- 1", 2, "", refusal},
      // What the terminal must not get raw is shown in caret notation.
      {kHost, "\"$(printf '%s\\033[2J' -)\"", 2, "",
       "kx5: neznámý přepínač „-^[[2J“\nNávod ukáže: kx5 --help\n"},
  };
  for (const Case& c : cases) {
    const int status = Shell("'" + c.host + "' " + c.arguments + " <&- >out 2>err", folder.path());
    EXPECT_EQ(status, c.status) << c.arguments;
    EXPECT_EQ(folder.Read("out").substr(0, c.out.size()), c.out) << c.arguments;
    if (c.out == usageStart) {
      EXPECT_NE(folder.Read("out").find("kx5 </dev/null"), std::string::npos);
    } else {
      EXPECT_EQ(folder.Read("out"), c.out) << c.arguments;
    }
    EXPECT_EQ(folder.Read("err"), c.err) << c.arguments;
  }
}

TEST(ConsoleConventionsTest, ASeekableInputIsLeftJustPastTheAnswersTaken) {
  // (kx5 24.12.2005; cat) <file: as after head -n 2, the lines the run did
  // not take are there for the next program, though the run read ahead.
  ScratchFolder folder;
  struct Case {
    std::string arguments;
    std::string left;
  };
  const Case cases[] = {
      {"24.12.2005", "c\n"},       // the day's two boxes took a line each
      {"x", "b\nc\n"},             // the warning's one box, then status 2
      {"--version", "a\nb\nc\n"},  // no box at all
  };
  for (const Case& c : cases) {
    folder.File("in", "a\nb\nc\n");
    Shell("('" + kHost + "' " + c.arguments + " >/dev/null; cat) <in >out", folder.path());
    EXPECT_EQ(folder.Read("out"), c.left) << c.arguments;
  }
}

// A run of the host that the test talks to while it runs: its input and
// output are pipes, its standard error is closed when asked, and its PATH
// is `path` when one is given.
class LiveHost {
 public:
  LiveHost(std::vector<std::string> words, const std::filesystem::path& folder,
           bool closeStandardError = false, const char* path = nullptr) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) ADD_FAILURE() << "pipe: " << errno;
    std::vector<char*> argv = Argv(words);
    child_ = fork();
    if (child_ == 0) {
      setpgid(0, 0);
      if (dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
          chdir(folder.c_str()) != 0) {
        _exit(126);
      }
      if (closeStandardError) close(STDERR_FILENO);
      if (path != nullptr) setenv("PATH", path, 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execv(argv[0], argv.data());
      _exit(127);
    }
    setpgid(child_, child_);
    if (child_ > 0) watchdog_.emplace(child_);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~LiveHost() {
    if (child_ > 0 && !ended_) {
      kill(child_, SIGKILL);
      StatusOf(child_);
    }
    if (input_ >= 0) close(input_);
    close(output_);
  }
  LiveHost(const LiveHost&) = delete;
  LiveHost& operator=(const LiveHost&) = delete;

  pid_t pid() const { return child_; }
  const std::string& output() const { return output_bytes_; }

  // Reads the output until it ends with `ending`, after its first `after`
  // bytes; false at the time limit or its end.
  bool WaitForOutputEnding(const std::string& ending, size_t after = 0) {
    const auto start = std::chrono::steady_clock::now();
    char buffer[4096];
    while (output_bytes_.size() < after + ending.size() ||
           output_bytes_.compare(output_bytes_.size() - ending.size(), ending.size(), ending) !=
               0) {
      if (std::chrono::steady_clock::now() - start > kTimeLimit) return false;
      pollfd ready{output_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      output_bytes_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  void Send(const std::string& bytes) {
    EXPECT_EQ(write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Ends its input, reads its output to the end and gives its status.
  int End() {
    close(input_);
    input_ = -1;
    output_bytes_ += ReadToEnd(output_, child_);
    ended_ = true;
    return StatusOf(child_);
  }

 private:
  pid_t child_ = -1;
  std::optional<GroupWatchdog> watchdog_;  // the host ends with the test
  int input_ = -1;
  int output_ = -1;
  std::string output_bytes_;
  bool ended_ = false;
};

TEST(ConsoleConventionsTest, AnswersThroughAPipeAreEachReadByTheirBox) {
  // printf 'ano\n\n\n' | kx5 1.1.2006: the answers come at once, in one
  // read; Yes goes to the question (no opener on the PATH: the warning
  // follows), and the reminders take the rest.
  ScratchFolder folder;
  folder.File("DIAR.TXT", "1.1.2006 Nový rok\npoznámka\n");
  LiveHost host({kHost, "1.1.2006"}, folder.path(), false, "/nonexistent");
  host.Send("ano\n\n\n\n");
  const std::string rest = "--- (!) " + expected::ProgramCaption() + " ---\n" +
                           expected::kPageOpenFailure + "\n\n" + "--- 1.1.2006  ---\nNový rok\n\n" +
                           "--- " + expected::kNoteCaption + " ---\npoznámka\n\n";
  // With its input still open: a box that lost its answer would wait.
  ASSERT_TRUE(host.WaitForOutputEnding(rest)) << host.output();
  EXPECT_EQ(host.End(), 0);
  const std::string& out = host.output();
  // Nobody waits at the keys of a pipe: no box names them.
  EXPECT_EQ(out.find("[Ano/Ne"), std::string::npos) << out;
  EXPECT_NE(out.find("otevřít?\nAno\n\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - rest.size()), rest);
}

TEST(ConsoleConventionsTest, AClosedStandardErrorIsKeptOnDevNull) {
  // kx5 2>&-: the diary, opened while a reminder waits, must not become
  // descriptor 2, where a message meant for standard error would go into it.
  ScratchFolder folder;
  folder.File("DIAR.TXT", "7.3. první\n7.3. druhá\n");
  LiveHost host({kHost, "7.3.2005"}, folder.path(), true);
  host.Send("\n\n");  // the day's two texts
  ASSERT_TRUE(host.WaitForOutputEnding("první\n\n")) << host.output();
  const std::string fd = "/proc/" + std::to_string(host.pid()) + "/fd/";
  EXPECT_EQ(std::filesystem::read_symlink(fd + "2"), "/dev/null");
  // The diary is open on a descriptor of its own, above the standard ones.
  bool diaryOpen = false;
  for (const auto& entry : std::filesystem::directory_iterator(fd)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored) == folder.path() / "DIAR.TXT") {
      diaryOpen = true;
      EXPECT_GT(std::stoi(entry.path().filename().string()), 2);
    }
  }
  EXPECT_TRUE(diaryOpen);
  EXPECT_EQ(host.End(), 0);
}

#if defined(__x86_64__)

// Where a process blocked in a system call stands: the call, its first
// argument, its stack pointer and the address it returns to.
struct BlockedCall {
  long Number = -1;
  uint64_t FirstArgument = 0;
  uint64_t StackPointer = 0;
  uint64_t ProgramCounter = 0;
};

std::optional<BlockedCall> ReadBlockedCall(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  if (!(in >> number) || number == "running") return std::nullopt;
  std::vector<uint64_t> fields;
  for (std::string field; in >> field;) fields.push_back(std::stoull(field, nullptr, 16));
  if (fields.size() != 8) return std::nullopt;
  return BlockedCall{std::stol(number), fields[0], fields[6], fields[7]};
}

// Waits until the host blocks reading standard input, as it does at a box.
std::optional<BlockedCall> WaitForReadOfInput(pid_t pid) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kTimeLimit) {
    std::optional<BlockedCall> call = ReadBlockedCall(pid);
    if (call && call->Number == 0 && call->FirstArgument == 0) return call;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

struct Mapping {
  uint64_t Start = 0, End = 0;
  std::string Name;
};

std::vector<Mapping> ReadMappings(pid_t pid) {
  std::vector<Mapping> mappings;
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, name;
    fields >> range >> permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, name);
    const size_t dash = range.find('-');
    mappings.push_back({std::stoull(range.substr(0, dash), nullptr, 16),
                        std::stoull(range.substr(dash + 1), nullptr, 16), name});
  }
  return mappings;
}

const Mapping* MappingOf(const std::vector<Mapping>& mappings, uint64_t address) {
  for (const Mapping& m : mappings) {
    if (address >= m.Start && address < m.End) return &m;
  }
  return nullptr;
}

// Where the file that holds `address` begins in memory: its lowest mapping.
uint64_t BaseOfFileAt(const std::vector<Mapping>& mappings, uint64_t address) {
  const Mapping* holder = MappingOf(mappings, address);
  if (holder == nullptr || holder->Name.empty()) return 0;
  uint64_t base = holder->Start;
  for (const Mapping& m : mappings) {
    if (m.Name == holder->Name && m.Start < base) base = m.Start;
  }
  return base;
}

TEST(ConsoleConventionsTest, ASignalAtABoxGivesTheFailureReport) {
  // The failure is reported where it struck, as an offset into the module
  // that holds it shown as if that module stood at 0x00400000, the Windows
  // image's base; the handler runs on a stack of its own, so that a stack
  // overflow is reported too; and the process ends with the number.
  struct Case {
    int signal;
    int number;
  };
  const Case cases[] = {{SIGSEGV, 216}, {SIGFPE, 200}, {SIGILL, 217}, {SIGBUS, 216}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    ScratchFolder folder;
    LiveHost host({kHost, "7.3.2005"}, folder.path());
    ASSERT_TRUE(host.WaitForOutputEnding("\n\n")) << host.output();
    const std::string firstBox = host.output();
    const std::optional<BlockedCall> atBox = WaitForReadOfInput(host.pid());
    ASSERT_TRUE(atBox) << "the host never waited for an answer";
    std::vector<Mapping> mappings = ReadMappings(host.pid());
    const uint64_t base = BaseOfFileAt(mappings, atBox->ProgramCounter);
    ASSERT_NE(base, 0u);
    const auto shown = static_cast<uint32_t>(atBox->ProgramCounter - base + 0x00400000u);

    ASSERT_EQ(kill(host.pid(), c.signal), 0);
    ASSERT_TRUE(host.WaitForOutputEnding("\n\n", firstBox.size())) << host.output();
    char report[128];
    std::snprintf(report, sizeof report, "%d at 0x%08X\n  0x%08X\n\n\n\n", c.number, shown, shown);
    EXPECT_EQ(host.output(), firstBox + "--- " + expected::kFailureCaption + " ---\n" +
                                 expected::kFailureStart + report);
    // The report's box waits for Enter on the handler's own stack.
    const std::optional<BlockedCall> atReport = WaitForReadOfInput(host.pid());
    ASSERT_TRUE(atReport);
    mappings = ReadMappings(host.pid());
    const Mapping* stack = MappingOf(mappings, atReport->StackPointer);
    ASSERT_NE(stack, nullptr);
    EXPECT_NE(stack->Name, "[stack]");
    host.Send("\n");
    EXPECT_EQ(host.End(), c.number);
  }
}

#endif  // __x86_64__

}  // namespace
