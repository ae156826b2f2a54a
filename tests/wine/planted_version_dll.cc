// A DLL planted beside a program as version.dll, as an attacker would plant
// one in a Downloads folder. It exports what programs take from the real
// version.dll (see planted_version_dll.def), each failing as if no version
// block were there. It leaves marks in its own folder: the program of every
// process that loads it in PLANTED_DLL_LOADED.TXT, and each call of its
// functions, with the module it came from, in PLANTED_DLL_CALLED.TXT.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>

namespace {

HINSTANCE g_self = nullptr;

// Appends `line` and a line end to the file `name` in the DLL's folder.
void LeaveMark(const WCHAR* name, const char* line) {
  WCHAR path[MAX_PATH + 32];
  DWORD length = GetModuleFileNameW(g_self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  while (length > 0 && path[length - 1] != L'\\') --length;
  for (size_t i = 0; i == 0 || name[i - 1] != L'\0'; ++i) path[length + i] = name[i];
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr);
  WriteFile(file, "\r\n", 2, &written, nullptr);
  CloseHandle(file);
}

// The path of the module that holds `address` (0: the process's program).
void ModulePath(const void* address, char* path, DWORD size) {
  HMODULE module = nullptr;
  if (address != nullptr && !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                static_cast<LPCSTR>(address), &module)) {
    lstrcpynA(path, "?", static_cast<int>(size));
    return;
  }
  if (GetModuleFileNameA(module, path, size) == 0) lstrcpynA(path, "?", static_cast<int>(size));
}

// Each function marks its call with the module it was called from.
BOOL NoBlock(const char* function, const void* caller) {
  char line[2 * MAX_PATH];
  lstrcpynA(line, function, MAX_PATH);
  lstrcatA(line, " from ");
  ModulePath(caller, line + lstrlenA(line), MAX_PATH);
  LeaveMark(L"PLANTED_DLL_CALLED.TXT", line);
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_self = self;
    char process[MAX_PATH];
    ModulePath(nullptr, process, MAX_PATH);
    LeaveMark(L"PLANTED_DLL_LOADED.TXT", process);
  }
  return TRUE;
}

#define KX_CALLER __builtin_return_address(0)
DWORD WINAPI PlantedSizeA(LPCSTR, LPDWORD) {
  return static_cast<DWORD>(NoBlock("GetFileVersionInfoSizeA", KX_CALLER));
}
DWORD WINAPI PlantedSizeW(LPCWSTR, LPDWORD) {
  return static_cast<DWORD>(NoBlock("GetFileVersionInfoSizeW", KX_CALLER));
}
BOOL WINAPI PlantedInfoA(LPCSTR, DWORD, DWORD, LPVOID) {
  return NoBlock("GetFileVersionInfoA", KX_CALLER);
}
BOOL WINAPI PlantedInfoW(LPCWSTR, DWORD, DWORD, LPVOID) {
  return NoBlock("GetFileVersionInfoW", KX_CALLER);
}
BOOL WINAPI PlantedQueryA(LPCVOID, LPCSTR, LPVOID*, PUINT) {
  return NoBlock("VerQueryValueA", KX_CALLER);
}
BOOL WINAPI PlantedQueryW(LPCVOID, LPCWSTR, LPVOID*, PUINT) {
  return NoBlock("VerQueryValueW", KX_CALLER);
}

}  // extern "C"
