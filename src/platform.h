// Everything the program asks of the operating system.
//
// The program's logic talks only to this interface. The Windows edition
// implements it with one Win32 call per operation, the console host for
// Linux with the terminal, and the tests with a scripted fake. Strings
// passed in and out are Windows-1250 bytes, terminated by a NUL.
#pragma once

#include <cstddef>
#include <cstdint>

class Text;

// A window handle as the system gives it: 32 bits, 0 = none.
using WindowHandle = uint32_t;

// Styles and answers of a message box, as the system defines them.
constexpr uint32_t kBoxOk = 0x00;
constexpr uint32_t kBoxYesNo = 0x04;
constexpr uint32_t kBoxIconQuestion = 0x20;
constexpr uint32_t kBoxIconWarning = 0x30;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// The date a run works with. All four fields come from the local clock; a
// date on the command line replaces Day, Month and Year but never Weekday.
struct EffectiveDate {
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Weekday = 0;  // 0 = Sunday ... 6 = Saturday
};

// Where a fatal failure happened: the failing code address and the chain of
// calling routines, innermost first.
struct FailurePlace {
  static constexpr size_t kMaxCallers = 96;
  uint32_t Address = 0;
  uint32_t Callers[kMaxCallers] = {};
  size_t CallerCount = 0;
};

// Where the running program's image lies: where the system loaded it, and
// the preferred base it was linked for, at which the addresses of its map
// file stand. A size of 0 means that the platform's addresses need no
// conversion.
struct ImagePlacement {
  uint32_t LoadBase = 0;
  uint32_t PreferredBase = 0;
  uint32_t Size = 0;
};

// An open reminder file; what the number means is the platform's own.
using FileId = uintptr_t;

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows a modal message box and returns its answer (0 when it could not
  // be shown). Neither text may be null; an empty one is "".
  virtual int ShowBox(WindowHandle owner, const char* text, const char* caption,
                      uint32_t style) = 0;

  // The desktop's program-manager window (class "Progman"), or 0.
  virtual WindowHandle FindProgramManagerWindow() = 0;

  // The local clock's date and day of the week, not universal time.
  virtual EffectiveDate ReadLocalTime() = 0;

  // The raw command line of the process, as the caller wrote it.
  virtual const char* RawCommandLine() = 0;

  // The full path of the running program, at most 254 characters. Returns
  // false when the system had to cut the path to fit.
  virtual bool ReadOwnPath(Text* path) = 0;

  // Opens an existing file for reading, shared with other readers only.
  virtual bool OpenForReading(const char* name, FileId* file) = 0;
  // Reads up to `size` bytes; 0 bytes read means the end of the file.
  // Returns 0, or the system's error code when the read failed.
  virtual uint32_t ReadFromFile(FileId file, char* buffer, uint32_t size, uint32_t* bytesRead) = 0;
  virtual void CloseFile(FileId file) = 0;

  // True when the program file at `path` is this very edition (a copy of
  // the running program under another name), which must never be started.
  virtual bool IsThisEdition(const char* path) = 0;

  // Starts a program from a command line whose first word, in double
  // quotes, is its path; the new process gets a console of its own, the
  // current folder and the environment of this one. True when it started.
  virtual bool StartProcess(const char* commandLine) = 0;

  // Asks the desktop to open a web address. The result read as the system
  // gives it: above 32 is success.
  virtual intptr_t OpenAddress(const char* address) = 0;

  // Installs the handler that turns processor exceptions into the fatal
  // failure report.
  virtual void InstallExceptionFilter() = 0;

  // Fills in where the code that called the routine asking is.
  virtual void LocateFailure(FailurePlace* place) = 0;

  // Where the program's own image is loaded and where it was linked for.
  virtual ImagePlacement ReadImagePlacement() = 0;

  // Ends the process with the exit code.
  [[noreturn]] virtual void EndProcess(uint32_t exitCode) = 0;
};
