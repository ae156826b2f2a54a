// Shims and a watched call, set up at the program's entry point under the
// robot as its debugger (see startup_shims.h).
#include "startup_shims.h"

// After windows.h, which it needs:
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

#include "robot_basics.h"
#include "window_automation.h"

namespace robot {

namespace {

// How long the program may take from its entry point to the watched call.
constexpr DWORD kWatchTimeoutMs = 10000;
constexpr unsigned char kBreakpoint = 0xCC;

std::string ReadRemote(HANDLE process, uintptr_t address, size_t size) {
  std::string bytes(size, '\0');
  SIZE_T got = 0;
  if (!ReadProcessMemory(process, reinterpret_cast<const void*>(address), bytes.data(), size,
                         &got) ||
      got != size) {
    Fail("cannot read the program's memory at " + std::to_string(address));
  }
  return bytes;
}

uint32_t ReadRemote32(HANDLE process, uintptr_t address) {
  std::string bytes = ReadRemote(process, address, 4);
  uint32_t value = 0;
  std::memcpy(&value, bytes.data(), 4);
  return value;
}

// Writes into the program's memory whatever its protection, code included.
void WriteRemote(HANDLE process, uintptr_t address, const void* bytes, size_t size) {
  void* at = reinterpret_cast<void*>(address);
  DWORD old = 0;
  if (!VirtualProtectEx(process, at, size, PAGE_EXECUTE_READWRITE, &old)) {
    Fail("cannot unprotect the program's memory at " + std::to_string(address));
  }
  SIZE_T written = 0;
  bool ok = WriteProcessMemory(process, at, bytes, size, &written) && written == size;
  VirtualProtectEx(process, at, size, old, &old);
  FlushInstructionCache(process, at, size);
  if (!ok) Fail("cannot write the program's memory at " + std::to_string(address));
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The address of the import address table's slot for DLL!FUNCTION in the
// image loaded at BASE, found by name as the loader bound it.
uintptr_t ImportSlot(HANDLE process, uintptr_t base, const std::string& dll,
                     const std::string& function) {
  uint32_t header = ReadRemote32(process, base + 0x3C);
  // The import directory: data directory 1 of the 32-bit optional header.
  uint32_t imports = ReadRemote32(process, base + header + 24 + 96 + 8);
  if (imports == 0) Fail("the program imports nothing");
  for (uintptr_t descriptor = base + imports;; descriptor += 20) {
    uint32_t names = ReadRemote32(process, descriptor);
    uint32_t dllName = ReadRemote32(process, descriptor + 12);
    uint32_t slots = ReadRemote32(process, descriptor + 16);
    if (dllName == 0) break;
    std::string name = ReadRemote(process, base + dllName, 64);
    name.resize(std::strlen(name.c_str()));
    if (Lower(name) != dll) continue;
    for (uintptr_t i = 0;; ++i) {
      uint32_t entry = ReadRemote32(process, base + (names != 0 ? names : slots) + 4 * i);
      if (entry == 0) break;
      if (entry & 0x80000000u) continue;  // by ordinal
      std::string imported = ReadRemote(process, base + entry + 2, function.size() + 1);
      if (imported == function + std::string(1, '\0')) return base + slots + 4 * i;
    }
  }
  Fail("the program does not import " + function + " from " + dll);
}

// A stub in the program's memory; the four bytes after CODE hold the
// address of the real function, which the code reaches through
// `slotAt` (the offset of a 32-bit absolute address to be filled in).
uintptr_t PlaceStub(HANDLE process, std::vector<unsigned char> code, size_t slotAt, uint32_t real) {
  void* memory =
      VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  if (memory == nullptr) Fail("cannot allocate a stub in the program");
  auto at = reinterpret_cast<uintptr_t>(memory);
  uint32_t slot = static_cast<uint32_t>(at + code.size());
  std::memcpy(&code[slotAt], &slot, 4);
  code.resize(code.size() + 4);
  std::memcpy(&code[code.size() - 4], &real, 4);
  WriteRemote(process, at, code.data(), code.size());
  return at;
}

// MessageBoxW(owner, text, caption, type): with an owner, fails with
// ERROR_INVALID_WINDOW_HANDLE; without one, the real function.
uintptr_t BoxOwnerFailsStub(HANDLE process, uint32_t real) {
  return PlaceStub(process,
                   {
                       0x8B, 0x44, 0x24, 0x04,              // mov eax, [esp+4]   (owner)
                       0x85, 0xC0,                          // test eax, eax
                       0x74, 0x10,                          // jz real
                       0x64, 0xC7, 0x05, 0x34, 0x00, 0x00,  // mov dword fs:[0x34] (last error),
                       0x00, 0x78, 0x05, 0x00, 0x00,        //   1400
                       0x31, 0xC0,                          // xor eax, eax
                       0xC2, 0x10, 0x00,                    // ret 16
                       0xFF, 0x25, 0,    0,    0,    0,     // real: jmp [slot]
                   },
                   26, real);
}

// GetModuleFileNameA(module, buffer, size): the real function, then the
// buffer after the terminating zero filled with backslashes.
uintptr_t OwnPathGarbageStub(HANDLE process, uint32_t real) {
  return PlaceStub(process,
                   {
                       0xFF, 0x74, 0x24, 0x0C,        // push [esp+12]   (size)
                       0xFF, 0x74, 0x24, 0x0C,        // push [esp+12]   (buffer)
                       0xFF, 0x74, 0x24, 0x0C,        // push [esp+12]   (module)
                       0xFF, 0x15, 0,    0,    0, 0,  // call [slot]     eax = length
                       0x57,                          // push edi
                       0x51,                          // push ecx
                       0x8B, 0x4C, 0x24, 0x14,        // mov ecx, [esp+20]   (size)
                       0x29, 0xC1,                    // sub ecx, eax
                       0x49,                          // dec ecx         bytes after the zero
                       0x7E, 0x0F,                    // jle done
                       0x8B, 0x7C, 0x24, 0x10,        // mov edi, [esp+16]   (buffer)
                       0x8D, 0x7C, 0x07, 0x01,        // lea edi, [edi+eax+1]
                       0x50,                          // push eax
                       0xB0, 0x5C,                    // mov al, '\'
                       0xFC,                          // cld
                       0xF3, 0xAA,                    // rep stosb
                       0x58,                          // pop eax
                       0x59,                          // done: pop ecx
                       0x5F,                          // pop edi
                       0xC2, 0x0C, 0x00,              // ret 12
                   },
                   14, real);
}

void Put32(std::vector<unsigned char>& code, size_t at, uint32_t value) {
  std::memcpy(&code[at], &value, 4);
}

// GetLocalTime(time): fills the SYSTEMTIME with the case's clock, 8:00 in
// the morning, and never asks the system.
uintptr_t ClockStub(HANDLE process, const ShimClock& clock) {
  std::vector<unsigned char> code = {
      0x8B, 0x44, 0x24, 0x04,           // mov eax, [esp+4]   (time)
      0xC7, 0x00, 0,    0,    0, 0,     // mov dword [eax], year | month << 16
      0xC7, 0x40, 0x04, 0,    0, 0, 0,  // mov dword [eax+4], weekday | day << 16
      0xC7, 0x40, 0x08, 8,    0, 0, 0,  // mov dword [eax+8], 8 h 0 min
      0xC7, 0x40, 0x0C, 0,    0, 0, 0,  // mov dword [eax+12], 0 s 0 ms
      0xC2, 0x04, 0x00,                 // ret 4
  };
  Put32(code, 6, clock.Year | static_cast<uint32_t>(clock.Month) << 16);
  Put32(code, 13, clock.Weekday | static_cast<uint32_t>(clock.Day) << 16);
  // The real function's address after the code is never used.
  code.insert(code.end(), {0xFF, 0x25, 0, 0, 0, 0});
  return PlaceStub(process, code, code.size() - 4, 0);
}

// ReadFile(file, buffer, size, read, overlapped): reads nothing, sets the
// last error to the case's and fails.
uintptr_t ReadFailsStub(HANDLE process, uint32_t error) {
  std::vector<unsigned char> code = {
      0x8B, 0x44, 0x24, 0x10,                    // mov eax, [esp+16]  (read)
      0x85, 0xC0,                                // test eax, eax
      0x74, 0x06,                                // jz no_count
      0xC7, 0x00, 0x00, 0x00, 0x00, 0x00,        // mov dword [eax], 0
      0x64, 0xC7, 0x05, 0x34, 0x00, 0x00, 0x00,  // no_count: mov dword fs:[0x34] (last error),
      0,    0,    0,    0,                       //   error
      0x31, 0xC0,                                // xor eax, eax
      0xC2, 0x14, 0x00,                          // ret 20
  };
  Put32(code, 21, error);
  code.insert(code.end(), {0xFF, 0x25, 0, 0, 0, 0});
  return PlaceStub(process, code, code.size() - 4, 0);
}

void ApplyShim(HANDLE process, uintptr_t base, const std::string& shim) {
  std::string dll, function;
  uintptr_t stub = 0;
  uintptr_t slot = 0;
  ShimClock clock;
  uint32_t error = 0;
  if (shim == "box-owner-fails") {
    slot = ImportSlot(process, base, "user32.dll", "MessageBoxW");
    stub = BoxOwnerFailsStub(process, ReadRemote32(process, slot));
  } else if (shim == "own-path-garbage") {
    slot = ImportSlot(process, base, "kernel32.dll", "GetModuleFileNameA");
    stub = OwnPathGarbageStub(process, ReadRemote32(process, slot));
  } else if (ReadClockShim(shim, &clock)) {
    slot = ImportSlot(process, base, "kernel32.dll", "GetLocalTime");
    stub = ClockStub(process, clock);
  } else if (ReadReadFailsShim(shim, &error)) {
    slot = ImportSlot(process, base, "kernel32.dll", "ReadFile");
    stub = ReadFailsStub(process, error);
  } else {
    Fail("unknown shim " + shim);
  }
  const uint32_t stub32 = static_cast<uint32_t>(stub);
  WriteRemote(process, slot, &stub32, 4);
}

// Where kernel32's FUNCTION is in the program: the robot's own address of
// it, moved by the difference between the two processes' bases of the
// module that holds it (kernel32 may forward it to another DLL).
uintptr_t RemoteFunction(DWORD processId, const std::string& function) {
  FARPROC local = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), function.c_str());
  if (local == nullptr) Fail("kernel32 has no " + function);
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(local), &module)) {
    Fail("no module holds " + function);
  }
  char name[MAX_PATH] = {};
  GetModuleFileNameA(module, name, MAX_PATH);
  std::string base = Lower(std::string(name).substr(std::string(name).find_last_of("\\/") + 1));
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) Fail("cannot list the program's modules");
  MODULEENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  uintptr_t found = 0;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
    if (Lower(entry.szModule) == base) {
      found = reinterpret_cast<uintptr_t>(entry.modBaseAddr) +
              (reinterpret_cast<uintptr_t>(local) - reinterpret_cast<uintptr_t>(module));
    }
  }
  CloseHandle(snapshot);
  if (found == 0) Fail("the program has not loaded " + base);
  return found;
}

