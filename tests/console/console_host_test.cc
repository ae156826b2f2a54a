// Runs of the built console host kx5 itself: what it writes to the
// terminal, the diary it reads from the current folder, the edition it
// starts from its own folder and the opener it asks for the web page.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "process_watchdog.h"
#include "temp_folder.h"
#include "text_encoding.h"
#include "update_prompt.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kHost = KX5_BINARY;
const std::string kHost2008 = KX8_BINARY;
const std::string kWatchwordsFile = KX_WATCHWORDS_DAT_PATH;
const std::string kWatchwordsFile2008 = KX_FIXTURE_DAT_2008_PATH;
const std::string kSampleDiary = KX_SAMPLE_DIARY_PATH;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes, bool executable = false) {
  std::ofstream(path, std::ios::binary) << bytes;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// A folder of its own for each test, removed at its end.
class TemporaryFolder {
 public:
  TemporaryFolder() : path_(MakeTempFolder("kx5-host-test")) {}
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const fs::path& path() const { return path_; }
  // A folder inside it, made on first use.
  fs::path Sub(const std::string& name) const {
    fs::path sub = path_ / name;
    fs::create_directories(sub);
    return sub;
  }

 private:
  fs::path path_;
};

// Copies the host (or another build of it) into `folder`, as `name`, and
// gives its path.
fs::path CopyHost(const fs::path& folder, const std::string& name = "kx5",
                  const std::string& host = kHost) {
  fs::path copy = folder / name;
  fs::copy_file(host, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);
  return copy;
}

struct HostRun {
  int exitCode = -1;
  std::string output;
};

// A run is stopped, and its test fails, when it has more processes at once
// than any run here needs (the host, an edition or a stand-in, and what a
// stand-in script runs), or when it takes longer than any needs: a host
// that hands the run to a copy of itself would otherwise start copies
// without end, each waiting for the next. Processes are counted as root
// too, where the system's limit of processes does not hold.
constexpr int kProcessLimit = 12;
constexpr auto kTimeLimit = std::chrono::seconds(20);

// The processes of the process group `group`, zombies included.
int CountProcessesOfGroup(pid_t group) {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // After the name in parentheses, which may hold anything: the state,
    // the parent and the process group.
    size_t end = line.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(line.substr(end + 1));
    std::string state;
    long parent = 0, processGroup = 0;
    if (fields >> state >> parent >> processGroup && processGroup == group) ++count;
  }
  closedir(proc);
  return count;
}

