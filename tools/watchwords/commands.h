// The commands of watchwords_tool, callable in-process: the program's main
// only hands its arguments and standard streams to RunWatchwordsTool.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace watchwords {

// Exit codes: 0 done (warnings, if any, on `err`), 1 an input refused for
// its errors (or with --strict for its warnings), a file that cannot be read
// or written, or memory running out, 2 a command line that is not understood
// (usage on `err`). `outIsTerminal` says that `out` is shown on a
// terminal rather than kept.
int RunWatchwordsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      bool outIsTerminal = false);

// Reads a whole file as bytes; false with *error set when it cannot.
bool ReadWholeFile(const std::filesystem::path& path, std::string* data, std::string* error);

struct DatInput {
  // The file's bytes, when it holds no more than kMostReadStrings strings;
  // else empty, as nothing is made of them.
  std::string data;
  size_t strings = 0;  // each NUL ends one; bytes after the last make one more
  // False when the file, one without an end such as a device, was read only
  // until it held more than kMostReadStrings (`strings` is then one more).
  bool allCounted = true;
};

// Reads a data file, keeping its bytes only while they may be a watchwords
// file, so that memory stays small whatever the file holds; false with
// *error set when it cannot be read.
bool ReadDatFile(const std::filesystem::path& path, DatInput* input, std::string* error);

}  // namespace watchwords
