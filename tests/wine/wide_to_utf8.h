// UTF-16 from the system as UTF-8, for what the UI robot and the installer
// driver print and compare.
#ifndef KORVANA_TESTS_WINE_WIDE_TO_UTF8_H_
#define KORVANA_TESTS_WINE_WIDE_TO_UTF8_H_

#include <windows.h>

#include <string>

inline std::string WideToUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

#endif  // KORVANA_TESTS_WINE_WIDE_TO_UTF8_H_
