// The console host for Linux: the same run as the Windows edition, with
// each message box written to the terminal (console_terminal.h), OK boxes
// waiting for Enter and Yes/No boxes reading an answer. At the end of input
// an OK box just closes and a question counts as No, so the host also runs
// straight through from a script. When standard input is a terminal but
// standard output is not (kx5 | less, kx5 > file), nobody sees a prompt:
// the run goes straight through as at the end of input, without reading.
// Answers from a pipe or a file are read. The key hints are shown only when
// an answer is read from a terminal: nobody waits at the keys of a pipe, a
// file or input at its end (a login script, cron). On exit, what was read
// ahead goes back to a standard input that can seek, so that the next
// program reads on just past the answers this run took. The diary and the
// command line are taken as Linux writes them, UTF-8 or Windows-1250
// (console_linux_text.h).
//
// As Linux tools do, it answers -h, --help and --version, refuses other
// options with status 2, takes the words after "--" as no options
// (console_options.h), and ends a run whose date it could not read, after
// the same warning as on Windows, with status 2.

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "console_files.h"
#include "console_linux_text.h"
#include "console_options.h"
#include "console_process.h"
#include "console_terminal.h"
#include "edition.h"
#include "fatal_failure.h"
#include "platform.h"
#include "program_run.h"
#include "text.h"

#if !defined(KX_EDITION_NAME) || !defined(KX_EDITION_FILE_VERSION) || \
    !defined(KX_EDITION_PRODUCT_VERSION)
#error "the build names the console edition and its versions"
#endif

namespace {

constexpr EditionIdentity kEdition{KX_EDITION_NAME, ContentYear, KX_EDITION_PRODUCT_VERSION,
                                   KX_EDITION_FILE_VERSION};

class ConsolePlatform;
ConsolePlatform* g_console = nullptr;

class ConsolePlatform : public Platform {
 public:
  ConsolePlatform(int argc, const char* const* argv)
      : commandLine_(CommandLineFromArguments(argc, argv)),
        readsAnswers_(!InputIsTerminal() || OutputIsTerminal()),
        keyHints_(InputIsTerminal() && OutputIsTerminal()) {}

  int ShowBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) override {
    WriteToTerminal(BoxOnTerminal(owner, text, caption, style, LayoutOfStandardOutput(keyHints_)));
    std::optional<std::string> answer;
    if (readsAnswers_) answer = ReadTerminalLine();
    if ((style & 0x0F) != kBoxYesNo) return 1;
    bool yes = AnswersYes(answer);
    WriteToTerminal(AnswerOnTerminal(yes));
    return yes ? kAnswerYes : kAnswerNo;
  }

  // A terminal has no program manager; the boxes have no owner.
  WindowHandle FindProgramManagerWindow() override { return 0; }

  EffectiveDate ReadLocalTime() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EffectiveDate time;
    time.Year = static_cast<uint16_t>(local.tm_year + 1900);
    time.Month = static_cast<uint16_t>(local.tm_mon + 1);
    time.Day = static_cast<uint16_t>(local.tm_mday);
    time.Weekday = static_cast<uint16_t>(local.tm_wday);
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
    DiaryFile* diary = DiaryFile::Open(name);
    if (diary == nullptr) return false;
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
    // Only a program file is started: a FIFO or a device of the edition's
    // name is no edition.
    if (!IsRegularFile(path)) return false;
    ArgumentList words;
    SplitCommandLine(line, path, words);
    // In UTF-8, which the edition turns back into exactly these words.
    std::vector<std::string> arguments{path};
    for (size_t i = 1; i <= words.ArgumentCount(); ++i) {
      arguments.push_back(WordForLinux(words.Entry(i)));
    }
    // No box has read an answer before the hand-off; should one have, what
    // was read ahead from a file goes back to it for the edition.
    GiveBackUnreadInput();
    return RunToItsEnd(path, arguments) != Started::No;
  }

  intptr_t OpenAddress(const char* address) override {
    // The desktop's usual opener, when there is one, found in the absolute
    // folders of PATH, never in the current folder; the address is passed
    // as one argument, never through a shell.
    constexpr intptr_t kOpened = 42, kNoOpener = 2;
    const std::string opener = FindProgram("xdg-open", ProgramFolders(std::getenv("PATH")));
    if (opener.empty()) return kNoOpener;
    GiveBackUnreadInput();
    return RunToItsEnd(opener, {"xdg-open", address}) == Started::Succeeded ? kOpened : kNoOpener;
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
    GiveBackUnreadInput();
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
  bool readsAnswers_;
  bool keyHints_;  // an answer is read from a terminal
};

}  // namespace

int main(int argc, char** argv) {
  GuardStandardDescriptors();
  const OptionReading options = ReadOptions(argc, argv);
  switch (options.Action) {
    case OptionAction::Usage:
      WriteToTerminal(UsageText(kEdition));
      return 0;
    case OptionAction::Version:
      WriteToTerminal(VersionText(kEdition));
      return 0;
    case OptionAction::Unknown:
      WriteToStandardError(UnknownOptionText(kEdition, options.Word));
      return kUsageErrorStatus;
    case OptionAction::Run:
      break;
  }
  // The run's words are the arguments without the "--" that ended the
  // options.
  std::vector<const char*> words(argv, argv + argc);
  if (options.EndOfOptions > 0) words.erase(words.begin() + options.EndOfOptions);
  ConsolePlatform platform(static_cast<int>(words.size()), words.data());
  // A run that ended at the warning of a date it could not read is a usage
  // error to the shell; the Windows edition ends it with 0.
  const RunEnd end = RunUntilItsEnd(platform);
  platform.EndProcess(end == RunEnd::DateNotRead ? kUsageErrorStatus : 0);
}
