// A scripted stand-in for the operating system: the test sets the command
// line, the clock, the files and the answers of the boxes, runs the program
// and then reads what the program did, in order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform.h"
#include "test_platform.h"

struct Box {
  WindowHandle Owner;
  std::string Text;
  std::string Caption;
  uint32_t Style;
  bool operator==(const Box&) const = default;
};
// Shows a box readably in a failed expectation.
void PrintTo(const Box& box, std::ostream* out);

struct FakeFile {
  std::string Content;
  // When set, the read with this number (1 = the first) fails with ReadError.
  int FailingRead = 0;
  uint32_t ReadError = 0;
};

class FakePlatform : public TestPlatform {
 public:
  // --- What the test scripts ---
  std::string CommandLine = "KX5.EXE";
  std::string OwnPath = "C:\\Prog\\KX5.EXE";
  bool OwnPathCut = false;
  EffectiveDate Clock{2005, 3, 7, 1};
  WindowHandle ProgramManager = kProgramManager;
  std::map<std::string, FakeFile> Files;  // by name, as the program opens them
  // Answers of the boxes, in order; once used up, every box answers 1 (OK),
  // or 7 (No) for a Yes/No box.
  std::vector<int> Answers;
  std::set<std::string> ExistingPrograms;  // paths StartProcess can start
  std::set<std::string> CopiesOfThisEdition;
  intptr_t OpenAddressResult = 42;
  FailurePlace Place;
  // Loaded at its preferred base unless a test moves it.
  ImagePlacement Image{0x00400000, 0x00400000, 0x00040000};

  // --- What the program did ---
  std::vector<Box> Boxes;
  std::vector<std::string> StartedCommandLines;
  std::vector<std::string> OpenedAddresses;
  std::vector<std::string> Events;  // every call, in order, for order checks
  int OpenFiles = 0;
  int ReadCalls = 0;
  std::vector<uint32_t> ReadSizes;  // the bytes each read asked for, in order
  std::optional<uint32_t> ExitCode;
  bool FilterInstalled = false;

  // Runs the program to its end and returns the exit code.
  uint32_t Run();

  int ShowBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) override;
  WindowHandle FindProgramManagerWindow() override;
  EffectiveDate ReadLocalTime() override;
  const char* RawCommandLine() override;
  bool ReadOwnPath(Text* path) override;
  bool OpenForReading(const char* name, FileId* file) override;
  uint32_t ReadFromFile(FileId file, char* buffer, uint32_t size, uint32_t* bytesRead) override;
  void CloseFile(FileId file) override;
  bool IsThisEdition(const char* path) override;
  bool StartProcess(const char* commandLine) override;
  intptr_t OpenAddress(const char* address) override;
  void InstallExceptionFilter() override;
  void LocateFailure(FailurePlace* place) override;
  ImagePlacement ReadImagePlacement() override;
  [[noreturn]] void EndProcess(uint32_t exitCode) override;

 private:
  struct OpenFile {
    FakeFile* File;
    size_t Position = 0;
    int Reads = 0;
  };
  std::map<FileId, OpenFile> open_;
  FileId nextFile_ = 100;
  size_t nextAnswer_ = 0;
};

// The bytes of a UTF-8 test string in Windows-1250, so that expected texts
// can be written readably.
std::string Cp(const std::string& utf8);
