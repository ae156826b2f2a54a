// Conversions between the code pages the UI robot meets: the case files'
// UTF-8, the program's Windows-1250 and the system's UTF-16.
#ifndef KORVANA_TESTS_WINE_CODE_PAGES_H_
#define KORVANA_TESTS_WINE_CODE_PAGES_H_

#include <windows.h>

#include <string>

#include "robot_basics.h"
#include "wide_to_utf8.h"

namespace robot {

constexpr UINT kCodePage1250 = 1250;

std::wstring Widen(const std::string& bytes, UINT codePage, DWORD flags = 0);
// UTF-16 as Windows-1250; `exact` is cleared when a character has no byte.
Bytes ToCp1250(const std::wstring& wide, bool* exact);
// Case files are UTF-8; what they describe is Windows-1250.
Bytes Utf8ToCp1250(const std::string& utf8);

}  // namespace robot

#endif  // KORVANA_TESTS_WINE_CODE_PAGES_H_
