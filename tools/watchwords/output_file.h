// Writing the file that `build` makes, whatever its name stands for.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace watchwords {

enum class WriteOutcome {
  kWritten,    // all of it, and closed without an error
  kUntouched,  // nothing changed: the target is as it was
  kPartly,     // a target written in place got only part of it
};

// Puts `data` at `target`, as the target is:
// - a regular file, or no file at all: by way of a temporary file in the
//   same folder and a rename, so that the target is either the old file or
//   the whole new one; the new file keeps the old one's permissions (and its
//   owner and group, where the system allows);
// - a symbolic link: followed to the file it leads to, which is written as
//   above; the link stays as it is;
// - anything else (a terminal, a device, a FIFO, /dev/stdout onto a pipe):
//   opened and written in place, never removed or replaced. A FIFO that no
//   one reads yet is waited for, with a note on `notes`.
// Anything but kWritten comes with *error set; a temporary file is removed.
WriteOutcome WriteOutput(const std::string& target, std::string_view data, std::ostream& notes,
                         std::string* error);

// Whether `a` and `b` name one and the same existing file (the same device
// and inode), by whatever names and links.
bool IsSameFile(const std::string& a, const std::string& b);

// Whether `path` names what the process's standard output goes to, such as
// /dev/stdout does.
bool IsStandardOutput(const std::string& path);

}  // namespace watchwords
