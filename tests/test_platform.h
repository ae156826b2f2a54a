// The base of every test double of the platform: a machine with nothing on
// it. A double derives from it and overrides only what its test uses.
//
// Where such a machine has a plain answer, the base gives it: the program
// started as KX5.EXE without arguments from C:\Prog, no desktop window, no
// files, no other programs, no browser, no exception filter to install, the
// image at its preferred base, and the process ending by a thrown
// ProcessEnded. What it cannot answer for a test (the boxes, the clock, a
// read of a file it never opened) fails loudly with the method's name, so
// that a double that forgot to script something is told so, not given a
// made-up answer.
//
// A new method of Platform gets its default here once; the doubles that do
// not use it need no edit.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform.h"
#include "text.h"

// Thrown by EndProcess, so that a test gets control back where the real
// process would have ended.
struct ProcessEnded {
  uint32_t ExitCode;
};

class TestPlatform : public Platform {
 public:
  int ShowBox(WindowHandle, const char*, const char*, uint32_t) override { Unexpected("ShowBox"); }
  WindowHandle FindProgramManagerWindow() override { return 0; }
  EffectiveDate ReadLocalTime() override { Unexpected("ReadLocalTime"); }
  const char* RawCommandLine() override { return "KX5.EXE"; }
  bool ReadOwnPath(Text* path) override {
    *path = "C:\\Prog\\KX5.EXE";
    return true;
  }
  bool OpenForReading(const char*, FileId*) override { return false; }
  uint32_t ReadFromFile(FileId, char*, uint32_t, uint32_t*) override { Unexpected("ReadFromFile"); }
  void CloseFile(FileId) override { Unexpected("CloseFile"); }
  bool IsThisEdition(const char*) override { return false; }
  bool StartProcess(const char*) override { return false; }
  // What the system answers when no program opens web addresses.
  intptr_t OpenAddress(const char*) override { return kNoAssociation; }
  void InstallExceptionFilter() override {}
  void LocateFailure(FailurePlace* place) override { *place = FailurePlace(); }
  ImagePlacement ReadImagePlacement() override { return ImagePlacement(); }
  [[noreturn]] void EndProcess(uint32_t exitCode) override { throw ProcessEnded{exitCode}; }

  static constexpr intptr_t kNoAssociation = 31;
  // The program manager's window of the doubles that have one.
  static constexpr WindowHandle kProgramManager = 0x10010;

  // What the doubles share:
  // The answer of a box that nobody answers otherwise: OK, or No to a
  // question.
  static int UnansweredBox(uint32_t style) { return (style & 0x0F) == kBoxYesNo ? kAnswerNo : 1; }
  // A read of a file held in memory, from `*position` on, which it moves.
  static void ReadFromMemory(std::string_view content, size_t* position, char* buffer,
                             uint32_t size, uint32_t* bytesRead) {
    const size_t left = content.size() - *position;
    const size_t n = left < size ? left : size;
    std::memcpy(buffer, content.data() + *position, n);
    *position += n;
    *bytesRead = static_cast<uint32_t>(n);
  }

 protected:
  [[noreturn]] static void Unexpected(const char* method) {
    throw std::logic_error(std::string("the test double was not scripted for ") + method);
  }
};
