// A program that imports from version.dll at load time, as the editions
// once did: run beside a planted version.dll, it shows that the plant and
// the load order of the test would catch a program that still did.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs:
#include <winver.h>

int main() {
  WCHAR own[MAX_PATH + 1];
  DWORD unused = 0;
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  return GetFileVersionInfoSizeW(own, &unused) == 0 ? 1 : 0;
}
