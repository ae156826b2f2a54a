#include "console_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

bool SameContent(const std::string& a, const std::string& b) {
  FILE* fa = std::fopen(a.c_str(), "rb");
  FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa != nullptr && fb != nullptr;
  while (same) {
    char ba[4096], bb[4096];
    size_t na = std::fread(ba, 1, sizeof ba, fa);
    size_t nb = std::fread(bb, 1, sizeof bb, fb);
    if (na != nb || std::memcmp(ba, bb, na) != 0) same = false;
    if (na == 0) break;
  }
  if (fa != nullptr) std::fclose(fa);
  if (fb != nullptr) std::fclose(fb);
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
  int fd = open(NameAsWindowsFindsIt(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return nullptr;
  }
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
