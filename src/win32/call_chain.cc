// The chain of calling routines and the processor exceptions of the
// failure report (see call_chain.h).
#define WIN32_LEAN_AND_MEAN
#include "call_chain.h"

#include <windows.h>

#include "fatal_failure.h"

namespace {

// The running thread's information block, which NtCurrentTeb also reads
// (NT_TIB::Self at FS:[0x18]); GCC 12 takes that header's segment read for
// an access to address 0x18 and warns.
const NT_TIB* ThreadInformation() {
  const NT_TIB* self;
  asm("movl %%fs:0x18, %0" : "=r"(self));
  return self;
}

Platform* g_reporter = nullptr;

// The failure being reported, kept off the stack: after a stack overflow the
// filter has little stack left.
struct PendingReport {
  uint32_t Number = 0;
  FailurePlace Place;
};
PendingReport g_pending;
volatile LONG g_reporting = 0;
volatile DWORD g_reportingThread = 0;

DWORD WINAPI ReportOnFreshStack(void*) {
  g_reportingThread = GetCurrentThreadId();
  ReportFatalFailure(*g_reporter, g_pending.Number, g_pending.Place);
}

LONG WINAPI OnException(EXCEPTION_POINTERS* exception) {
  uint32_t number = ExceptionFailureNumber(exception->ExceptionRecord->ExceptionCode);
  if (number == 0 || g_reporter == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  if (InterlockedExchange(&g_reporting, 1) != 0) {
    // Another failure is being reported. If it is this thread's report that
    // failed, the process ends with the first failure's number; any other
    // thread waits for the report to end the process.
    if (g_reportingThread == GetCurrentThreadId()) g_reporter->EndProcess(g_pending.Number & 0xFF);
    for (;;) Sleep(INFINITE);
  }
  g_pending.Number = number;
  g_pending.Place.Address = static_cast<uint32_t>(
      reinterpret_cast<uintptr_t>(exception->ExceptionRecord->ExceptionAddress));
  WalkFrames(exception->ContextRecord->Ebp, &g_pending.Place);
  // The boxes need far more stack than a thread that overflowed its own has
  // left, so the report runs on a thread of its own.
  HANDLE thread = CreateThread(nullptr, 0, ReportOnFreshStack, nullptr, 0, nullptr);
  if (thread != nullptr) WaitForSingleObject(thread, INFINITE);
  g_reportingThread = GetCurrentThreadId();
  ReportFatalFailure(*g_reporter, g_pending.Number, g_pending.Place);
}

}  // namespace

// Every routine is built with a frame pointer: at the address in EBP lies
// the caller's EBP, and above it the return address into the caller. The
// walk stays inside the thread's stack and goes up only, so a damaged chain
// ends it instead of faulting.
void WalkFrames(uintptr_t frame, FailurePlace* place) {
  const NT_TIB* tib = ThreadInformation();
  uintptr_t low = reinterpret_cast<uintptr_t>(tib->StackLimit);
  uintptr_t high = reinterpret_cast<uintptr_t>(tib->StackBase);
  place->CallerCount = 0;
  while (place->CallerCount < FailurePlace::kMaxCallers) {
    if (frame % 4 != 0 || frame < low || high < 8 || frame > high - 8) break;
    const uint32_t* slots = reinterpret_cast<const uint32_t*>(frame);
    if (slots[1] == 0) break;
    place->Callers[place->CallerCount++] = slots[1];
    uintptr_t next = slots[0];
    if (next <= frame) break;
    frame = next;
  }
}

void InstallFailureFilter(Platform* reporter) {
  g_reporter = reporter;
  SetUnhandledExceptionFilter(OnException);
}
