// The Windows edition's host: the platform interface on Win32, one system
// call for each operation, and the program's entry point.
//
// The program is linked without the C runtime's start-up code, which would
// parse a command line the program does not use and set up what it does not
// need: WinMainCRTStartup below is the process's entry point itself and runs
// the static constructors, should there be any. What the logic takes from
// msvcrt.dll (realloc, free, memmove and the like) works from the moment the
// system has loaded that DLL.
//
// The program imports only from the system's known DLLs (kernel32, user32,
// shell32, msvcrt), which Windows never looks for beside the program, and
// loads no other DLL: any other DLL would be looked for in the program's
// own folder first, where anyone who can write there (a Downloads folder, a
// per-user install) could plant one. Version blocks are therefore read
// with the resource functions of kernel32, not through version.dll.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs:
#include <shellapi.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_allocator.h"
#include "fatal_failure.h"
#include "platform.h"
#include "program_run.h"
#include "text.h"

// The base the program is linked for, which the build gives the linker
// too: the addresses of the map file stand there. The loader may move the
// image elsewhere, and then writes the new base into its headers.
#ifndef KX_PREFERRED_IMAGE_BASE
#error "KX_PREFERRED_IMAGE_BASE must be set by the build"
#endif

namespace {

constexpr UINT kCodePage1250 = 1250;

// ---------------------------------------------------------------------------
// Where DLLs come from

// A function found by GetProcAddress, which gives every function one type;
// the cast goes through the function type that stands for any.
template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// From now on the system looks for the DLLs it loads for the program (those
// that the shell and the controls load by name) in the system folder only.
// Systems without the function keep their order.
void RestrictDllSearch() {
  using Function = BOOL(WINAPI*)(DWORD);
  auto restrict = Lookup<Function>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (restrict != nullptr) restrict(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// ---------------------------------------------------------------------------
// Texts for the boxes

// Short texts are converted on the stack, so that the failure report, whose
// boxes hold at most 1024 characters, needs no memory from the heap.
constexpr size_t kFixedTextLength = 1280;
constexpr size_t kFixedCaptionLength = 256;
// The longest text converted at all: its UTF-16 size must fit an int.
constexpr size_t kLongestText = 0x3FFFFFFE;

// A Windows-1250 text as UTF-16: in the caller's fixed buffer when it fits,
// else on the heap. Windows-1250 has one UTF-16 unit for each byte.
class WideText {
 public:
  WideText(const char* text, WCHAR* fixed, size_t fixedLength) {
    size_t length = std::strlen(text);
    if (length < fixedLength) {
      wide_ = fixed;
    } else if (length <= kLongestText) {
      heap_ = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(WCHAR)));
      wide_ = heap_;
    }
    if (wide_ == nullptr) return;
    int count = static_cast<int>(length + 1);
    if (MultiByteToWideChar(kCodePage1250, 0, text, count, wide_, count) != count) wide_ = nullptr;
  }
  ~WideText() {
    if (heap_ != nullptr) HeapFree(GetProcessHeap(), 0, heap_);
  }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;

  // Null when the text could not be converted.
  const WCHAR* get() const { return wide_; }

 private:
  WCHAR* heap_ = nullptr;
  WCHAR* wide_ = nullptr;
};

HWND WindowOf(WindowHandle handle) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
}

WindowHandle HandleOf(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<uintptr_t>(window));
}

// ---------------------------------------------------------------------------
// Version blocks

// One node of a version block: its length, the length of its value, its
// type (1: the value is text), its key, then its value and its children,
// each starting on a multiple of four bytes.
struct VersionNode {
  const unsigned char* Start = nullptr;
  size_t Length = 0;  // the whole node, its children included
  const WCHAR* Key = nullptr;
  const unsigned char* Value = nullptr;
  size_t ValueBytes = 0;
  size_t ChildrenAt = 0;  // where its first child would start
};

size_t AlignTo4(size_t offset) { return (offset + 3) & ~static_cast<size_t>(3); }

