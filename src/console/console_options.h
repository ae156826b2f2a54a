// The console host's own options, read before the run as Linux tools read
// theirs: -h and --help print the usage, --version the program's name,
// edition and versions, and any other word that begins with "-" is refused.
// No date word can begin with "-" (a date begins with its day's digits, and
// "-5" holds no number), so every such word is meant as an option. "--"
// ends the options, as for every Linux tool: the words after it are the
// run's words, whatever they begin with.
#pragma once

#include <string>
#include <string_view>

enum class OptionAction {
  Run,      // no option: the run goes on with the words as date words
  Usage,    // status 0
  Version,  // status 0
  Unknown,  // status 2
};

// The first option among the arguments (argv[1] on), before any "--",
// decides.
struct OptionReading {
  OptionAction Action = OptionAction::Run;
  std::string Word;      // the unknown option, as given
  int EndOfOptions = 0;  // the index in argv of the "--" that ended them; 0: none
};
OptionReading ReadOptions(int argc, const char* const* argv);

// The exit status of a usage error, as Linux tools give it.
constexpr int kUsageErrorStatus = 2;

// What the edition says of itself, for the texts below.
struct EditionIdentity {
  std::string_view Name;  // the program's name, kx5
  unsigned Year;          // the year of its texts
  std::string_view ProductVersion;
  std::string_view FileVersion;
};

// The short usage in Czech, UTF-8, for standard output.
std::string UsageText(const EditionIdentity& edition);

// "kx5 (Korvana 2005) 1.12, soubor 4.1.2005" and a line feed.
std::string VersionText(const EditionIdentity& edition);

// One line naming the unknown option, its control bytes in caret notation,
// and one that points to the usage, for standard error.
std::string UnknownOptionText(const EditionIdentity& edition, std::string_view word);
