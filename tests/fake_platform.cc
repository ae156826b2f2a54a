#include "fake_platform.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "program_run.h"
#include "text.h"
#include "text_encoding.h"

void PrintTo(const Box& box, std::ostream* out) {
  *out << "{owner " << box.Owner << ", text " << testing::PrintToString(box.Text) << ", caption "
       << testing::PrintToString(box.Caption) << ", style " << box.Style << "}";
}

uint32_t FakePlatform::Run() {
  try {
    RunProgram(*this);
  } catch (const ProcessEnded& ended) {
    return ended.ExitCode;
  }
  throw std::logic_error("the run returned without ending the process");
}

int FakePlatform::ShowBox(WindowHandle owner, const char* text, const char* caption,
                          uint32_t style) {
  if (text == nullptr || caption == nullptr) throw std::logic_error("null text in a box");
  Boxes.push_back(Box{owner, text, caption, style});
  Events.push_back("box " + std::string(caption));
  if (nextAnswer_ < Answers.size()) return Answers[nextAnswer_++];
  return UnansweredBox(style);
}

WindowHandle FakePlatform::FindProgramManagerWindow() {
  Events.push_back("find Progman");
  return ProgramManager;
}

EffectiveDate FakePlatform::ReadLocalTime() {
  Events.push_back("clock");
  return Clock;
}

const char* FakePlatform::RawCommandLine() { return CommandLine.c_str(); }

bool FakePlatform::ReadOwnPath(Text* path) {
  *path = std::string_view(OwnPath).substr(0, 254);
  return !OwnPathCut && OwnPath.size() <= 254;
}

bool FakePlatform::OpenForReading(const char* name, FileId* file) {
  Events.push_back("open " + std::string(name));
  auto found = Files.find(name);
  if (found == Files.end()) return false;
  *file = nextFile_++;
  open_[*file] = OpenFile{&found->second};
  ++OpenFiles;
  return true;
}

uint32_t FakePlatform::ReadFromFile(FileId file, char* buffer, uint32_t size, uint32_t* bytesRead) {
  auto found = open_.find(file);
  if (found == open_.end()) throw std::logic_error("read from a file that is not open");
  OpenFile& open = found->second;
  ++ReadCalls;
  ++open.Reads;
  ReadSizes.push_back(size);
  Events.push_back("read");
  *bytesRead = 0;
  if (open.File->FailingRead == open.Reads) return open.File->ReadError;
  ReadFromMemory(open.File->Content, &open.Position, buffer, size, bytesRead);
  return 0;
}

void FakePlatform::CloseFile(FileId file) {
  Events.push_back("close");
  if (open_.erase(file) == 0) throw std::logic_error("closing a file that is not open");
  --OpenFiles;
}

bool FakePlatform::IsThisEdition(const char* path) { return CopiesOfThisEdition.count(path) != 0; }

bool FakePlatform::StartProcess(const char* commandLine) {
  StartedCommandLines.push_back(commandLine);
  Events.push_back("start");
  // The system takes the program from the first word, the quoted path.
  std::string line = commandLine;
  if (line.empty() || line[0] != '"') return false;
  size_t close = line.find('"', 1);
  if (close == std::string::npos) return false;
  return ExistingPrograms.count(line.substr(1, close - 1)) != 0;
}

intptr_t FakePlatform::OpenAddress(const char* address) {
  OpenedAddresses.push_back(address);
  Events.push_back("open address");
  return OpenAddressResult;
}

void FakePlatform::InstallExceptionFilter() { FilterInstalled = true; }

void FakePlatform::LocateFailure(FailurePlace* place) { *place = Place; }

ImagePlacement FakePlatform::ReadImagePlacement() { return Image; }

void FakePlatform::EndProcess(uint32_t exitCode) {
  ExitCode = exitCode;
  Events.push_back("end");
  throw ProcessEnded{exitCode};
}

std::string Cp(const std::string& utf8) {
  std::string out;
  if (!Utf8ToCp1250(utf8, &out, nullptr)) throw std::logic_error("not Windows-1250: " + utf8);
  return out;
}
