// How the console host names and starts another edition.
#include "console_process.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(RunToItsEnd("/bin/sh", {"sh", "-c", "exit 0"}, false), Started::Succeeded);
  EXPECT_EQ(RunToItsEnd("/bin/sh", {"sh", "-c", "exit 3"}, false), Started::Ran);
  EXPECT_EQ(RunToItsEnd("/bin/sh", {"sh", "-c", "kill -SEGV $$"}, false), Started::Ran);
  EXPECT_EQ(RunToItsEnd("/nonexistent/kx6", {"kx6"}, false), Started::No);
  EXPECT_EQ(RunToItsEnd("sh", {"sh", "-c", "exit 0"}, true), Started::Succeeded);
  EXPECT_EQ(RunToItsEnd("no-such-opener-anywhere", {"x"}, true), Started::No);
}

}  // namespace
