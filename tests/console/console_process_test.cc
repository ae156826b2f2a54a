// How the console host names and starts another edition.
#include "console_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(ConsoleProcessTest, AnEditionsWindowsPathAsItsLinuxFile) {
  struct Case {
    const char* windows;
    const char* linux;
  } cases[] = {
      {"\\home\\Anna\\Korvana\\KX6.EXE", "/home/Anna/Korvana/kx6"},  // folders keep their case
      {"\\opt\\kx\\KX10.EXE", "/opt/kx/kx10"},
      {"\\opt\\KX.EXE", "/opt/kx"},
      {"KX6.exe", "kx6"},                       // no folder
      {"\\opt\\X.EXE\\KX6", "/opt/X.EXE/kx6"},  // an extension only at the end of the name
      {"\\opt\\EXE", "/opt/exe"},               // too short to have one
  };
  for (const Case& c : cases) EXPECT_EQ(LinuxEditionPath(c.windows), c.linux) << c.windows;
}

TEST(ConsoleProcessTest, AProgramCountsAsStartedOnceItRunsWhateverItsExitCode) {
  EXPECT_EQ(RunToItsEnd("/bin/sh", {"sh", "-c", "exit 0"}), Started::Succeeded);
  EXPECT_EQ(RunToItsEnd("/bin/sh", {"sh", "-c", "exit 3"}), Started::Ran);
  EXPECT_EQ(RunToItsEnd("/bin/sh", {"sh", "-c", "kill -SEGV $$"}), Started::Ran);
  EXPECT_EQ(RunToItsEnd("/nonexistent/kx6", {"kx6"}), Started::No);
  // Never looked for on the PATH.
  EXPECT_EQ(RunToItsEnd("sh", {"sh", "-c", "exit 0"}), Started::No);
}

TEST(ConsoleProcessTest, TheFoldersWhereAProgramIsLookedFor) {
  // The system's default path, as the C library gives it.
  std::string system(confstr(_CS_PATH, nullptr, 0), '\0');
  confstr(_CS_PATH, system.data(), system.size());
  system.pop_back();
  ASSERT_FALSE(system.empty());
  std::vector<std::string> systemFolders;
  for (size_t start = 0;;) {
    const size_t colon = system.find(':', start);
    systemFolders.push_back(system.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  struct Case {
    const char* path;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {"/usr/local/bin:/usr/bin", {"/usr/local/bin", "/usr/bin"}},
      // An empty entry and a relative one would look in the current folder.
      {":/usr/bin", {"/usr/bin"}},
      {"/usr/bin::/bin:", {"/usr/bin", "/bin"}},
      {".:bin:./x:/opt/a b/", {"/opt/a b/"}},
      {":", {}},
      {"", systemFolders},
      {nullptr, systemFolders},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramFolders(c.path), c.folders) << (c.path != nullptr ? c.path : "(unset)");
  }
}

TEST(ConsoleProcessTest, AProgramIsFoundAsAnExecutableFileInTheFolders) {
  EXPECT_EQ(FindProgram("sh", {"/nonexistent", "/bin"}), "/bin/sh");
  EXPECT_EQ(FindProgram("sh", {"/bin/"}), "/bin/sh");
  // A folder and a file that cannot be run are passed over.
  EXPECT_EQ(FindProgram("bin", {"/", "/usr"}), "");
  EXPECT_EQ(FindProgram("passwd", {"/etc", "/usr/bin"}), "/usr/bin/passwd");
  EXPECT_EQ(FindProgram("no-such-opener-anywhere", {"/bin", "/usr/bin"}), "");
  EXPECT_EQ(FindProgram("sh", {}), "");
}

}  // namespace
