// The boxes' texts as the system's wide functions take them: the program's
// Windows-1250 bytes converted to UTF-16, so that a box shows the same
// characters whatever the system's ANSI code page.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>

// Short texts are converted on the stack, so that the failure report, whose
// boxes hold at most 1024 characters, needs no memory from the heap.
constexpr size_t kFixedTextLength = 1280;
constexpr size_t kFixedCaptionLength = 256;

// A Windows-1250 text as UTF-16: in the caller's fixed buffer when it fits,
// else on the heap. Windows-1250 has one UTF-16 unit for each byte.
class WideText {
 public:
  WideText(const char* text, WCHAR* fixed, size_t fixedLength);
  ~WideText();
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;

  // Null when the text could not be converted.
  const WCHAR* get() const { return wide_; }

 private:
  WCHAR* heap_ = nullptr;
  WCHAR* wide_ = nullptr;
};
