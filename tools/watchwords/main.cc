// watchwords_tool: checks watchwords.dat, turns it into an editable listing
// and back, and gives its texts as data for the web page.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return watchwords::RunWatchwordsTool(args, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