// Runs `program` with `arguments` in `folder`, `input` on its standard
// input (none: /dev/null), and `path` as PATH when given. Returns once the
// host and everything it started have closed its output. The run and what
// it starts are a process group of their own, which is killed when it
// breaks the limits above, and ended when the host has ended or the test
// does.
HostRun RunHost(const fs::path& program, const std::vector<std::string>& arguments,
                const fs::path& folder, const std::optional<std::string>& input = std::nullopt,
                const std::optional<std::string>& path = std::nullopt) {
  std::vector<std::string> words = {program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    if (!path || std::string(*v).rfind("PATH=", 0) != 0) variables.emplace_back(*v);
  }
  if (path) variables.push_back("PATH=" + *path);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  fs::path inputFile = folder / ".host-input";
  if (input) WriteFile(inputFile, *input);
  int output[2];
  if (pipe(output) != 0) {
    ADD_FAILURE() << "pipe: " << errno;
    return {};
  }
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    int in = open(input ? inputFile.c_str() : "/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    close(output[0]);
    close(output[1]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(output[1]);
  if (child < 0) {
    ADD_FAILURE() << "fork: " << errno;
    close(output[0]);
    return {};
  }
  setpgid(child, child);  // as the child does, whichever comes first
  // The group ends with the test, even when ctest's timeout ends the test.
  const GroupWatchdog watchdog(child);
  const auto start = std::chrono::steady_clock::now();
  bool stopped = false;
  HostRun run;
  char buffer[4096];
  for (;;) {
    if (!stopped) {
      int processes = CountProcessesOfGroup(child);
      bool tooLong = std::chrono::steady_clock::now() - start > kTimeLimit;
      if (processes > kProcessLimit || tooLong) {
        ADD_FAILURE() << "stopped " << program.filename() << " "
                      << testing::PrintToString(arguments) << ": "
                      << (tooLong ? "it ran longer than the time limit"
                                  : "it had more than " + std::to_string(kProcessLimit) +
                                        " processes at once")
                      << " (a chain of editions handing the run on without end?)";
        stopped = true;
      }
    }
    if (stopped) kill(-child, SIGKILL);  // again each time: a fork may have been under way
    pollfd ready{output[0], POLLIN, 0};
    int polled = poll(&ready, 1, 50);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) continue;
    ssize_t n = read(output[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  close(output[0]);
  // Whatever the host left running goes with it.
  const int status = EndGroup(child);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  if (input) fs::remove(inputFile);
  return run;
}

std::string Cp1250(const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(Utf8ToCp1250(utf8, &bytes, nullptr)) << utf8;
  return bytes;
}

// Text `index` of a data file, read here without the program's lookup.
std::string DataFileText(size_t index, const std::string& file = kWatchwordsFile) {
  std::string data = ReadFile(file);
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) start = data.find('\0', start) + 1;
  return Cp1250ToUtf8(data.substr(start, data.find('\0', start) - start));
}

// What the terminal shows for the boxes (captions and texts in UTF-8). The
// host's input is a file or /dev/null, where nobody waits at the keys: no
// box names them.
std::string OkBox(const std::string& caption, const std::string& text) {
  return "--- " + caption + " ---\n" + text + "\n\n";
}
std::string WarningBox(const std::string& text) {
  return "--- (!) " + expected::ProgramCaption() + " ---\n" + text + "\n\n";
}
// The day's two boxes of an edition whose texts are in `file`.
std::string DayTextBoxes(const std::string& date, uint16_t month, uint16_t day,
                         const std::string& file = kWatchwordsFile) {
  const size_t slot = 2 * ((month - 1u) * 31u + day - 1u);
  return OkBox(expected::OldTextCaption(date), DataFileText(slot, file)) +
         OkBox(expected::NewTextCaption(date), DataFileText(slot + 1, file));
}
std::string QuestionBox(bool yes) {
  // The two carriage returns of the question show as one empty line.
  std::string question = expected::UpdateQuestion(KX_HOME_PAGE_ADDRESS);
  question.replace(question.find("\r\r"), 2, "\n\n");
  return "--- (?) " + expected::ProgramCaption() + " ---\n" + question + "\n" +
         std::string(yes ? "Ano" : "Ne") + "\n\n";
}

const std::string kUndated = expected::kNoteCaption;
const std::string kInvalid = expected::kInvalidParameter;
const std::string kPageOpenFailure = expected::kPageOpenFailure;

TEST(ConsoleHostTest, TheTextsOfSevenMarch) {
  TemporaryFolder folder;
  const std::string oldText = DataFileText(2 * ((3 - 1) * 31 + 7 - 1));
  const std::string newText = DataFileText(2 * ((3 - 1) * 31 + 7 - 1) + 1);
  ASSERT_FALSE(oldText.empty());
  ASSERT_FALSE(newText.empty());
  HostRun run = RunHost(kHost, {"7.3.2005"}, folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, OkBox(expected::OldTextCaption("7.3.2005"), oldText) +
                            OkBox(expected::NewTextCaption("7.3.2005"), newText));
}

// The warning as on Windows, and then the status of a usage error, which
// the Windows edition does not give.
TEST(ConsoleHostTest, AnInvalidDateGivesTheWarningAloneAndStatus2) {
  TemporaryFolder folder;
  WriteFile(folder.path() / "DIAR.TXT", "undated note\r\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
  };
  const Case cases[] = {
      {{"x"}, kInvalid + " x"},
      {{"@12", "hello world", "1.1."}, kInvalid + " hello world 1.1."},
      {{""}, kInvalid + " "},
  };
  for (const Case& c : cases) {
    HostRun run = RunHost(kHost, c.arguments, folder.path());
    EXPECT_EQ(run.exitCode, 2) << c.text;
    EXPECT_EQ(run.output, WarningBox(c.text));
  }  // A reminder that reads like the warning, last of the run, is a
  // reminder: the status comes from the run, not from a box's text.
  WriteFile(folder.path() / "DIAR.TXT", Cp1250(kInvalid + " x\r\n"));
  HostRun run = RunHost(kHost, {"7.3.2005"}, folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, DayTextBoxes("7.3.2005", 3, 7) + OkBox(kUndated, kInvalid + " x"));
}

TEST(ConsoleHostTest, TheDiaryOfTheCurrentFolder) {
  TemporaryFolder folder;
  const std::string diary = Cp1250(
      "; komentář\r\n"
      "7.3. Připomínka\n"
      "8.3. zítra\r"
      "   poznámka bez data\r\n"
      "7 každý měsíc\r\n"
      "7.3.2004 loni\r\n");
  WriteFile(folder.path() / "DIAR.TXT", diary);
  HostRun run = RunHost(kHost, {"7.3.2005"}, folder.path(), "\n\n\n\n\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, DayTextBoxes("7.3.2005", 3, 7) + OkBox("7.3. ", "Připomínka") +
                            OkBox(kUndated, "poznámka bez data") + OkBox("7 ", "každý měsíc"));
  // The diary is only read.
  EXPECT_EQ(ReadFile(folder.path() / "DIAR.TXT"), diary);
}

// Runs a shell command line in `folder` (for the redirections of standard
// descriptors a user may give) and returns its exit code.
int RunInShell(const std::string& command, const fs::path& folder) {
  const std::string line = "cd '" + folder.string() + "' && " + command;
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
}

TEST(ConsoleHostTest, TheStandardDescriptorsAreGuarded) {
  // With a standard descriptor closed, the diary must not take its place:
  // on descriptor 0 every wait for an answer would eat part of it.
  TemporaryFolder folder;
  std::string diary;
  std::string reminders;
  for (int i = 1; i <= 20; ++i) {
    const std::string text = "připomínka " + std::to_string(100 + i) + " " + std::string(40, 'x');
    diary += "1.1. " + text + "\r\n";
    reminders += OkBox("1.1. ", text);
  }
  WriteFile(folder.path() / "DIAR.TXT", Cp1250(diary));
  WriteFile(folder.path() / "yes", "ano\n");
  // No opener on the PATH: the answer Yes brings the warning.
  const std::string warning = WarningBox(kPageOpenFailure);
  struct Case {
    std::string redirections;
    std::optional<std::string> output;  // what "out" holds; none: no file
  };
  const Case cases[] = {
      {"<&- >out", QuestionBox(false) + reminders},
      {"<yes >out", QuestionBox(true) + warning + reminders},
      {"<yes >&- 2>&-", std::nullopt},
      {"<&- >&- 2>&-", std::nullopt},
      {"<&- >out 2>&-", QuestionBox(false) + reminders},
  };
  for (const Case& c : cases) {
    fs::remove(folder.path() / "out");
    const int exitCode =
        RunInShell("PATH=/nonexistent '" + kHost + "' 1.1.2006 " + c.redirections, folder.path());
    EXPECT_EQ(exitCode, 0) << c.redirections;
    if (c.output) {
      EXPECT_EQ(ReadFile(folder.path() / "out"), *c.output) << c.redirections;
    }
    EXPECT_EQ(ReadFile(folder.path() / "DIAR.TXT"), Cp1250(diary)) << c.redirections;
  }
}

TEST(ConsoleHostTest, ControlBytesAreShownInCaretNotation) {
  // Whatever the diary or the command line holds, the terminal gets no
  // control byte but the line breaks of a box's text.
  TemporaryFolder folder;
  WriteFile(folder.path() / "DIAR.TXT", "7.3. \x1b[31mRED\x7f\r\n\x01note\twith\x1b]0;title\x07\n");
  HostRun run = RunHost(kHost, {"7.3.2005"}, folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, DayTextBoxes("7.3.2005", 3, 7) + OkBox("7.3. ", "^[[31mRED^?") +
                            OkBox(kUndated, "^Anote^Iwith^[]0;title^G"));

  // A carriage return in a box's text is a line break.
  HostRun warning = RunHost(kHost, {"\x1b[2J", "a\rb"}, folder.path());
  EXPECT_EQ(warning.output, WarningBox(kInvalid + " ^[[2J a\nb"));
}

TEST(ConsoleHostTest, ADiaryIsReadAsLinuxOrWindowsWroteIt) {
  // UTF-8 with or without a byte-order mark, or Windows-1250; and the name
  // in any case, as Windows finds it.
  const std::string lines = "7.3. Úterní připomínka\r\n7.3. ještě\r\n";
  const std::string shown = OkBox("7.3. ", "Úterní připomínka") + OkBox("7.3. ", "ještě");
  struct Case {
    std::string what;
    std::string name;
    std::string bytes;
    std::string reminders;
  };
  const Case cases[] = {
      {"UTF-8", "DIAR.TXT", lines, shown},
      // The mark is skipped: the first line is still a dated one.
      {"UTF-8 with its mark", "DIAR.TXT", "\xEF\xBB\xBF" + lines, shown},
      {"Windows-1250", "DIAR.TXT", Cp1250(lines), shown},
      {"a name in small letters", "diar.txt", lines, shown},
      {"a name in mixed case", "Diar.Txt", Cp1250(lines), shown},
      // A character the code page lacks becomes "?".
      {"UTF-8 beyond Windows-1250", "DIAR.TXT", "7.3. mañana ✓\n", OkBox("7.3. ", "ma?ana ?")},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    WriteFile(folder.path() / c.name, c.bytes);
    HostRun run = RunHost(kHost, {"7.3.2005"}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.output, DayTextBoxes("7.3.2005", 3, 7) + c.reminders) << c.what;
  }
}

TEST(ConsoleHostTest, AWindows1250DiaryThatBeginsLikeUtf8) {
  // "Úž", "Úš" and "ÚŽ" in Windows-1250 happen to be well-formed UTF-8
  // pairs: the diary's later letters tell it from UTF-8.
  for (const std::string first : {"Úžasný den", "Úšklebek", "ÚŽINA"}) {
    const std::string lines = first + "\r\n7.3. Štědrý den či účet\r\n";
    const std::string shown = OkBox(kUndated, first) + OkBox("7.3. ", "Štědrý den či účet");
    for (const std::string& bytes : {Cp1250(lines), lines}) {
      TemporaryFolder folder;
      WriteFile(folder.path() / "DIAR.TXT", bytes);
      HostRun run = RunHost(kHost, {"7.3.2005"}, folder.path());
      EXPECT_EQ(run.output, DayTextBoxes("7.3.2005", 3, 7) + shown)
          << first << (bytes == lines ? " in UTF-8" : " in Windows-1250");
    }
  }
}

TEST(ConsoleHostTest, ADiaryThatIsNoRegularFileIsNoDiary) {
  // A FIFO would make the open wait for a writer for ever; like a folder,
  // such a name gives no reminders, and the run ends at once.
  struct Case {
    std::string what;
    std::function<void(const fs::path& folder)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo((f / "DIAR.TXT").c_str(), 0644), 0); }},
      {"a FIFO in small letters",
       [](const fs::path& f) { ASSERT_EQ(mkfifo((f / "diar.txt").c_str(), 0644), 0); }},
      {"a link to a FIFO",
       [](const fs::path& f) {
         ASSERT_EQ(mkfifo((f / "pipe").c_str(), 0644), 0);
         fs::create_symlink(f / "pipe", f / "DIAR.TXT");
       }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f / "DIAR.TXT"); }},
      {"a device", [](const fs::path& f) { fs::create_symlink("/dev/null", f / "DIAR.TXT"); }},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    c.make(folder.path());
    HostRun run = RunHost(kHost, {"7.3.2005"}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.output, DayTextBoxes("7.3.2005", 3, 7)) << c.what;
  }
}

