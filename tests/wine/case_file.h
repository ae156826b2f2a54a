// The case file (see cases/README.txt): parsed first, then its texts
// expanded once what the placeholders stand for is known.
#ifndef KORVANA_TESTS_WINE_CASE_FILE_H_
#define KORVANA_TESTS_WINE_CASE_FILE_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "robot_basics.h"
#include "text_pattern.h"

namespace robot {

struct ExpectedBox {
  int Line = 0;
  Pattern Caption;
  Pattern Text;
  std::string Owner = "none";
  std::string Icon = "none";
  std::string Buttons;
  int Press = 0;
  std::string Fault;  // instead of a press: "bad-address" or "stack-overflow"
};

struct FileToWrite {
  std::string Name;
  Bytes Content;
};

struct CopyToMake {
  std::string Name;
  std::string From;  // "program", "stand-in" or "second"
};

// An edition the run hands over to, and the exit code it ends with.
struct HandOff {
  std::string Name;
  uint32_t ExitCode = 0;
};

// The name under which the program under test is always in the folder.
const char* const kOwnCopy = "KX5.EXE";

struct Case {
  std::string Desktop = "none";
  std::vector<FileToWrite> Files;
  std::vector<CopyToMake> Copies;
  std::string Start = kOwnCopy;  // the program in the folder that the run starts
  bool InPlace = false;          // the run starts PROGRAM itself, where it is
  std::string Arguments;         // UTF-8, placeholders unexpanded
  std::vector<ExpectedBox> Boxes;
  bool HasExit = false;
  uint32_t ExitCode = 0;
  bool HasStarted = false;
  std::string Started;  // "none", or the expected command line
  std::string StartedIn;
  std::vector<HandOff> HandOffs;
  std::vector<std::string> Shims;  // see startup_shims.h
  std::string Call;                // a kernel32 function the program calls first, or empty
  uint32_t CallArgument = 0;       // ... with this first argument
  size_t LongPath = 0;             // the started program's path has this length, or 0
};

// What placeholders are replaced with.
struct Context {
  std::string Folder;
  std::string HomeAddress;
  std::vector<Bytes> Watchwords;        // the strings of watchwords.dat in order
  std::vector<Bytes> SecondWatchwords;  // those of the second edition, if given
  WORD TodayWeekday = 0;                // 0 = Sunday
  std::string OwnerWindow;              // decimal handle of the robot's window
};

// Parses the case. Texts stay unexpanded until the robot's window exists.
struct RawBox {
  int Line;
  std::vector<std::pair<std::string, std::string>> Fields;
};

struct RawCase {
  Case Plain;
  std::vector<RawBox> Boxes;
  struct File {
    std::string Name;
    std::string Encoding;  // empty: Windows-1250; "utf-8" or "utf-8-bom"
    std::vector<std::string> Lines;
  };
  std::vector<File> Files;
};

RawCase ParseCase(const std::string& path);
Case ExpandCase(const RawCase& raw, const Context& context);
// A case text that must hold no variable part, expanded.
Bytes ExpandFixed(const std::string& source, const Context& context);

std::string ReadWholeFile(const std::string& path);
// The strings of a watchwords.dat, in order.
std::vector<Bytes> ReadWatchwords(const std::string& path);

}  // namespace robot

#endif  // KORVANA_TESTS_WINE_CASE_FILE_H_