WORD ReadWord(const unsigned char* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

// Reads the node at `at`, of which `available` bytes lie inside the block.
// False when the node does not fit: a damaged block ends the search.
bool ReadNode(const unsigned char* at, size_t available, VersionNode* node) {
  if (available < 6) return false;
  size_t length = ReadWord(at);
  size_t valueLength = ReadWord(at + 2);
  WORD type = ReadWord(at + 4);
  if (length < 6 || length > available) return false;
  size_t offset = 6;
  while (offset + 2 <= length && ReadWord(at + offset) != 0) offset += 2;
  if (offset + 2 > length) return false;  // no end to the key
  node->Start = at;
  node->Length = length;
  node->Key = reinterpret_cast<const WCHAR*>(at + 6);
  offset = AlignTo4(offset + 2);
  node->ValueBytes = type == 1 ? valueLength * 2 : valueLength;
  if (offset + node->ValueBytes > length) node->ValueBytes = offset < length ? length - offset : 0;
  node->Value = at + offset;
  node->ChildrenAt = AlignTo4(offset + node->ValueBytes);
  return true;
}

// The child of `parent` whose key is `key` (ASCII, compared without regard
// to case, as the system's version functions compare keys).
bool FindChild(const VersionNode& parent, const char* key, VersionNode* child) {
  for (size_t at = parent.ChildrenAt; at < parent.Length; at = AlignTo4(at + child->Length)) {
    if (!ReadNode(parent.Start + at, parent.Length - at, child)) return false;
    size_t i = 0;
    for (; key[i] != '\0'; ++i) {
      WCHAR c = child->Key[i];
      if (c >= L'a' && c <= L'z') c = static_cast<WCHAR>(c - L'a' + L'A');
      char k = key[i] >= 'a' && key[i] <= 'z' ? static_cast<char>(key[i] - 'a' + 'A') : key[i];
      if (c != static_cast<WCHAR>(k)) break;
    }
    if (key[i] == '\0' && child->Key[i] == L'\0') return true;
  }
  return false;
}

// The version block of a program, from its resources: of the running
// program itself, or of a program file, loaded as data only (nothing of it
// runs, and nothing it imports is loaded).
class VersionBlock {
 public:
  // The running program's own block.
  VersionBlock() { Find(GetModuleHandleW(nullptr)); }

  explicit VersionBlock(const char* path) {
    file_ = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (file_ != nullptr) Find(file_);
  }
  ~VersionBlock() {
    if (file_ != nullptr) FreeLibrary(file_);
  }
  VersionBlock(const VersionBlock&) = delete;
  VersionBlock& operator=(const VersionBlock&) = delete;

  bool present() const { return root_.Start != nullptr; }

  // The string `name` (ASCII) of the block's first language, or null. The
  // strings are read in UTF-16, so that comparing them does not depend on
  // the system's ANSI code page.
  const WCHAR* Value(const char* name, UINT* length) const {
    if (!present()) return nullptr;
    VersionNode files, translation, table, value;
    if (!FindChild(root_, "VarFileInfo", &files) ||
        !FindChild(files, "Translation", &translation) || translation.ValueBytes < 4) {
      return nullptr;
    }
    char key[9];
    PutHex4(key, ReadWord(translation.Value));
    PutHex4(key + 4, ReadWord(translation.Value + 2));
    key[8] = '\0';
    if (!FindChild(root_, "StringFileInfo", &files) || !FindChild(files, key, &table) ||
        !FindChild(table, name, &value)) {
      return nullptr;
    }
    *length = static_cast<UINT>(value.ValueBytes / 2);
    return reinterpret_cast<const WCHAR*>(value.Value);
  }

 private:
  static void PutHex4(char* out, WORD value) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) out[i] = kDigits[(value >> (12 - 4 * i)) & 0xF];
  }

  void Find(HMODULE module) {
    // Resource 1 of type 16 (RT_VERSION), as the system's version functions find it.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    if (found == nullptr) return;
    DWORD size = SizeofResource(module, found);
    const void* data = LockResource(LoadResource(module, found));
    VersionNode root;
    if (data == nullptr || !ReadNode(static_cast<const unsigned char*>(data), size, &root)) return;
    root_ = root;
  }

  HMODULE file_ = nullptr;
  VersionNode root_;
};

