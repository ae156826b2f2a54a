// The command line: splitting it into arguments and reading them into the
// run's record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform.h"
#include "run_state.h"
#include "text.h"

// The run's arguments. Entry 0 is the program's own file name, entries 1 to
// n the words of the command line after its first word.
class ArgumentList {
 public:
  static constexpr size_t kMaxEntries = 127;  // entry 0 and 126 arguments
  static constexpr size_t kMaxEntryLength = 254;

  // The number n of arguments, entry 0 not counted.
  size_t ArgumentCount() const { return count_ == 0 ? 0 : count_ - 1; }
  // An entry outside 0 to n reads as an empty text.
  std::string_view Entry(size_t index) const;

  // `whole` is false when the system had to cut the path to fit.
  void SetOwnPath(std::string_view path, bool whole = true);
  bool OwnPathWhole() const { return ownPathWhole_; }
  // Adds an argument, cut to its first 254 characters. An argument beyond
  // the 126th is no entry, so the list stays within its bounds, but what it
  // says still counts, as though the list went on: a date after a great
  // many "@" or "+" words is still the run's date.
  void AddArgument(std::string_view word);

  // What the arguments beyond the 126th say, in the terms of ReadArguments:
  // their date words, each after a blank; the number of the last "@" among
  // them, if any; whether one of them is "+".
  struct LaterArguments {
    Text DateWords;
    bool HasOwner = false;
    int32_t Owner = 0;
    bool OneBox = false;
  };
  const LaterArguments& Later() const { return later_; }

 private:
  Text entries_[kMaxEntries];
  LaterArguments later_;
  size_t count_ = 0;  // entries in use, entry 0 included once set
  bool ownPathWhole_ = true;
};

// Splits a raw command line into arguments; the first word is dropped.
void SplitCommandLine(std::string_view rawCommandLine, std::string_view ownPath,
                      ArgumentList& arguments, bool ownPathWhole = true);

// Reads arguments 1 to n: "@" owner window numbers, the "+" switch, and the
// date words into ParameterLine.
void ReadArguments(const ArgumentList& arguments, RunState& state);

// The number a text holds ("$" hexadecimal, "%" binary, an optional sign),
// or 0 when it holds none in that form.
int32_t ReadWindowNumber(std::string_view text);

// Replaces the clock's Day, Month and Year by the command line's date. On a
// date without a readable day shows the invalid-parameter warning and
// returns false: the run ends there.
bool ApplyCommandLineDate(RunState& state, Platform& platform);
