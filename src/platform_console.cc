// The console host for Linux: the same run as the Windows edition, with
// each message box written to the terminal (console_terminal.h), OK boxes
// waiting for Enter and Yes/No boxes reading an answer. At the end of input
// an OK box just closes and a question counts as No, so the host also runs
// straight through from a script. The diary and the command line are taken
// as Linux writes them, UTF-8 or Windows-1250 (console_linux_text.h).

#include <dirent.h>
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
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "block_allocator.h"
#include "command_line.h"
#include "console_linux_text.h"
#include "console_terminal.h"
#include "fatal_failure.h"
#include "platform.h"
#include "program_run.h"
#include "text.h"

namespace {

// The system's error codes that a failed read is reported with, as the
// Windows edition would see them.
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorReadFault = 30;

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

// How a started program went: it never ran, it ran, or it ran and ended
// with exit code 0.
enum class Started { No, Ran, Succeeded };

// Runs `path` with `arguments` (found on the PATH when `search`) in this
// terminal and waits for it to end. A pipe closed on exec tells an exec that
// failed from a program that ran.
Started RunToItsEnd(const std::string& path, const std::vector<std::string>& arguments,
                    bool search) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Started::No;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return Started::No;
  }
  if (child == 0) {
    close(report[0]);
    if (search) {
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
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (n != 0) return Started::No;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Started::Succeeded : Started::Ran;
}

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char ca = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
    char cb = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

// A path of the program's logic (backslashes, the Windows file name of an
// edition such as KX6.EXE) as the console host's file: slashes, and the
// name in lower case without its extension, kx6.
std::string LinuxEditionPath(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const size_t name = path.find_last_of('/') + 1;  // 0 when there is no slash
  if (path.size() >= name + 4 && EqualIgnoringCase(path.c_str() + path.size() - 4, ".EXE")) {
    path.resize(path.size() - 4);
  }
  for (size_t i = name; i < path.size(); ++i) {
    if (path[i] >= 'A' && path[i] <= 'Z') path[i] = static_cast<char>(path[i] - 'A' + 'a');
  }
  return path;
}

// The name by which Windows would find `name` in the current folder, where
// case does not count: `name` itself when it exists, else the first name in
// byte order that matches it whatever the case, else `name`.
std::string NameAsWindowsFindsIt(const char* name) {
  struct stat info;
  if (lstat(name, &info) == 0 || errno != ENOENT || std::strchr(name, '/') != nullptr) return name;
  std::string found = name;
  bool any = false;
  if (DIR* folder = opendir(".")) {
    while (const dirent* entry = readdir(folder)) {
      if (!EqualIgnoringCase(entry->d_name, name)) continue;
      if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
      any = true;
    }
    closedir(folder);
  }
  return found;
}

// An open diary: its descriptor, read through the conversion of Linux text.
class DiaryFile : public ByteSource {
 public:
  explicit DiaryFile(int fd) : fd_(fd), reader_(*this) {}
  ~DiaryFile() override { close(fd_); }
  DiaryFile(const DiaryFile&) = delete;
  DiaryFile& operator=(const DiaryFile&) = delete;

  LinuxTextReader& reader() { return reader_; }

  uint32_t ReadBytes(char* buffer, uint32_t size, uint32_t* got) override {
    ssize_t n;
    do {
      n = read(fd_, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      *got = 0;
      return errno == EACCES || errno == EPERM ? kErrorAccessDenied : kErrorReadFault;
    }
    *got = static_cast<uint32_t>(n);
    return 0;
  }

 private:
  int fd_;
  LinuxTextReader reader_;
};

class ConsolePlatform;
ConsolePlatform* g_console = nullptr;

class ConsolePlatform : public Platform {
 public:
  ConsolePlatform(int argc, char** argv) : commandLine_(CommandLineFromArguments(argc, argv)) {}

  int ShowBox(WindowHandle owner, const char* text, const char* caption,
              uint32_t style) override {
    WriteToTerminal(BoxOnTerminal(owner, text, caption, style));
    std::optional<std::string> answer = ReadTerminalLine();
    if ((style & 0x0F) != kBoxYesNo) return 1;
    bool yes = AnswersYes(answer);
    WriteToTerminal(AnswerOnTerminal(yes));
    return yes ? kAnswerYes : kAnswerNo;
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

  // The diary is read as Linux text: a UTF-8 one is converted as it is
  // read.
  bool OpenForReading(const char* name, FileId* file) override {
    int fd = open(NameAsWindowsFindsIt(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      close(fd);
      return false;
    }
    DiaryFile* diary = new (std::nothrow) DiaryFile(fd);
    if (diary == nullptr) {
      close(fd);
      ReportMemoryExhausted();
    }
    *file = reinterpret_cast<FileId>(diary);
    return true;
  }

  uint32_t ReadFromFile(FileId file, char* buffer, uint32_t size, uint32_t* bytesRead) override {
    return reinterpret_cast<DiaryFile*>(file)->reader().Read(buffer, size, bytesRead);
  }

  void CloseFile(FileId file) override { delete reinterpret_cast<DiaryFile*>(file); }

  bool IsThisEdition(const char* path) override {
    return SameContent(LinuxEditionPath(path), ProgramPath());
  }

  // The edition runs in this terminal, and this run waits for it, so that
  // the shell's prompt comes back only once the edition has shown its
  // boxes. It counts as started once its program runs, however it ends.
  bool StartProcess(const char* commandLine) override {
    std::string line = commandLine;
    if (line.size() < 2 || line[0] != '"') return false;
    size_t close = line.find('"', 1);
    if (close == std::string::npos) return false;
    std::string path = LinuxEditionPath(line.substr(1, close - 1));
    ArgumentList words;
    SplitCommandLine(line, path, words);
    // In UTF-8, which the edition turns back into exactly these words.
    std::vector<std::string> arguments{path};
    for (size_t i = 1; i <= words.ArgumentCount(); ++i) {
      arguments.push_back(WordForLinux(words.Entry(i)));
    }
    return RunToItsEnd(path, arguments, false) != Started::No;
  }

  intptr_t OpenAddress(const char* address) override {
    // The desktop's usual opener, when there is one; the address is passed
    // as one argument, never through a shell.
    constexpr intptr_t kOpened = 42, kNoOpener = 2;
    return RunToItsEnd("xdg-open", {"xdg-open", address}, true) == Started::Succeeded ? kOpened
                                                                                     : kNoOpener;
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
  GuardStandardDescriptors();
  ConsolePlatform platform(argc, argv);
  RunProgram(platform);
}