// Compares a string of two version blocks; the lengths the system gives may
// or may not count the terminating NUL, so each ends at its NUL.
bool SameValue(const VersionBlock& a, const VersionBlock& b, const char* name) {
  UINT lengthA = 0, lengthB = 0;
  const WCHAR* valueA = a.Value(name, &lengthA);
  const WCHAR* valueB = b.Value(name, &lengthB);
  if (valueA == nullptr || valueB == nullptr) return false;
  while (lengthA > 0 && valueA[lengthA - 1] == L'\0') --lengthA;
  while (lengthB > 0 && valueB[lengthB - 1] == L'\0') --lengthB;
  if (lengthA != lengthB) return false;
  for (UINT i = 0; i < lengthA; ++i) {
    if (valueA[i] != valueB[i]) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The chain of calling routines

// The running thread's information block, which NtCurrentTeb also reads
// (NT_TIB::Self at FS:[0x18]); GCC 12 takes that header's segment read for
// an access to address 0x18 and warns.
const NT_TIB* ThreadInformation() {
  const NT_TIB* self;
  asm("movl %%fs:0x18, %0" : "=r"(self));
  return self;
}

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

// ---------------------------------------------------------------------------
// Processor exceptions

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

// ---------------------------------------------------------------------------

class WindowsPlatform final : public Platform {
 public:
  int ShowBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) override {
    WCHAR fixedText[kFixedTextLength];
    WCHAR fixedCaption[kFixedCaptionLength];
    WideText wideText(text, fixedText, kFixedTextLength);
    WideText wideCaption(caption, fixedCaption, kFixedCaptionLength);
    if (wideText.get() == nullptr || wideCaption.get() == nullptr) {
      // Out of memory for a long text: the bytes as they are still show.
      return MessageBoxA(WindowOf(owner), text, caption, style);
    }
    int answer = MessageBoxW(WindowOf(owner), wideText.get(), wideCaption.get(), style);
    // The system shows no box at all for an owner that is no window (an "@"
    // number given wrong): the box then shows without an owner.
    if (answer <= 0 && owner != 0 && GetLastError() == ERROR_INVALID_WINDOW_HANDLE) {
      answer = MessageBoxW(nullptr, wideText.get(), wideCaption.get(), style);
    }
    return answer;
  }

  WindowHandle FindProgramManagerWindow() override {
    return HandleOf(FindWindowA("Progman", nullptr));
  }

  LocalTime ReadLocalTime() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    LocalTime time;
    time.Year = now.wYear;
    time.Month = now.wMonth;
    time.Day = now.wDay;
    time.DayOfWeek = now.wDayOfWeek;
    return time;
  }

  const char* RawCommandLine() override { return GetCommandLineA(); }

  bool ReadOwnPath(Text* path) override {
    char buffer[256];
    DWORD length = GetModuleFileNameA(nullptr, buffer, 255);
    // 255 means the path did not fit; the system then keeps 254 characters
    // (or, on older systems, leaves the last one unterminated).
    bool whole = length != 0 && length < 255;
    if (length >= 255) length = 254;
    *path = std::string_view(buffer, length);
    return whole;
  }

  bool OpenForReading(const char* name, FileId* file) override {
    HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    *file = reinterpret_cast<FileId>(handle);
    return true;
  }

  uint32_t ReadFromFile(FileId file, char* buffer, uint32_t size, uint32_t* bytesRead) override {
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, size, &got, nullptr)) {
      *bytesRead = 0;
      DWORD error = GetLastError();
      return error != 0 ? error : ERROR_READ_FAULT;
    }
    *bytesRead = got;
    return 0;
  }

  void CloseFile(FileId file) override { CloseHandle(reinterpret_cast<HANDLE>(file)); }

  bool IsThisEdition(const char* path) override {
    VersionBlock candidate(path);
    if (!candidate.present()) return false;
    // Without our own block to compare with, the candidate could be this
    // very program: it is taken as such, and not started.
    VersionBlock own;
    if (!own.present()) return true;
    return SameValue(candidate, own, "ProductName") && SameValue(candidate, own, "FileVersion");
  }

  bool StartProcess(const char* commandLine) override {
    // The system may write into the command line it is given.
    size_t size = std::strlen(commandLine) + 1;
    char* writable = static_cast<char*>(ResizeBlock(nullptr, size));
    std::memcpy(writable, commandLine, size);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // The new process's handles are not needed: they close when this
    // process ends.
    BOOL started = CreateProcessA(nullptr, writable, nullptr, nullptr, FALSE,
                                  CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                                  &startup, &process);
    ReleaseBlock(writable);
    return started != FALSE;
  }

  intptr_t OpenAddress(const char* address) override {
    return reinterpret_cast<intptr_t>(
        ShellExecuteA(nullptr, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL));
  }

  void InstallExceptionFilter() override {
    g_reporter = this;
    SetUnhandledExceptionFilter(OnException);
  }

  __attribute__((noinline)) void LocateFailure(FailurePlace* place) override {
    place->Address =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    // This routine's own frame holds the frame pointer of the one that asks.
    const uint32_t* frame = static_cast<const uint32_t*>(__builtin_frame_address(0));
    WalkFrames(frame[0], place);
  }

  ImagePlacement ReadImagePlacement() override {
    HMODULE module = GetModuleHandleW(nullptr);
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    ImagePlacement image;
    image.LoadBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module));
    image.PreferredBase = KX_PREFERRED_IMAGE_BASE;
    image.Size = headers->OptionalHeader.SizeOfImage;
    return image;
  }

  [[noreturn]] void EndProcess(uint32_t exitCode) override {
    ExitProcess(exitCode);
    __builtin_unreachable();
  }
};

}  // namespace

// The constructors of objects with static storage, which the C runtime's
// start-up would run: the linker lists them between a -1 and a 0, and they
// run last first.
extern "C" void (*__CTOR_LIST__[])();

extern "C" [[noreturn]] void WinMainCRTStartup() {
  RestrictDllSearch();
  size_t constructors = 0;
  while (__CTOR_LIST__[constructors + 1] != nullptr) ++constructors;
  for (size_t i = constructors; i >= 1; --i) __CTOR_LIST__[i]();
  WindowsPlatform platform;
  RunProgram(platform);
}
