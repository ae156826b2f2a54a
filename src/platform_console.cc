// The console host for Linux: the same run as the Windows edition, with
// each message box written to the terminal as its caption and its text in
// UTF-8, OK boxes waiting for Enter and Yes/No boxes reading an answer.
// At the end of input an OK box just closes and a question counts as No, so
// the host also runs straight through from a script.

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "command_line.h"
#include "fatal_failure.h"
#include "platform.h"
#include "program_run.h"
#include "text.h"
#include "text_encoding.h"

namespace {

// The system's error codes that a failed read is reported with, as the
// Windows edition would see them.
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorReadFault = 30;

std::string ShownText(const char* bytes) {
  // A carriage return inside a text is a line break in a box.
  std::string utf8 = Cp1250ToUtf8(bytes);
  std::string shown;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r') {
      shown += '\n';
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else {
      shown += utf8[i];
    }
  }
  return shown;
}

void WriteAll(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// One line of the user's answer; false at the end of input.
bool ReadAnswer(std::string* answer) {
  answer->clear();
  for (;;) {
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !answer->empty();
    if (c == '\n') return true;
    *answer += c;
  }
}

// Rebuilds a command line from the arguments the system split, quoting the
// words that the program's own splitting would otherwise take apart.
std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string word = argv[i];
    if (i > 0) line += ' ';
    bool plain = !word.empty() && word.find_first_of(" \t\r") == std::string::npos &&
                 word[0] != '"' && word[0] != '\'';
    if (plain) {
      line += word;
    } else if (word.find('"') == std::string::npos) {
      line += '"' + word + '"';
    } else {
      line += '\'' + word + '\'';
    }
  }
  return line;
}

std::string ProgramPath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(n));
}

bool SameContent(const std::string& a, const std::string& b) {
  FILE* fa = std::fopen(a.c_str(), "rb");
  FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa != nullptr && fb != nullptr;
  while (same) {
    char ba[4096], bb[4096];
    size_t na = std::fread(ba, 1, sizeof ba, fa);
    size_t nb = std::fread(bb, 1, sizeof bb, fb);
    if (na != nb || std::memcmp(ba, bb, na) != 0) same = false;
    if (na == 0) break;
  }
  if (fa != nullptr) std::fclose(fa);
  if (fb != nullptr) std::fclose(fb);
  return same;
}