// Sets the thread's next instruction back to ADDRESS, where a breakpoint
// stood.
void ResumeAt(DWORD threadId, uintptr_t address, uint32_t* firstArgument) {
  HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, threadId);
  if (thread == nullptr) Fail("cannot open the program's thread");
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_CONTROL;
  if (!GetThreadContext(thread, &context)) Fail("cannot read the program's registers");
  context.Eip = static_cast<DWORD>(address);
  bool ok = SetThreadContext(thread, &context) != FALSE;
  if (firstArgument != nullptr) *firstArgument = context.Esp + 4;  // its address, read below
  CloseHandle(thread);
  if (!ok) Fail("cannot set the program's registers");
}

}  // namespace

bool ReadClockShim(const std::string& shim, ShimClock* clock) {
  int year = 0, month = 0, day = 0;
  char end = 0;
  if (std::sscanf(shim.c_str(), "clock %4d-%2d-%2d%c", &year, &month, &day, &end) != 3 ||
      year < 1601 || month < 1 || month > 12 || day < 1 || day > 31) {
    return false;
  }
  clock->Year = static_cast<WORD>(year);
  clock->Month = static_cast<WORD>(month);
  clock->Day = static_cast<WORD>(day);
  // The day of the week of the Gregorian calendar (0 = Sunday).
  static const int kMonthOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int y = month < 3 ? year - 1 : year;
  clock->Weekday =
      static_cast<WORD>((y + y / 4 - y / 100 + y / 400 + kMonthOffsets[month - 1] + day) % 7);
  return true;
}