TEST(ConsoleHostTest, OfSeveralNamesTheDiaryIsTheOneWindowsWouldFind) {
  struct Case {
    std::vector<std::string> names;
    std::string read;
  };
  const Case cases[] = {
      {{"diar.txt", "DIAR.TXT", "Diar.txt"}, "DIAR.TXT"},
      // Else the first in byte order: capitals come before small letters.
      {{"diar.txt", "dIAR.TXT", "Diar.txt"}, "Diar.txt"},
      {{"diar.txt", "diar.txt.bak", "xdiar.txt"}, "diar.txt"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    for (const std::string& name : c.names) WriteFile(folder.path() / name, "7.3. " + name + "\n");
    HostRun run = RunHost(kHost, {"7.3.2005"}, folder.path());
    EXPECT_EQ(run.output, DayTextBoxes("7.3.2005", 3, 7) + OkBox("7.3. ", c.read)) << c.read;
  }
}

TEST(ConsoleHostTest, CommandLineWordsAreReadAsLinuxOrWindowsWroteThem) {
  // Each word is judged by all its bytes, so "Úž" at its front does not make
  // a Windows-1250 word UTF-8.
  TemporaryFolder folder;
  for (const std::string text : {"Příliš", "Úžasný", "Úšklebek_čert"}) {
    for (const std::string& word : {std::string(text), Cp1250(text)}) {
      HostRun run = RunHost(kHost, {word}, folder.path());
      EXPECT_EQ(run.output, WarningBox(kInvalid + " " + std::string(text))) << text;
    }
  }
}

TEST(ConsoleHostTest, ADateTheCalendarLacksShowsTheTextsOfItsPlace) {
  // The table has 31 places a month, in a row: a date the calendar lacks
  // shows the texts of the place it falls on, or empty ones; its diary lines
  // are due in a run for that very date.
  struct Case {
    std::string date;
    std::optional<size_t> place;  // of the texts shown, counted from 1 January
  };
  const Case cases[] = {
      {"32.1.2005", 31},         // 1 February
      {"32.4.2005", 4 * 31},     // 1 May
      {"0.4.2005", 3 * 31 - 1},  // 31 March
      {"31.2.2005", {}},        {"29.2.2005", {}},  {"31.4.2005", {}}, {"0.3.2005", {}},
      {"0.1.2005", {}},         {"32.12.2005", {}}, {"7.13.2005", {}},
  };
  TemporaryFolder folder;
  WriteFile(folder.path() / "DIAR.TXT", "31.2. druhy\r\n32.1. treti\r\n0.4. ctvrty\r\n");
  for (const Case& c : cases) {
    const std::string texts =
        !c.place ? OkBox(expected::OldTextCaption(c.date), "") +
                       OkBox(expected::NewTextCaption(c.date), "")
                 : OkBox(expected::OldTextCaption(c.date), DataFileText(2 * *c.place)) +
                       OkBox(expected::NewTextCaption(c.date), DataFileText(2 * *c.place + 1));
    std::string reminders;
    if (c.date == "31.2.2005") reminders = OkBox("31.2. ", "druhy");
    if (c.date == "32.1.2005") reminders = OkBox("32.1. ", "treti");
    if (c.date == "0.4.2005") reminders = OkBox("0.4. ", "ctvrty");
    HostRun run = RunHost(kHost, {c.date}, folder.path());
    EXPECT_EQ(run.output, texts + reminders) << c.date;
  }
}

// A stand-in for another year's edition: it records its arguments, one to a
// line, and the folder it was started in, then runs `then` (shell).
void WriteStandIn(const fs::path& program, const fs::path& record, const std::string& then = "") {
  WriteFile(program,
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" +
                (record / "arguments").string() + "'\npwd -P > '" + (record / "folder").string() +
                "'\n" + then + "\n",
            true);
}

TEST(ConsoleHostTest, ARunForAnotherYearStartsThatYearsEdition) {
  // The edition's name is its Windows name in lower case, without ".EXE".
  struct Case {
    std::vector<std::string> arguments;
    std::string edition;
    std::string recorded;
  };
  const Case cases[] = {
      {{"1.1.2006"}, "kx6", "[1.1.2006]\n"},
      {{"1.1.2001"}, "kx", "[1.1.2001]\n"},
      {{"31.12.2010"}, "kx10", "[31.12.2010]\n"},
      // "@" and "+" stay behind; a quoted date arrives as several words.
      {{"@12", "+", "1. 1. 2006", "x"}, "kx6", "[1.]\n[1.]\n[2006]\n[x]\n"},
      // The words go on in UTF-8, from which the edition reads them back
      // exactly: a UTF-8 word as it came, a Windows-1250 one converted.
      {{"1.1.2006", "Příliš", Cp1250("Čt")}, "kx6", "[1.1.2006]\n[Příliš]\n[Čt]\n"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    const fs::path program = folder.Sub("program");
    const fs::path work = folder.Sub("work");
    const fs::path record = folder.Sub("record");
    const fs::path host = CopyHost(program);
    WriteStandIn(program / c.edition, record);
    WriteFile(work / "DIAR.TXT", "undated note\r\n");
    HostRun run = RunHost(host, c.arguments, work);
    EXPECT_EQ(run.exitCode, 0) << c.recorded;
    EXPECT_EQ(run.output, "") << "no box of its own";
    EXPECT_EQ(ReadFile(record / "arguments"), c.recorded);
    EXPECT_EQ(ReadFile(record / "folder"), work.string() + "\n");
  }
}

// A parent that ignores SIGCHLD passes that on: the system then reaps the
// edition by itself, and the wait for it must still end once it has.
TEST(ConsoleHostTest, TheRunEndsAfterItsEditionWithSigchldIgnored) {
  TemporaryFolder folder;
  const fs::path program = folder.Sub("program");
  const fs::path record = folder.Sub("record");
  const fs::path host = CopyHost(program);
  WriteStandIn(program / "kx6", record);
  const int status = RunInShell("timeout -s KILL 10 bash -c \"trap '' CHLD; exec '" +
                                    host.string() + "' 1.1.2006\" </dev/null >out",
                                folder.path());
  EXPECT_EQ(status, 0) << "124 or 137: it waited on after the edition had ended";
  EXPECT_EQ(ReadFile(folder.path() / "out"), "");
  EXPECT_EQ(ReadFile(record / "arguments"), "[1.1.2006]\n");
}

TEST(ConsoleHostTest, TheRunWaitsForTheEditionItStartedHoweverItEnds) {
  // The edition shows its boxes in the same terminal before the shell's
  // prompt comes back. Once its program ran, this run shows nothing more,
  // not even after a fatal failure there, and ends with exit code 0.
  const std::string endings[] = {"exit 0", "exit 3", "exit 216", "kill -SEGV $$"};
  for (const std::string& ending : endings) {
    TemporaryFolder folder;
    const fs::path program = folder.Sub("program");
    const fs::path record = folder.Sub("record");
    const fs::path host = CopyHost(program);
    // It lets go of the terminal first, so that only waiting for it can
    // make its last word come before this run's end.
    WriteStandIn(
        program / "kx6", record,
        "exec >/dev/null\nsleep 0.3\ntouch '" + (record / "ended").string() + "'\n" + ending);
    WriteFile(folder.path() / "DIAR.TXT", Cp1250("1.1.2006 Nový rok\r\npoznámka\r\n"));
    HostRun run = RunHost(host, {"1.1.2006"}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << ending;
    EXPECT_EQ(run.output, "") << ending;
    EXPECT_TRUE(fs::exists(record / "ended")) << ending << ": the run did not wait";
  }
}

// The boxes of a run for 1 January 2006 that started no edition, the
// question answered No at the end of input.
std::string DeclinedRunOutput() {
  return QuestionBox(false) + OkBox("1.1.2006 ", "Nový rok") + OkBox(kUndated, "poznámka");
}

TEST(ConsoleHostTest, WithNoEditionAtHandTheQuestionThenTheReminders) {
  // Nothing, a program under the edition's Windows name only, and one that
  // cannot be run are no edition.
  struct Case {
    std::string what;
    std::string name;
    bool executable;
  };
  const Case cases[] = {
      {"none", "", false},
      {"the Windows name", "KX6.EXE", true},
      {"not executable", "kx6", false},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    const fs::path program = folder.Sub("program");
    const fs::path record = folder.Sub("record");
    const fs::path host = CopyHost(program);
    if (!c.name.empty()) {
      WriteStandIn(program / c.name, record);
      if (!c.executable) {
        fs::permissions(program / c.name, fs::perms::owner_read | fs::perms::owner_write);
      }
    }
    WriteFile(folder.path() / "DIAR.TXT", Cp1250("1.1.2006 Nový rok\r\n1.1.2005 loni\r\npoznámka"));
    HostRun run = RunHost(host, {"1.1.2006"}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.output, DeclinedRunOutput()) << c.what;
    EXPECT_FALSE(fs::exists(record / "arguments")) << c.what << " was started";
  }
}

TEST(ConsoleHostTest, AnEditionThatIsNoRegularFileIsNeitherComparedNorStarted) {
  // Comparing a FIFO with the running program would wait for a writer.
  struct Case {
    std::string what;
    std::function<void(const fs::path& program)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo((p / "kx6").c_str(), 0755), 0); }},
      {"a link to a FIFO",
       [](const fs::path& p) {
         ASSERT_EQ(mkfifo((p / "pipe").c_str(), 0755), 0);
         fs::create_symlink(p / "pipe", p / "kx6");
       }},
      {"a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p / "kx6"); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p / "kx6"); }},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    const fs::path program = folder.Sub("program");
    const fs::path host = CopyHost(program);
    c.make(program);
    WriteFile(folder.path() / "DIAR.TXT", Cp1250("1.1.2006 Nový rok\r\npoznámka\r\n"));
    HostRun run = RunHost(host, {"1.1.2006"}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.output, DeclinedRunOutput()) << c.what;
  }
}

TEST(ConsoleHostTest, ACopyOfItselfUnderTheYearsNameIsNotStarted) {
  TemporaryFolder folder;
  const fs::path program = folder.Sub("program");
  const fs::path host = CopyHost(program);
  CopyHost(program, "kx6");
  WriteFile(folder.path() / "DIAR.TXT", Cp1250("1.1.2006 Nový rok\r\npoznámka\r\n"));
  // Started, the copy would add boxes of its own to the same terminal.
  HostRun run = RunHost(host, {"1.1.2006"}, folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, DeclinedRunOutput());
}

TEST(ConsoleHostTest, AProgramPathWithoutAWindowsFormStartsNoEdition) {
  // A backslash in a folder name, or a colon in the program's own name,
  // would make the folder of the edition another folder.
  struct Case {
    std::string programFolder;
    std::string programName;
    std::string wrongEdition;  // what the wrongly found folder would start
  };
  const Case cases[] = {
      {"a\\b", "kx5", "a/b/kx6"},
      {"p", "kx5:old", "p/kx5:kx6"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    const fs::path record = folder.Sub("record");
    const fs::path host = CopyHost(folder.Sub(c.programFolder), c.programName);
    fs::create_directories((folder.path() / c.wrongEdition).parent_path());
    WriteStandIn(folder.path() / c.wrongEdition, record);
    WriteFile(folder.path() / "DIAR.TXT", Cp1250("1.1.2006 Nový rok\r\npoznámka\r\n"));
    HostRun run = RunHost(host, {"1.1.2006"}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.wrongEdition;
    EXPECT_EQ(run.output, DeclinedRunOutput()) << c.wrongEdition;
    EXPECT_FALSE(fs::exists(record / "arguments")) << c.wrongEdition << " was started";
  }
}

// The program's own path is whole up to 254 bytes, the most that the
// Windows form holds: from there the edition beside it is started, from a
// path a byte longer it is not, as from a cut one. The program's name is
// longer than the edition's, whose path then fits too.
TEST(ConsoleHostTest, AnEditionIsStartedFromAProgramPathOfUpTo254Bytes) {
  for (size_t length : {253u, 254u, 255u}) {
    TemporaryFolder folder;
    const fs::path record = folder.Sub("record");
    // Folders of up to 100 bytes each, down to the length asked for.
    const std::string top = folder.path().string() + "/";
    const std::string ownName = "korvana-kx5";
    const size_t name = ownName.size();
    ASSERT_LT(top.size() + name + 2, length) << "the scratch folder's path is too long";
    size_t left = length - top.size() - name;  // the folders and their slashes
    fs::path program = folder.path();
    while (left > 0) {
      // Each folder leaves at least two bytes for the next, or none.
      const size_t piece = left - 1 <= 100 ? left - 1 : std::min<size_t>(100, left - 3);
      program /= std::string(piece, 'p');
      left -= piece + 1;
    }
    fs::create_directories(program);
    const fs::path host = CopyHost(program, ownName);
    ASSERT_EQ(host.string().size(), length);
    WriteStandIn(program / "kx6", record);
    WriteFile(folder.path() / "DIAR.TXT", Cp1250("1.1.2006 Nový rok\r\npoznámka\r\n"));
    HostRun run = RunHost(host, {"1.1.2006"}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << length;
    EXPECT_EQ(fs::exists(record / "arguments"), length <= 254) << length;
    EXPECT_EQ(run.output, length <= 254 ? "" : DeclinedRunOutput()) << length;
  }
}

// A login shell starts its programs with a "-" before the name: that is
// no option, and the run goes on as under the program's own name.
TEST(ConsoleHostTest, ANameThatBeginsWithAMinusIsNoOption) {
  TemporaryFolder folder;
  const int status =
      RunInShell("bash -c 'exec -a -kx5 \"$0\" 7.3.2005' '" + kHost + "' </dev/null >out 2>err",
                 folder.path());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(folder.path() / "out"), DayTextBoxes("7.3.2005", 3, 7));
  EXPECT_EQ(ReadFile(folder.path() / "err"), "");
}

TEST(ConsoleHostTest, TwoRealEditionsHandTheRunToEachOther) {
  // kx5 and the edition of 2008, built from the same source with texts that
  // name their day, side by side with one diary.
  TemporaryFolder folder;
  const fs::path program = folder.Sub("program");
  const fs::path host = CopyHost(program);
  const fs::path host2008 = CopyHost(program, "kx8", kHost2008);
  WriteFile(folder.path() / "DIAR.TXT",
            Cp1250("29.2.2008 přestupný den\r\n7.3.2005 jaro\r\n7.3. každý rok\r\npoznámka\r\n"));

  HostRun to2008 = RunHost(host, {"29.2.2008"}, folder.path());
  EXPECT_EQ(to2008.exitCode, 0);
  ASSERT_NE(DataFileText(2 * (31 + 28), kWatchwordsFile2008).find("2,29"), std::string::npos)
      << "the fixture's text for 29.2. names its day";
  EXPECT_EQ(to2008.output, DayTextBoxes("29.2.2008", 2, 29, kWatchwordsFile2008) +
                               OkBox("29.2.2008 ", "přestupný den") + OkBox(kUndated, "poznámka"));

  HostRun back = RunHost(host2008, {"7.3.2005"}, folder.path());
  EXPECT_EQ(back.exitCode, 0);
  EXPECT_EQ(back.output, DayTextBoxes("7.3.2005", 3, 7) + OkBox("7.3.2005 ", "jaro") +
                             OkBox("7.3. ", "každý rok") + OkBox(kUndated, "poznámka"));
}

TEST(ConsoleHostTest, OpeningThePageWithTheDesktopsOpener) {
  struct Case {
    std::string what;
    std::string opener;  // the script standing in for the opener; empty: none
    bool warns;
  };
  const Case cases[] = {
      {"the opener opens it", "exit 0", false},
      {"the opener fails", "exit 1", true},
      {"no opener", "", true},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    const fs::path host = CopyHost(folder.Sub("program"));
    const fs::path bin = folder.Sub("bin");
    const fs::path record = folder.Sub("record");
    if (!c.opener.empty()) {
      WriteFile(bin / "xdg-open",
                "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" + (record / "opened").string() +
                    "'\n" + c.opener + "\n",
                true);
    }
    WriteFile(folder.path() / "DIAR.TXT", Cp1250("1.1.2006 Nový rok\r\npoznámka\r\n"));
    HostRun run = RunHost(host, {"1.1.2006"}, folder.path(), "ano\n", bin.string());
    EXPECT_EQ(run.exitCode, 0) << c.what;
    const std::string warning = c.warns ? WarningBox(kPageOpenFailure) : std::string();
    EXPECT_EQ(run.output, QuestionBox(true) + warning + OkBox("1.1.2006 ", "Nový rok") +
                              OkBox(kUndated, "poznámka"))
        << c.what;
    if (!c.opener.empty()) {
      EXPECT_EQ(ReadFile(record / "opened"), std::string("1|") + DownloadAddress + "\n") << c.what;
    }
  }
}

TEST(ConsoleHostTest, TheOpenerIsNeverTakenFromTheCurrentFolder) {
  // An empty entry of PATH, or a relative one, would find the opener in the
  // folder the user happens to be in, where anyone may have put one.
  std::vector<std::string> paths = {":", ".", "bin", "./bin:"};
  // An empty PATH means the system's default path; where that holds a real
  // opener the run would use it, so the case is left to the unit tests.
  bool systemOpener = false;
  for (const char* folder : {"/bin", "/usr/bin", "/usr/local/bin"}) {
    systemOpener = systemOpener || access((std::string(folder) + "/xdg-open").c_str(), X_OK) == 0;
  }
  if (!systemOpener) paths.push_back("");
  for (const std::string& path : paths) {
    TemporaryFolder folder;
    const fs::path host = CopyHost(folder.Sub("program"));
    const fs::path record = folder.Sub("record");
    const std::string opener = "#!/bin/sh\n: > '" + (record / "opened").string() + "'\n";
    WriteFile(folder.path() / "xdg-open", opener, true);
    WriteFile(folder.Sub("bin") / "xdg-open", opener, true);
    WriteFile(folder.path() / "DIAR.TXT", Cp1250("poznámka\r\n"));
    HostRun run = RunHost(host, {"1.1.2006"}, folder.path(), "ano\n", path);
    EXPECT_EQ(run.exitCode, 0) << "PATH=" << path;
    EXPECT_EQ(run.output,
              QuestionBox(true) + WarningBox(kPageOpenFailure) + OkBox(kUndated, "poznámka"))
        << "PATH=" << path;
    EXPECT_FALSE(fs::exists(record / "opened")) << "PATH=" << path;
  }
}

TEST(ConsoleHostTest, TheQuestionsDefaultIsYesAsOnWindows) {
  struct Case {
    std::string input;
    bool yes;
  };
  const Case cases[] = {
      {"\n", true},  // Enter alone
      {"Ano\r\n", true},  {"yes\n", true}, {"ne\n", false},
      {"nevím\n", false}, {"", false},  // the end of input
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    const fs::path host = CopyHost(folder.Sub("program"));
    const fs::path bin = folder.Sub("bin");
    const fs::path record = folder.Sub("record");
    WriteFile(bin / "xdg-open", "#!/bin/sh\n: > '" + (record / "opened").string() + "'\n", true);
    HostRun run = RunHost(host, {"1.1.2006"}, folder.path(), c.input, bin.string());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, QuestionBox(c.yes)) << testing::PrintToString(c.input);
    EXPECT_EQ(fs::exists(record / "opened"), c.yes) << testing::PrintToString(c.input);
  }
}

// The sample diary that the installer writes: each kind of line explained
// on a comment line of its own, and below it an example that is a comment
// too, until its ";" is deleted.
struct SampleExample {
  std::string line;  // the example without its ";"
  std::vector<std::string> arguments;
  std::string clock;  // a date for the clock (faketime); empty: the real one
  std::string boxes;  // what the run shows
};

std::vector<SampleExample> SampleExamples() {
  return {
      // 7 March 2005 is a Monday, the 8th a Tuesday.
      {" PO Porada v devět",
       {"7.3.2005"},
       "2005-03-07 08:00:00",
       DayTextBoxes("7.3.2005", 3, 7) + OkBox(expected::WeekdayName(1), "Porada v devět")},
      {" PO Porada v devět", {"7.3.2005"}, "2005-03-08 08:00:00", DayTextBoxes("7.3.2005", 3, 7)},
      {" 24 Zaplatit nájem",
       {"24.1.2005"},
       "",
       DayTextBoxes("24.1.2005", 1, 24) + OkBox("24 ", "Zaplatit nájem")},
      {" 24.12. Štědrý den",
       {"24.12.2005"},
       "",
       DayTextBoxes("24.12.2005", 12, 24) + OkBox("24.12. ", "Štědrý den")},
      {" 1.5.2030 Sraz po letech",
       {"1.5.2030"},
       "",
       QuestionBox(false) + OkBox("1.5.2030 ", "Sraz po letech")},
      {" Zalít květiny",
       {"7.3.2005"},
       "",
       DayTextBoxes("7.3.2005", 3, 7) + OkBox(kUndated, "Zalít květiny")},
  };
}

// The lines of a file, each with its line end.
std::vector<std::string> LinesWithEnds(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\n', start);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, next - start));
    start = next;
  }
  return lines;
}

TEST(ConsoleHostTest, TheSampleDiaryIsWindows1250WithItsLinesAligned) {
  const std::string sample = ReadFile(kSampleDiary);
  ASSERT_FALSE(sample.empty());
  // Windows-1250, so that the Windows edition shows its letters.
  EXPECT_FALSE(Utf8ToCp1250(sample, nullptr, nullptr)) << "the sample is UTF-8";
  EXPECT_NE(Cp1250ToUtf8(sample).find("Diář programu Korvana"), std::string::npos);
  for (const std::string& line : LinesWithEnds(sample)) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << Cp1250ToUtf8(line);
    // Every line a comment, its text from the third column on.
    const std::string text = line.substr(0, line.size() - 2);
    EXPECT_TRUE(text == ";" || (text.rfind("; ", 0) == 0 && text.size() > 2 && text[2] != ' '))
        << Cp1250ToUtf8(line);
    EXPECT_LE(text.size(), 79u) << Cp1250ToUtf8(line);  // one byte a letter
  }
  // As it stands it shows nothing.
  TemporaryFolder folder;
  WriteFile(folder.path() / "DIAR.TXT", sample);
  EXPECT_EQ(RunHost(kHost, {"7.3.2005"}, folder.path()).output, DayTextBoxes("7.3.2005", 3, 7));
}