// Starts `path` with `arguments` and tells whether the program could be run:
// a pipe closed on exec reports an exec that failed.
bool Spawn(const std::string& path, const std::vector<std::string>& arguments, bool wait) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    if (wait) {
      execvp(path.c_str(), argv.data());
    } else {
      execv(path.c_str(), argv.data());
    }
    int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t n;
  do {
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  bool started = n == 0;
  if (!wait) return started;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ConsolePlatform;
ConsolePlatform* g_console = nullptr;

class ConsolePlatform : public Platform {
 public:
  ConsolePlatform(int argc, char** argv) : commandLine_(JoinArguments(argc, argv)) {}

  int ShowBox(WindowHandle owner, const char* text, const char* caption,
              uint32_t style) override {
    std::string header = "--- ";
    uint32_t icon = style & 0xF0;
    if (icon == kBoxIconWarning) header += "(!) ";
    if (icon == kBoxIconQuestion) header += "(?) ";
    header += ShownText(caption);
    if (owner != 0) {
      char number[32];
      std::snprintf(number, sizeof number, " [owner 0x%08X]", owner);
      header += number;
    }
    WriteAll(header + " ---\n" + ShownText(text) + "\n");
    std::string answer;
    if ((style & 0x0F) == kBoxYesNo) {
      WriteAll("[Ano/Ne] ");
      bool got = ReadAnswer(&answer);
      bool yes = got && !answer.empty() &&
                 (answer[0] == 'a' || answer[0] == 'A' || answer[0] == 'y' || answer[0] == 'Y');
      WriteAll(yes ? "Ano\n\n" : "Ne\n\n");
      return yes ? kAnswerYes : kAnswerNo;
    }
    WriteAll("[OK]\n\n");
    ReadAnswer(&answer);
    return 1;
  }

  // A terminal has no program manager; the boxes have no owner.
  WindowHandle FindProgramManagerWindow() override { return 0; }

  LocalTime ReadLocalTime() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    LocalTime time;
    time.Year = static_cast<uint16_t>(local.tm_year + 1900);
    time.Month = static_cast<uint16_t>(local.tm_mon + 1);
    time.Day = static_cast<uint16_t>(local.tm_mday);
    time.DayOfWeek = static_cast<uint16_t>(local.tm_wday);
    return time;
  }

  const char* RawCommandLine() override { return commandLine_.c_str(); }

  // The path in the Windows form the program works with, so that the
  // folder of the program is found the same way on both systems. A path
  // with no faithful Windows form counts as not whole, like a cut one: a
  // backslash in it would split a folder name, and a colon in the file's
  // own name would end the folder there, so the folder found from it would
  // be another and no edition may be started from it.
  bool ReadOwnPath(Text* path) override {
    std::string own = ProgramPath();
    size_t nameStart = own.find_last_of('/') + 1;  // 0 when there is no slash
    bool faithful =
        own.find('\\') == std::string::npos && own.find(':', nameStart) == std::string::npos;
    for (char& c : own) {
      if (c == '/') c = '\\';
    }
    *path = std::string_view(own).substr(0, 254);
    return faithful && !own.empty() && own.size() <= 254;
  }

  bool OpenForReading(const char* name, FileId* file) override {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      close(fd);
      return false;
    }
    *file = static_cast<FileId>(fd);
    return true;
  }

  uint32_t ReadFromFile(FileId file, char* buffer, uint32_t size, uint32_t* bytesRead) override {
    ssize_t n;
    do {
      n = read(static_cast<int>(file), buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      *bytesRead = 0;
      return errno == EACCES || errno == EPERM ? kErrorAccessDenied : kErrorReadFault;
    }
    *bytesRead = static_cast<uint32_t>(n);
    return 0;
  }

  void CloseFile(FileId file) override { close(static_cast<int>(file)); }

  bool IsThisEdition(const char* path) override {
    return SameContent(LinuxPath(path), ProgramPath());
  }

  bool StartProcess(const char* commandLine) override {
    std::string line = commandLine;
    if (line.size() < 2 || line[0] != '"') return false;
    size_t close = line.find('"', 1);
    if (close == std::string::npos) return false;
    std::string path = LinuxPath(line.substr(1, close - 1));
    ArgumentList words;
    SplitCommandLine(line, path, words);
    std::vector<std::string> arguments{path};
    for (size_t i = 1; i <= words.ArgumentCount(); ++i) {
      arguments.emplace_back(words.Entry(i));
    }
    return Spawn(path, arguments, false);
  }

  intptr_t OpenAddress(const char* address) override {
    // The desktop's usual opener, when there is one; the address is passed
    // as one argument, never through a shell.
    constexpr intptr_t kOpened = 42, kNoOpener = 2;
    return Spawn("xdg-open", {"xdg-open", address}, true) ? kOpened : kNoOpener;
  }

  void InstallExceptionFilter() override {
    g_console = this;
    static char alternateStack[1 << 16];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
    // The first backtrace loads what it needs; later ones must not allocate.
    void* warm[1];
    backtrace(warm, 1);
  }

  void LocateFailure(FailurePlace* place) override {
    void* frames[FailurePlace::kMaxCallers + 2];
    int n = backtrace(frames, FailurePlace::kMaxCallers + 2);
    // Frame 0 is this routine, frame 1 the one that asks: the failing place.
    place->Address = n > 1 ? CodeAddress(frames[1]) : 0;
    place->CallerCount = 0;
    for (int i = 2; i < n; ++i) place->Callers[place->CallerCount++] = CodeAddress(frames[i]);
  }

  // The addresses it gives are offsets into the program already (see
  // CodeAddress): nothing is left to convert.
  ImagePlacement ReadImagePlacement() override { return ImagePlacement(); }

  [[noreturn]] void EndProcess(uint32_t exitCode) override {
    std::fflush(stdout);
    std::_Exit(static_cast<int>(exitCode));
  }

 private:
  static std::string LinuxPath(std::string path) {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return path;
  }

  // Addresses are shown as offsets into the program, like a Windows image
  // loaded at its preferred base.
  static uint32_t CodeAddress(const void* address) {
    Dl_info info{};
    uintptr_t value = reinterpret_cast<uintptr_t>(address);
    if (dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
      value -= reinterpret_cast<uintptr_t>(info.dli_fbase);
    }
    return static_cast<uint32_t>(value + 0x00400000u);
  }

  static void OnSignal(int signal, siginfo_t*, void* context) {
    uint32_t number = signal == SIGFPE ? 200 : signal == SIGILL ? 217 : 216;
    FailurePlace place;
#if defined(__x86_64__)
    auto* machine = static_cast<ucontext_t*>(context);
    place.Address = CodeAddress(reinterpret_cast<void*>(machine->uc_mcontext.gregs[REG_RIP]));
#else
    (void)context;
#endif
    ReportFatalFailure(*g_console, number, place);
  }

  std::string commandLine_;
};

}  // namespace

int main(int argc, char** argv) {
  ConsolePlatform platform(argc, argv);
  RunProgram(platform);
}
