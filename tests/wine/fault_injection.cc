// Faults made inside the program under test (see fault_injection.h).
#include "fault_injection.h"

#include <cstdint>

namespace robot {

bool StartThreadAtBadAddress(HANDLE process) {
  auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<uintptr_t>(0x10));
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, start, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

bool StartOverflowingThread(HANDLE process) {
  static const unsigned char kCallItself[] = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF};
  void* code =
      VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  if (code == nullptr) return false;
  SIZE_T written = 0;
  if (!WriteProcessMemory(process, code, kCallItself, sizeof kCallItself, &written)) return false;
  FlushInstructionCache(process, code, sizeof kCallItself);
  HANDLE thread = CreateRemoteThread(process, nullptr, 256 * 1024,
                                     reinterpret_cast<LPTHREAD_START_ROUTINE>(code), nullptr,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

}  // namespace robot
