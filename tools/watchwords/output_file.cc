#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "findings.h"

namespace watchwords {
namespace {

namespace fs = std::filesystem;

std::string Failure(const std::string& what, const std::string& path, int errorNumber) {
  return what + " " + path + ": " + std::strerror(errorNumber);
}

// Writes all of `data`, going on after a short write or a signal.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const size_t chunk = std::min<size_t>(data.size(), size_t{1} << 20);
    const ssize_t written = write(fd, data.data(), chunk);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool ReadLink(const std::string& path, std::string* link) {
  std::string buffer(256, '\0');
  while (true) {
    const ssize_t got = readlink(path.c_str(), buffer.data(), buffer.size());
    if (got < 0) return false;
    if (static_cast<size_t>(got) < buffer.size()) {
      buffer.resize(static_cast<size_t>(got));
      *link = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The path at the end of a chain of symbolic links that starts at `path`:
// the first one that is no link, whether or not it exists.
bool FollowLinks(std::string path, std::string* end, std::string* error) {
  constexpr int kMostLinks = 40;  // as the system's own limit
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      *end = path;
      return true;
    }
    std::string link;
    if (!ReadLink(path, &link)) {
      *error = Failure("cannot read the link", path, errno);
      return false;
    }
    path = link.empty() || link[0] == '/' ? link : (fs::path(path).parent_path() / link).string();
  }
  *error = Failure("cannot follow", path, ELOOP);
  return false;
}

// Replaces the regular file at `path` (or makes it, when `old` is null)
// by way of a temporary file beside it and a rename.
WriteOutcome ReplaceRegularFile(const std::string& path, const struct stat* old,
                                std::string_view data, std::string* error) {
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device random;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary =
        (folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp"))
            .string();
    // 0666 as any new file: the umask decides, as for a file made in place.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = Failure("cannot create", temporary, errno);
    return WriteOutcome::kUntouched;
  }
  bool written = WriteAll(fd, data);
  if (written && old != nullptr) {
    struct stat made;
    if (fstat(fd, &made) == 0 && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)) {
      // Only a privileged user may give a file away; anyone else keeps it.
      if (fchown(fd, old->st_uid, old->st_gid) != 0) {
      }
    }
    written = fchmod(fd, old->st_mode & 07777) == 0;
  }
  written = written && fsync(fd) == 0;
  int errorNumber = errno;
  if (close(fd) != 0 && written) {
    written = false;
    errorNumber = errno;
  }
  if (!written) {
    *error = Failure("cannot write", path, errorNumber);
    unlink(temporary.c_str());
    return WriteOutcome::kUntouched;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    *error = Failure("cannot replace", path, errno);
    unlink(temporary.c_str());
    return WriteOutcome::kUntouched;
  }
  return WriteOutcome::kWritten;
}

// Writes into what `path` opens, as a shell's redirection would: a
// terminal, a device, a FIFO or a pipe stays what it is.
WriteOutcome WriteInPlace(const std::string& path, const struct stat& status, std::string_view data,
                          std::ostream& notes, std::string* error) {
  if (S_ISSOCK(status.st_mode)) {
    *error = path + " is a socket, which cannot be written as a file";
    return WriteOutcome::kUntouched;
  }
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  if (S_ISREG(status.st_mode)) flags |= O_TRUNC;
  int fd = -1;
  if (S_ISFIFO(status.st_mode)) {
    fd = open(path.c_str(), flags | O_NONBLOCK);
    if (fd < 0 && errno == ENXIO) {
      notes << "watchwords_tool: nothing reads " << Printable(path)
            << " yet; waiting for a reader\n";
      notes.flush();
      fd = open(path.c_str(), flags);
    } else if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
  } else {
    fd = open(path.c_str(), flags);
  }
  if (fd < 0) {
    *error = Failure("cannot open", path, errno);
    return WriteOutcome::kUntouched;
  }
  bool written = WriteAll(fd, data);
  int errorNumber = errno;
  if (close(fd) != 0 && written) {
    written = false;
    errorNumber = errno;
  }
  if (!written) {
    *error = Failure("cannot write", path, errorNumber);
    return WriteOutcome::kPartly;
  }
  return WriteOutcome::kWritten;
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsStandardOutput(const std::string& path) {
  struct stat target;
  struct stat output;
  return stat(path.c_str(), &target) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
         target.st_dev == output.st_dev && target.st_ino == output.st_ino;
}

WriteOutcome WriteOutput(const std::string& target, std::string_view data, std::ostream& notes,
                         std::string* error) {
  struct stat status;
  if (stat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      *error = Failure("cannot write", target, errno);
      return WriteOutcome::kUntouched;
    }
    // No file yet: a new one, at the end of the links if `target` is one
    // that leads nowhere yet.
    std::string end;
    if (!FollowLinks(target, &end, error)) return WriteOutcome::kUntouched;
    return ReplaceRegularFile(end, nullptr, data, error);
  }
  if (S_ISDIR(status.st_mode)) {
    *error = target + " is a folder";
    return WriteOutcome::kUntouched;
  }
  if (!S_ISREG(status.st_mode)) return WriteInPlace(target, status, data, notes, error);

  // A regular file, perhaps by way of links: the one to replace is the file
  // the links lead to. A link of the system's own that names no path of the
  // file (such as /dev/stdout onto a file since deleted) is written through.
  std::string end;
  if (!FollowLinks(target, &end, error)) return WriteOutcome::kUntouched;
  struct stat found;
  if (lstat(end.c_str(), &found) != 0 || !S_ISREG(found.st_mode) || found.st_dev != status.st_dev ||
      found.st_ino != status.st_ino) {
    return WriteInPlace(target, status, data, notes, error);
  }
  return ReplaceRegularFile(end, &status, data, error);
}

}  // namespace watchwords
