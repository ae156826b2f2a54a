// How the console host starts another program: an edition beside it, or
// the desktop's opener for the web page. The program runs in the same
// terminal and the host waits for it, so the shell's prompt comes back only
// once it has ended.
#pragma once

#include <string>
#include <vector>

// How a started program went: it never ran, it ran, or it ran and ended
// with exit code 0.
enum class Started { No, Ran, Succeeded };

// Runs `path` with `arguments` (argv[0] first; `path` is found on the PATH
// when `search`) and waits for it to end.
Started RunToItsEnd(const std::string& path, const std::vector<std::string>& arguments,
                    bool search);

// A path of the program's logic (backslashes, an edition's Windows file name
// such as KX6.EXE) as the console host's file: slashes, and the file's name
// in lower case without its extension, kx6. The folders keep their case.
std::string LinuxEditionPath(std::string path);
