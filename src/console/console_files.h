// The files the console host reads: its own program, and the diary, found
// and read as Windows finds and the Linux user writes it.
#pragma once

#include <cstdint>
#include <string>

#include "console_linux_text.h"

// The full path of the running program; empty when the system cannot say.
std::string ProgramPath();

// A descriptor open for reading on `path` when it is a regular file (after
// any symbolic links), else -1. The open never waits, whatever the name is.
int OpenRegularFile(const char* path);

// Whether `path` is a regular file (after any symbolic links).
bool IsRegularFile(const std::string& path);

// Whether the files at `a` and `b` are regular files that can both be read
// and hold the same bytes.
bool SameContent(const std::string& a, const std::string& b);

// Whether two names are the same, ignoring the case of ASCII letters, as
// Windows compares file names.
bool EqualIgnoringCase(const char* a, const char* b);

// The name by which Windows would find `name` in the current folder, where
// case does not count: `name` itself when it exists, else the first name in
// byte order that matches it whatever the case, else `name`.
std::string NameAsWindowsFindsIt(const char* name);

// An open diary, read through the conversion of Linux text.
class DiaryFile final : public ByteSource {
 public:
  // The file `name` of the current folder, found as Windows would find it;
  // nullptr when it cannot be opened or is not a regular file.
  static DiaryFile* Open(const char* name);

  ~DiaryFile();
  DiaryFile(const DiaryFile&) = delete;
  DiaryFile& operator=(const DiaryFile&) = delete;

  DiaryTextReader& reader() { return reader_; }

  // The system's bytes, with a failure given as the error code the Windows
  // edition would see for it.
  uint32_t ReadBytes(char* buffer, uint32_t size, uint32_t* got) override;

 private:
  explicit DiaryFile(int fd) : fd_(fd), reader_(*this) {}

  int fd_;
  DiaryTextReader reader_;
};
