// Conversions between UTF-8, Windows-1250 and UTF-16 (see code_pages.h).
#include "code_pages.h"

namespace robot {

std::wstring Widen(const std::string& bytes, UINT codePage, DWORD flags) {
  if (bytes.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                              nullptr, 0);
  if (n <= 0) Fail("text not in code page " + std::to_string(codePage));
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                      n);
  return wide;
}

Bytes ToCp1250(const std::wstring& wide, bool* exact) {
  *exact = true;
  if (wide.empty()) return Bytes();
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(kCodePage1250, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
  Bytes bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(kCodePage1250, WC_NO_BEST_FIT_CHARS, wide.data(),
                      static_cast<int>(wide.size()), bytes.data(), n, nullptr, &usedDefault);
  if (usedDefault) *exact = false;
  return bytes;
}

Bytes Utf8ToCp1250(const std::string& utf8) {
  bool exact = false;
  Bytes bytes = ToCp1250(Widen(utf8, CP_UTF8, MB_ERR_INVALID_CHARS), &exact);
  if (!exact) Fail("'" + utf8 + "' has a character that Windows-1250 lacks");
  return bytes;
}

}  // namespace robot
