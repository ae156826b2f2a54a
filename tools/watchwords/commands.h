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
// its errors (or with --strict for its warnings) or a file that cannot be
// read or written, 2 a command line that is not understood (usage on `err`).
int RunWatchwordsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Reads a whole file as bytes; false with *error set when it cannot.
bool ReadWholeFile(const std::filesystem::path& path, std::string* data, std::string* error);

// Puts `data` at `target` by way of a temporary file in the same folder and
// a rename, so that `target` is either the old file or the whole new one.
bool ReplaceFile(const std::filesystem::path& target, std::string_view data, std::string* error);

}  // namespace watchwords
