// An edition's names are made twice: by the build (cmake/edition.cmake),
// which names the programs it makes, and by the program, which names the
// edition it hands a run to. Both must give the same names for every
// year, or a run would be handed to a file that no build makes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "console_process.h"
#include "edition_handoff.h"

namespace {

// Lines of "YEAR WINDOWS_NAME LINUX_NAME", as the build names each year.
TEST(EditionNamesTest, TheProgramNamesEachEditionAsTheBuildDoes) {
  std::ifstream names(KX_EDITION_NAMES_FILE);
  ASSERT_TRUE(names) << KX_EDITION_NAMES_FILE;
  std::string line;
  int years = 0;
  while (std::getline(names, line)) {
    std::istringstream fields(line);
    unsigned year = 0;
    std::string windows, linux;
    ASSERT_TRUE(fields >> year >> windows >> linux) << line;
    EXPECT_EQ(EditionExeName(static_cast<uint16_t>(year)).view(), windows) << year;
    EXPECT_EQ(LinuxEditionPath(windows), linux) << year;
    ++years;
  }
  EXPECT_GT(years, 0) << "no names in " << KX_EDITION_NAMES_FILE;
}

}  // namespace