TEST(ConsoleHostTest, EachExampleOfTheSampleDiaryBecomesTheReminderItsLineAboveDescribes) {
  const std::vector<std::string> lines = LinesWithEnds(ReadFile(kSampleDiary));
  // Every explanation (a comment that ends with a colon) has its example
  // below it, and each example here stands in the sample.
  std::vector<std::string> examples;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string text = Cp1250ToUtf8(lines[i].substr(0, lines[i].size() - 2));
    if (text.size() > 2 && text.back() == ':') {
      examples.push_back(Cp1250ToUtf8(lines[i + 1].substr(1, lines[i + 1].size() - 3)));
    }
  }
  std::vector<std::string> tested;
  for (const SampleExample& example : SampleExamples()) {
    if (tested.empty() || tested.back() != example.line) tested.push_back(example.line);
  }
  EXPECT_EQ(examples, tested);

  for (const SampleExample& example : SampleExamples()) {
    const std::string commented = ";" + Cp1250(example.line) + "\r\n";
    std::string diary;
    int found = 0;
    for (const std::string& line : lines) {
      if (line == commented) {
        diary += line.substr(1);  // its ";" deleted
        ++found;
      } else {
        diary += line;
      }
    }
    ASSERT_EQ(found, 1) << example.line;
    TemporaryFolder folder;
    WriteFile(folder.path() / "DIAR.TXT", diary);
    HostRun run;
    if (example.clock.empty()) {
      run = RunHost(kHost, example.arguments, folder.path());
    } else {
#if KX_HOST_SANITIZED
      // libfaketime and AddressSanitizer do not start together; the plain
      // builds run this case.
      continue;
#endif
      std::vector<std::string> arguments = {example.clock, kHost};
      arguments.insert(arguments.end(), example.arguments.begin(), example.arguments.end());
      run = RunHost("/usr/bin/faketime", arguments, folder.path());
    }
    EXPECT_EQ(run.exitCode, 0) << example.line;
    EXPECT_EQ(run.output, example.boxes) << example.line << ", clock " << example.clock;
  }
}