bool ReadReadFailsShim(const std::string& shim, uint32_t* error) {
  unsigned long value = 0;
  char end = 0;
  if (std::sscanf(shim.c_str(), "read-fails %lu%c", &value, &end) != 1) return false;
  *error = static_cast<uint32_t>(value);
  return true;
}

bool IsKnownShim(const std::string& name) {
  ShimClock clock;
  uint32_t error = 0;
  return name == "box-owner-fails" || name == "own-path-garbage" || ReadClockShim(name, &clock) ||
         ReadReadFailsShim(name, &error);
}

PROCESS_INFORMATION StartWithShims(const std::string& commandLine, const std::string& folder,
                                   const std::vector<std::string>& shims, StartupWatch* watch) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> writable(commandLine.begin(), commandLine.end());
  writable.push_back('\0');
  // Only this process: the editions it starts run undebugged.
  if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                      nullptr, folder.c_str(), &startup, &process)) {
    Fail("cannot start " + commandLine + ": error " + std::to_string(GetLastError()));
  }
  DebugSetProcessKillOnExit(FALSE);
  uintptr_t base = 0, entry = 0, watched = 0;
  char entryByte = 0, watchedByte = 0;
  bool atEntry = false, done = false;
  DWORD watchStart = 0;
  bool exited = false;
  while (!done) {
    if (atEntry && GetTickCount() - watchStart > kWatchTimeoutMs) {
      // The call never came: the breakpoint goes, the program runs on.
      WriteRemote(process.hProcess, watched, &watchedByte, 1);
      break;
    }
    DEBUG_EVENT event = {};
    if (!WaitForDebugEvent(&event, 20)) {
      // The program runs between events; the robot's windows must answer.
      PumpFor(0);
      continue;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile != nullptr)
          CloseHandle(event.u.CreateProcessInfo.hFile);
        base = reinterpret_cast<uintptr_t>(event.u.CreateProcessInfo.lpBaseOfImage);
        entry = reinterpret_cast<uintptr_t>(event.u.CreateProcessInfo.lpStartAddress);
        entryByte = ReadRemote(process.hProcess, entry, 1)[0];
        WriteRemote(process.hProcess, entry, &kBreakpoint, 1);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        auto address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
        if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
          status = DBG_EXCEPTION_NOT_HANDLED;
        } else if (address == entry && !atEntry) {
          WriteRemote(process.hProcess, entry, &entryByte, 1);
          ResumeAt(event.dwThreadId, entry, nullptr);
          for (const std::string& shim : shims) ApplyShim(process.hProcess, base, shim);
          if (watch->Function.empty()) {
            done = true;
          } else {
            watched = RemoteFunction(process.dwProcessId, watch->Function);
            watchedByte = ReadRemote(process.hProcess, watched, 1)[0];
            WriteRemote(process.hProcess, watched, &kBreakpoint, 1);
            atEntry = true;
            watchStart = GetTickCount();
          }
        } else if (address == watched && atEntry) {
          WriteRemote(process.hProcess, watched, &watchedByte, 1);
          uint32_t argumentAt = 0;
          ResumeAt(event.dwThreadId, watched, &argumentAt);
          watch->Called = true;
          watch->Argument = ReadRemote32(process.hProcess, argumentAt);
          done = true;
        }
        // Any other breakpoint (the loader's first) is passed over.
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        done = exited = true;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  if (!exited && !DebugActiveProcessStop(process.dwProcessId)) {
    Fail("cannot stop debugging the program: error " + std::to_string(GetLastError()));
  }
  return process;
}

}  // namespace robot
