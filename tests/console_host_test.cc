// Runs of the built console host kx5 itself: what it writes to the
// terminal, the diary it reads from the current folder, the edition it
// starts from its own folder and the opener it asks for the web page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "text_encoding.h"
#include "update_prompt.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kHost = KX5_BINARY;
const std::string kWatchwordsFile = KX_WATCHWORDS_DAT_PATH;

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
  TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kx5-host-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << errno;
    path_ = fs::canonical(name.data());
  }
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

// Copies the host into `folder`, as `name`, and gives its path.
fs::path CopyHost(const fs::path& folder, const std::string& name = "kx5") {
  fs::path copy = folder / name;
  fs::copy_file(kHost, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);
  return copy;
}

struct HostRun {
  int exitCode = -1;
  std::string output;
};

// Runs `program` with `arguments` in `folder`, `input` on its standard
// input (none: /dev/null), and `path` as PATH when given. Returns once the
// host and everything it started have closed its output.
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
  HostRun run;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(output[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  close(output[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  if (input) fs::remove(inputFile);
  return run;
}

std::string Cp1250(const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(Utf8ToCp1250(utf8, &bytes, nullptr)) << utf8;
  return bytes;
}

// Text `index` of the data file, read here without the program's lookup.
std::string DataFileText(size_t index) {
  std::string data = ReadFile(kWatchwordsFile);
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) start = data.find('\0', start) + 1;
  return Cp1250ToUtf8(data.substr(start, data.find('\0', start) - start));
}

// What the terminal shows for the boxes (captions and texts in UTF-8).
std::string OkBox(const std::string& caption, const std::string& text) {
  return "--- " + caption + " ---\n" + text + "\n[OK]\n\n";
}
std::string WarningBox(const std::string& text) {
  return "--- (!) Korvana 2005 ---\n" + text + "\n[OK]\n\n";
}
std::string QuestionBox(bool yes) {
  // The two carriage returns of the question show as one empty line.
  return "--- (?) Korvana 2005 ---\n"
         "Tato verze programu obsahuje pouze texty pro rok 2005. Podívejte se prosím na "
         "stránku " KX_HOME_PAGE_ADDRESS
         " po aktuálnější verzi…\n\n"
         "Mám zkusit stránku rovnou otevřít?\n[Ano/Ne] " +
         std::string(yes ? "Ano" : "Ne") + "\n\n";
}

const std::string kUndated = "[uzel na kapesníku]";

TEST(ConsoleHostTest, TheTextsOfSevenMarch) {
  TemporaryFolder folder;
  const std::string oldText = DataFileText(2 * ((3 - 1) * 31 + 7 - 1));
  const std::string newText = DataFileText(2 * ((3 - 1) * 31 + 7 - 1) + 1);
  ASSERT_FALSE(oldText.empty());
  ASSERT_FALSE(newText.empty());
  HostRun run = RunHost(kHost, {"7.3.2005"}, folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, OkBox("Tavra 7.3.2005 SZ", oldText) + OkBox("Tavra 7.3.2005 NZ", newText));
}

TEST(ConsoleHostTest, AnInvalidDateGivesTheWarningAlone) {
  TemporaryFolder folder;
  WriteFile(folder.path() / "DIAR.TXT", "undated note\r\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
  };
  const Case cases[] = {
      {{"x"}, "Neplatný parametr:   x"},
      {{"@12", "hello world", "1.1."}, "Neplatný parametr:   hello world 1.1."},
      {{""}, "Neplatný parametr:   "},
  };
  for (const Case& c : cases) {
    HostRun run = RunHost(kHost, c.arguments, folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.text;
    EXPECT_EQ(run.output, WarningBox(c.text));
  }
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
  const size_t slot = 2 * ((3 - 1) * 31 + 7 - 1);
  EXPECT_EQ(run.output, OkBox("Tavra 7.3.2005 SZ", DataFileText(slot)) +
                            OkBox("Tavra 7.3.2005 NZ", DataFileText(slot + 1)) +
                            OkBox("7.3. ", "Připomínka") + OkBox(kUndated, "poznámka bez data") +
                            OkBox("7 ", "každý měsíc"));
  // The diary is only read.
  EXPECT_EQ(ReadFile(folder.path() / "DIAR.TXT"), diary);
}

// A stand-in for another year's edition: it records its arguments, one to a
// line, and the folder it was started in.
void WriteStandIn(const fs::path& program, const fs::path& record) {
  WriteFile(program,
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" +
                (record / "arguments").string() + "'\npwd -P > '" + (record / "folder").string() +
                "'\n",
            true);
}

TEST(ConsoleHostTest, ARunForAnotherYearStartsThatYearsEdition) {
  TemporaryFolder folder;
  const fs::path program = folder.Sub("program");
  const fs::path work = folder.Sub("work");
  const fs::path record = folder.Sub("record");
  const fs::path host = CopyHost(program);
  WriteStandIn(program / "KX6.EXE", record);
  WriteFile(work / "DIAR.TXT", "undated note\r\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string recorded;
  };
  const Case cases[] = {
      {{"1.1.2006"}, "[1.1.2006]\n"},
      // "@" and "+" stay behind; a quoted date arrives as several words.
      {{"@12", "+", "1. 1. 2006", "x"}, "[1.]\n[1.]\n[2006]\n[x]\n"},
  };
  for (const Case& c : cases) {
    fs::remove(record / "arguments");
    HostRun run = RunHost(host, c.arguments, work);
    EXPECT_EQ(run.exitCode, 0) << c.recorded;
    EXPECT_EQ(run.output, "") << "no box of its own";
    EXPECT_EQ(ReadFile(record / "arguments"), c.recorded);
    EXPECT_EQ(ReadFile(record / "folder"), work.string() + "\n");
  }
}

// The boxes of a run for 1 January 2006 that started no edition, the
// question answered No at the end of input.
std::string DeclinedRunOutput() {
  return QuestionBox(false) + OkBox("1.1.2006 ", "Nový rok") + OkBox(kUndated, "poznámka");
}

TEST(ConsoleHostTest, WithNoEditionAtHandTheQuestionThenTheReminders) {
  TemporaryFolder folder;
  const fs::path host = CopyHost(folder.Sub("program"));
  WriteFile(folder.path() / "DIAR.TXT", Cp1250("1.1.2006 Nový rok\r\n1.1.2005 loni\r\npoznámka"));
  HostRun run = RunHost(host, {"1.1.2006"}, folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, DeclinedRunOutput());
}

TEST(ConsoleHostTest, ACopyOfItselfUnderTheYearsNameIsNotStarted) {
  TemporaryFolder folder;
  const fs::path program = folder.Sub("program");
  const fs::path host = CopyHost(program);
  CopyHost(program, "KX6.EXE");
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
      {"a\\b", "kx5", "a/b/KX6.EXE"},
      {"p", "kx5:old", "p/kx5:KX6.EXE"},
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
    const std::string warning =
        c.warns ? WarningBox("Webovou stránku programu se bohužel nepovedlo otevřít…")
                : std::string();
    EXPECT_EQ(run.output, QuestionBox(true) + warning + OkBox("1.1.2006 ", "Nový rok") +
                              OkBox(kUndated, "poznámka"))
        << c.what;
    if (!c.opener.empty()) {
      EXPECT_EQ(ReadFile(record / "opened"), std::string("1|") + DownloadAddress + "\n") << c.what;
    }
  }
}

}  // namespace