// With no date on the command line, the run's date and weekday are the
// local clock's, whole: each of its four parts shows.
TEST(ConsoleHostTest, WithoutADateTheRunIsOnTheClocksDay) {
#if KX_HOST_SANITIZED
  GTEST_SKIP() << "libfaketime and AddressSanitizer do not start together";
#endif
  struct Case {
    std::string clock;
    std::string boxes;
  };
  const std::string diary =
      Cp1250("PO týdně\r\nSO o víkendu\r\n7.3.2005 jednou\r\n31.12. na konci\r\n");
  const Case cases[] = {
      // A Monday, and its date given both ways.
      {"2005-03-07 08:00:00", DayTextBoxes("7.3.", 3, 7) +
                                  OkBox(expected::WeekdayName(1), "týdně") +
                                  OkBox("7.3.2005 ", "jednou")},
      // A Saturday late in the evening, at the end of the year.
      {"2005-12-31 23:30:00", DayTextBoxes("31.12.", 12, 31) +
                                  OkBox(expected::WeekdayName(6), "o víkendu") +
                                  OkBox("31.12. ", "na konci")},
      // A Monday of the next year: its question, then its reminders.
      {"2006-01-02 08:00:00", QuestionBox(false) + OkBox(expected::WeekdayName(1), "týdně")},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    WriteFile(folder.path() / "DIAR.TXT", diary);
    HostRun run = RunHost("/usr/bin/faketime", {c.clock, kHost}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.clock;
    EXPECT_EQ(run.output, c.boxes) << c.clock;
  }
}

}  // namespace
