#include "console_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "ascii.h"
#include "block_allocator.h"

namespace {

// The system's error codes that a failed read is reported with, as the
// Windows edition would see them.
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorReadFault = 30;

}  // namespace

std::string ProgramPath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(n));
}

int OpenRegularFile(const char* path) {
  // Without O_NONBLOCK the open itself would wait for a writer when the
  // name is a FIFO, or for a device to become ready.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// Up to `size` bytes, fewer only at the end of the file; -1 on a failure.
ssize_t ReadFully(int fd, char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

bool SameContent(const std::string& a, const std::string& b) {
  const int fa = OpenRegularFile(a.c_str());
  const int fb = fa < 0 ? -1 : OpenRegularFile(b.c_str());
  struct stat ia, ib;
  bool same = fb >= 0 && fstat(fa, &ia) == 0 && fstat(fb, &ib) == 0 && ia.st_size == ib.st_size;
  while (same) {
    char ba[4096], bb[4096];
    const ssize_t na = ReadFully(fa, ba, sizeof ba);
    const ssize_t nb = ReadFully(fb, bb, sizeof bb);
    if (na < 0 || na != nb || std::memcmp(ba, bb, static_cast<size_t>(na)) != 0) same = false;
    if (na <= 0) break;
  }
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return same;
}

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (AsciiUpper(*a) != AsciiUpper(*b)) return false;
  }
  return *a == *b;
}

std::string NameAsWindowsFindsIt(const char* name) {
  struct stat info;
  if (lstat(name, &info) == 0 || errno != ENOENT || std::strchr(name, '/') != nullptr) return name;
  std::string found = name;
  bool any = false;
  if (DIR* folder = opendir(".")) {
    while (const dirent* entry = readdir(folder)) {
      if (!EqualIgnoringCase(entry->d_name, name)) continue;
      if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
      any = true;
    }
    closedir(folder);
  }
  return found;
}

DiaryFile* DiaryFile::Open(const char* name) {
  // A folder, a FIFO or a device of that name is no diary: only a regular
  // file is read, so a run never waits on the name.
  int fd = OpenRegularFile(NameAsWindowsFindsIt(name).c_str());
  if (fd < 0) return nullptr;
  DiaryFile* diary = new (std::nothrow) DiaryFile(fd);
  if (diary == nullptr) {
    close(fd);
    ReportMemoryExhausted();
  }
  return diary;
}

DiaryFile::~DiaryFile() { close(fd_); }

uint32_t DiaryFile::ReadBytes(char* buffer, uint32_t size, uint32_t* got) {
  ssize_t n;
  do {
    n = read(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    *got = 0;
    return errno == EACCES || errno == EPERM ? kErrorAccessDenied : kErrorReadFault;
  }
  *got = static_cast<uint32_t>(n);
  return 0;
}
