// The Windows edition's host: the platform interface on Win32, one system
// call for each operation, and the program's entry point. Its parts: the
// DLL search (dll_search.h), the boxes' wide texts (wide_text.h), the
// version block's bytes (version_resource.h) and the failure report's call
// chain (call_chain.h).
//
// The program is linked without the C runtime's start-up code, which would
// parse a command line the program does not use and set up what it does not
// need: WinMainCRTStartup below is the process's entry point itself and runs
// the static constructors, should there be any. What the logic takes from
// msvcrt.dll (realloc, free, memmove and the like) works from the moment the
// system has loaded that DLL.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs:
#include <shellapi.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "block_allocator.h"
#include "call_chain.h"
#include "diary_text.h"
#include "dll_search.h"
#include "platform.h"
#include "program_run.h"
#include "text.h"
#include "version_block.h"
#include "version_resource.h"
#include "wide_text.h"

// The base the program is linked for, which the build gives the linker
// too: the addresses of the map file stand there. The loader may move the
// image elsewhere, and then writes the new base into its headers.
#ifndef KX_PREFERRED_IMAGE_BASE
#error "KX_PREFERRED_IMAGE_BASE must be set by the build"
#endif

namespace {

HWND WindowOf(WindowHandle handle) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
}

WindowHandle HandleOf(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<uintptr_t>(window));
}

// An open diary: its file's bytes, read through the judgement that takes a
// UTF-8 diary, as today's Notepad saves it, as Windows-1250.
class DiaryFile final : public ByteSource {
 public:
  explicit DiaryFile(HANDLE handle) : handle_(handle), reader_(*this) {}

  HANDLE handle() const { return handle_; }
  DiaryTextReader& reader() { return reader_; }

  uint32_t ReadBytes(char* buffer, uint32_t size, uint32_t* got) override {
    DWORD read = 0;
    if (!ReadFile(handle_, buffer, size, &read, nullptr)) {
      *got = 0;
      DWORD error = GetLastError();
      return error != 0 ? error : ERROR_READ_FAULT;
    }
    *got = read;
    return 0;
  }

 private:
  HANDLE handle_;
  DiaryTextReader reader_;
};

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

  EffectiveDate ReadLocalTime() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    EffectiveDate time;
    time.Year = now.wYear;
    time.Month = now.wMonth;
    time.Day = now.wDay;
    time.Weekday = now.wDayOfWeek;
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
    *file =
        reinterpret_cast<FileId>(new (ResizeBlock(nullptr, sizeof(DiaryFile))) DiaryFile(handle));
    return true;
  }

  uint32_t ReadFromFile(FileId file, char* buffer, uint32_t size, uint32_t* bytesRead) override {
    return reinterpret_cast<DiaryFile*>(file)->reader().Read(buffer, size, bytesRead);
  }

  void CloseFile(FileId file) override {
    DiaryFile* diary = reinterpret_cast<DiaryFile*>(file);
    CloseHandle(diary->handle());
    diary->~DiaryFile();
    ReleaseBlock(diary);
  }

  bool IsThisEdition(const char* path) override {
    VersionResource candidate(path);
    VersionResource own;
    return ::IsThisEdition(candidate.bytes(), own.bytes());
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

  void InstallExceptionFilter() override { InstallFailureFilter(this); }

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
