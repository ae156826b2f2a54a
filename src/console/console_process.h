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

// Runs the program at `path` with `arguments` (argv[0] first) and waits for
// it to end.
Started RunToItsEnd(const std::string& path, const std::vector<std::string>& arguments);

// The folders where a program named without a folder is looked for, in
// order: the absolute folders of `pathVariable` (the value of PATH, or null
// when it is unset), or the system's default path when it is empty or
// unset. An empty entry, which a shell would take for the current folder,
// and every relative one are left out: a program found there would depend
// on where the user happened to be.
std::vector<std::string> ProgramFolders(const char* pathVariable);

// The first executable regular file named `name` in `folders`; empty when
// there is none.
std::string FindProgram(const std::string& name, const std::vector<std::string>& folders);

// A path of the program's logic (backslashes, an edition's Windows file name
// such as KX6.EXE) as the console host's file: slashes, and the file's name
// in lower case without its extension, kx6. The folders keep their case.
std::string LinuxEditionPath(std::string path);
