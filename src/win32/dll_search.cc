// Restricts the system's search for the DLLs loaded on the program's
// behalf to the system folder (see dll_search.h).

#define WIN32_LEAN_AND_MEAN
#include "dll_search.h"

#include <windows.h>

namespace {

// A function found by GetProcAddress, which gives every function one type;
// the cast goes through the function type that stands for any.
template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

void RestrictDllSearch() {
  using Function = BOOL(WINAPI*)(DWORD);
  auto restrict = Lookup<Function>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (restrict != nullptr) restrict(LOAD_LIBRARY_SEARCH_SYSTEM32);
}
