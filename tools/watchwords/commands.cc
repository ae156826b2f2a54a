/*
 * Turns a command line into one of four commands, check, dump, build or json, and gives back its
 * exit code. Arguments are parsed first, then the input is read and judged, and only then does a
 * result go to `out` or to the target file, with problems told on `err`. check and json share one
 * path that refuses a data file for its findings; dump lists a faulty file all the same, and build
 * starts from a listing instead. The two readers at the end differ in what they keep: one takes
 * any file whole, the other drops the bytes once it has counted too many strings.
 */
#include "commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "calendar.h"
#include "findings.h"
#include "listing.h"
#include "output_file.h"
#include "page_data.h"
#include "watchword_file.h"

namespace watchwords {
namespace {

// ParseArguments also gives kDone to say that the command may run, so it has to differ from the
// other two.
constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

constexpr const char kUsageText[] =
    "usage: watchwords_tool check [--year Y] [--strict] FILE.dat\n"
    "       watchwords_tool dump [--year Y] FILE.dat > LISTING.txt\n"
    "       watchwords_tool build [--year Y] [--strict] LISTING.txt OUT.dat\n"
    "       watchwords_tool json [--year Y] FILE.dat > TEXTS.json\n"
    "\n"
    "  check  checks FILE.dat for the calendar of year Y (2001 to 65535, default\n"
    "         2005). Errors break the file's layout: the number of strings, their\n"
    "         NULs, empty and filled slots for the year, bytes below 0x20 in a text.\n"
    "         Warnings note texts that break the editors' conventions (length,\n"
    "         characters, reference, lead-in, quotation marks, repeats). Prints\n"
    "         each one and exits 1 when there is an error, or with --strict when\n"
    "         there is any warning.\n"
    "  dump   writes FILE.dat as a UTF-8 listing, one block per day, to standard\n"
    "         output; a file that is not in order is listed as far as it can be,\n"
    "         with warnings. Control characters in a text are warned about, and\n"
    "         shown as ^X when the output is a terminal.\n"
    "  build  makes OUT.dat from a listing, with the errors and warnings of check\n"
    "         named by the listing's lines; when it refuses the listing, OUT.dat\n"
    "         is left as it was. A link is followed; a device or a FIFO is\n"
    "         written in place.\n"
    "  json   writes the texts of FILE.dat for year Y, each day's pair as the\n"
    "         program shows it, as UTF-8 JSON for the web page; refused, with\n"
    "         nothing written, when check finds an error.\n";

struct Options {
  std::string command;
  int year = kDefaultYear;
  bool strict = false;
  std::vector<std::string> files;
};

// Gives kUsage back so that a caller can print and return in one statement. `problem` may quote an
// argument as it was typed, hence Printable; without one, only the usage text is printed.
int Usage(std::ostream& err, const std::string& problem = "") {
  if (!problem.empty()) err << "watchwords_tool: " << Printable(problem) << "\n";
  err << kUsageText;
  return kUsage;
}

// A year from kFirstYear to kLastYear in decimal digits without a leading zero.
bool ParseYear(const std::string& text, int* year) {
  // The length is limited before std::stoi runs: five digits give at most 99999, which an int
  // holds, so the conversion cannot throw. "02005" and an empty text are refused here.
  if (text.empty() || text.size() > 5 || text[0] == '0' ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *year = std::stoi(text);
  // A number out of range has already been stored in *year by now, so the caller must not go on
  // with it after false.
  return *year >= kFirstYear && *year <= kLastYear;
}

// Gives kDone with *options filled, or the exit code of a refused command line.
int ParseArguments(const std::vector<std::string>& args, Options* options, std::ostream& err) {
  if (args.empty()) return Usage(err);
  // Looked for in all arguments before the command is known, so help wins over any other mistake,
  // even where it stands as the value of --year. It goes to `err` with exit code 2 like any other
  // usage.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return Usage(err);
  }
  options->command = args[0];
  if (options->command != "check" && options->command != "dump" && options->command != "build" &&
      options->command != "json") {
    return Usage(err, "unknown command \"" + options->command + "\"");
  }
  // Branches that find a year fall through to the ParseYear call at the end of the loop; the
  // others leave by `continue` or return. When --year is given twice, both are checked and the
  // last one counts.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string yearText;
    if (arg == "--year") {
      if (i + 1 == args.size()) return Usage(err, "--year needs a year");
      // Takes the next argument whatever it looks like: in "--year --strict FILE" the year is
      // "--strict", which ParseYear refuses.
      yearText = args[++i];
    } else if (arg.rfind("--year=", 0) == 0) {
      // 7 is the length of "--year="; with nothing after it the year is empty and refused below.
      yearText = arg.substr(7);
    } else if (arg == "--strict" && options->command != "dump" && options->command != "json") {
      // For dump and json the condition fails, and --strict ends up as an unknown option in the
      // next branch.
      options->strict = true;
      continue;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(err, "unknown option \"" + arg + "\" for " + options->command);
    } else {
      // A lone "-" arrives here too, as a file name, because an option needs more than one
      // character.
      options->files.push_back(arg);
      continue;
    }
    if (!ParseYear(yearText, &options->year)) {
      std::string problem = "--year needs a year from ";
      problem += std::to_string(kFirstYear);
      problem += " to ";
      problem += std::to_string(kLastYear);
      problem += ", not \"";
      problem += yearText;
      problem += '"';
      return Usage(err, problem);
    }
  }
  // Later code indexes files[0], and Build files[1], without looking at the size; this count is
  // what allows it.
  const size_t wanted = options->command == "build" ? 2 : 1;
  if (options->files.size() != wanted) {
    return Usage(err, options->command + (wanted == 1 ? " needs one file" : " needs two files"));
  }
  return kDone;
}

size_t CountDays(int year) {
  size_t days = 0;
  // Asks SlotIsRealDay about each slot instead of applying a leap year rule of its own, so the
  // number agrees with the days that a listing must have.
  for (size_t slot = 0; slot < kSlots; ++slot) {
    if (SlotIsRealDay(slot, year)) ++days;
  }
  return days;
}

// "365 days of 2005, 730 texts"
std::string DescribeYear(int year) {
  const size_t days = CountDays(year);
  std::string text = std::to_string(days);
  text += " days of ";
  text += std::to_string(year);
  text += ", ";
  text += std::to_string(2 * days);
  text += " texts";
  return text;
}

// Reads the command's input file whole; says why on `err` when it cannot.
bool ReadInput(const std::string& file, std::string* data, std::ostream& err) {
  std::string error;
  if (ReadWholeFile(file, data, &error)) return true;
  err << "watchwords_tool: " << Printable(error) << "\n";
  return false;
}

// Reads a data file for check or dump; says why on `err` when it cannot, or
// when the file is no watchwords file at all.
bool ReadDatInput(const std::string& file, std::string* data, std::ostream& err) {
  std::string error;
  DatInput input;
  if (!ReadDatFile(file, &input, &error)) {
    err << "watchwords_tool: " << Printable(error) << "\n";
    return false;
  }
  // ReadDatFile empties the data of a file with too many strings, so the count has to be judged
  // before the bytes are used: empty data alone could also mean an empty file.
  if (!IsReadAsBlock(input.strings)) {
    err << "watchwords_tool: " << Printable(file) << " "
        << DescribeStringCount(input.strings, input.allCounted)
        << ": it is no watchwords file, and nothing is made of it\n";
    return false;
  }
  *data = std::move(input.data);
  return true;
}

// Prints every finding on `err` and says whether they refuse the input.
bool Report(const std::vector<Finding>& findings, const Options& options, Tally* tally,
            std::ostream& err) {
  // All findings are printed, also when they do not refuse the input, so a caller has only the
  // tally left to tell.
  for (const Finding& finding : findings) err << FindingLine(finding) << "\n";
  *tally = CountFindings(findings);
  return Refuses(*tally, options.strict);
}

// " (--strict refuses warnings)" when only the warnings refuse the input.
const char* StrictNote(const Tally& tally) {
  // Holds only after Report has refused: with no errors counted, --strict is then the one reason
  // left.
  return tally.errors == 0 ? " (--strict refuses warnings)" : "";
}

// Reads the data file that `options` name and checks it for their year,
// printing every finding; false, with the tally and `refused` said, when
// the findings refuse it.
bool ReadCheckedDat(const Options& options, std::string* data, Tally* tally, std::ostream& err,
                    const char* refused) {
  const std::string& file = options.files[0];
  if (!ReadDatInput(file, data, err)) return false;
  if (Report(CheckDatFile(*data, options.year), options, tally, err)) {
    // For check this may read "a.dat: 3 warnings for 2005 (--strict refuses warnings)"; json adds
    // its own ending through `refused`.
    err << Printable(file) << ": " << DescribeTally(*tally) << " for " << options.year
        << StrictNote(*tally) << refused << "\n";
    return false;
  }
  return true;
}

int Check(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.files[0];
  std::string data;
  Tally tally;
  if (!ReadCheckedDat(options, &data, &tally, err, "")) return kRefused;
  // Reached with warnings too when --strict is not set, for example "a.dat: 365 days of 2005, 730
  // texts, 1 warning".
  out << Printable(file) << ": " << DescribeYear(options.year) << ", " << DescribeTally(tally)
      << "\n";
  return kDone;
}

// Findings do not change the exit code here. It is 1 only when the file cannot be read, is no
// watchwords file, or the listing cannot be written.
int Dump(const Options& options, std::ostream& out, std::ostream& err, bool outIsTerminal) {
  const std::string& file = options.files[0];
  std::string data;
  if (!ReadDatInput(file, &data, err)) return kRefused;
  // A listing for a file keeps the texts' bytes, so that it builds the same
  // file again; on a terminal the control characters are shown instead.
  const DumpResult dump = DumpListing(
      data, options.year, outIsTerminal ? ControlCharacters::kShown : ControlCharacters::kKept);
  out << dump.listing;
  // A full disk may show only when buffered bytes are really written, so the stream is flushed
  // before its state is tested below. It also puts the listing ahead of the warnings where both go
  // to one terminal.
  out.flush();
  for (const Finding& warning : dump.warnings) err << FindingLine(warning) << "\n";
  if (!out) {
    err << "watchwords_tool: the listing could not be written\n";
    return kRefused;
  }
  return kDone;
}

// Works in an order that spares the target: the names are compared, the listing is read and judged
// in memory, and only an accepted result reaches WriteOutput.
int Build(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& listingFile = options.files[0];
  const std::string& target = options.files[1];
  // The data file would take the listing's place, and the listing be lost.
  if (IsSameFile(listingFile, target)) {
    err << "watchwords_tool: " << Printable(target) << " is the listing " << Printable(listingFile)
        << " itself; it is left as it was\n";
    return kRefused;
  }
  std::string listing;
  if (!ReadInput(listingFile, &listing, err)) return kRefused;
  const BuildResult built = BuildFromListing(listing, options.year, listingFile);
  Tally tally;
  // BuildFromListing leaves built.data empty when it finds an error. Report refuses any error,
  // strict or not, so that empty data does not get as far as WriteOutput.
  if (Report(built.findings, options, &tally, err)) {
    err << Printable(listingFile) << ": " << DescribeTally(tally) << StrictNote(tally) << "; "
        << Printable(target) << " is left as it was\n";
    return kRefused;
  }
  // Onto the standard output itself, the report goes with the messages
  // rather than after the file's bytes.
  std::ostream& report = IsStandardOutput(target) ? err : out;
  std::string error;
  const WriteOutcome outcome = WriteOutput(target, built.data, err, &error);
  // The message depends on the outcome: after kPartly the target has been touched, and it must not
  // be called unchanged.
  if (outcome != WriteOutcome::kWritten) {
    err << "watchwords_tool: " << Printable(error) << "; " << Printable(target)
        << (outcome == WriteOutcome::kPartly ? " did not get all of it" : " is left as it was")
        << "\n";
    return kRefused;
  }
  report << "wrote " << Printable(target) << ": " << DescribeYear(options.year);
  if (tally.warnings > 0) report << ", " << DescribeTally(tally);
  report << "\n";
  return kDone;
}

// Warnings are printed but do not stop it, since ParseArguments does not accept --strict for json.
int Json(const Options& options, std::ostream& out, std::ostream& err) {
  std::string data;
  Tally tally;
  if (!ReadCheckedDat(options, &data, &tally, err, "; no data written")) return kRefused;
  out << PageData(data, options.year);
  out.flush();
  if (!out) {
    err << "watchwords_tool: the data could not be written\n";
    return kRefused;
  }
  return kDone;
}

}  // namespace

int RunWatchwordsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      bool outIsTerminal) {
  try {
    Options options;
    if (const int refused = ParseArguments(args, &options, err); refused != kDone) return refused;
    if (options.command == "check") return Check(options, out, err);
    if (options.command == "dump") return Dump(options, out, err, outIsTerminal);
    if (options.command == "json") return Json(options, out, err);
    // ParseArguments lets only four commands through, so what remains here is build. A fifth
    // command needs its own line above.
    return Build(options, out, err);
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, its base class, which would
    // otherwise take the exception. It prints a fixed text and builds no string, as memory has
    // just run out.
    err << "watchwords_tool: out of memory; nothing was written\n";
  } catch (const std::exception& failure) {
    err << "watchwords_tool: " << Printable(failure.what()) << "; nothing was written\n";
  }
  return kRefused;
}

// When the file cannot be opened, *data keeps its old content; when reading fails later, it holds
// the bytes read so far.
bool ReadWholeFile(const std::filesystem::path& path, std::string* data, std::string* error) {
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  data->clear();
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data->append(buffer, got);
  // fread gives 0 at the end of the file and on an error alike; ferror tells them apart. errno is
  // saved next because fclose may change it.
  const bool failed = std::ferror(file) != 0;
  const int errorNumber = errno;
  std::fclose(file);
  if (failed) {
    *error = "cannot read " + path.string() + ": " + std::strerror(errorNumber);
    return false;
  }
  return true;
}

// Counts strings chunk by chunk, without needing the whole file in memory. After a failed read
// *input may be partly filled and is not to be used.
bool ReadDatFile(const std::filesystem::path& path, DatInput* input, std::string* error) {
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  // A regular file has an end, so its strings are counted to the last; a
  // device such as /dev/zero may have none, and is read only as far as
  // that shows it is no watchwords file.
  struct stat status;
  const bool hasEnd = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  *input = DatInput();
  size_t nuls = 0;
  bool tail = false;  // bytes after the last NUL
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    const std::string_view chunk(buffer, got);
    // Example: the bytes "a", NUL, "b", NUL, "c" give two NULs and a tail, so three strings;
    // without the "c" there are two. A chunk holds at least one byte here, so back() is valid.
    nuls += static_cast<size_t>(std::count(chunk.begin(), chunk.end(), '\0'));
    tail = chunk.back() != '\0';
    const size_t strings = nuls + (tail ? 1 : 0);
    // The count cannot fall from one chunk to the next: a tail disappears only when a NUL arrives
    // to end it. So once appending stops it does not start again, and the data has no gap.
    if (strings <= kMostReadStrings) {
      input->data.append(chunk);
    } else if (!input->data.empty()) {
      // Swapping with an empty string gives the memory back, where clear() would usually keep the
      // capacity.
      std::string().swap(input->data);  // none of it is wanted
    }
    // A regular file is read on past the limit, without storing it, so that a message can tell its
    // exact count.
    if (strings > kMostReadStrings && !hasEnd) {
      input->allCounted = false;
      break;
    }
  }
  const bool failed = std::ferror(file) != 0;
  const int errorNumber = errno;
  std::fclose(file);
  if (failed) {
    *error = "cannot read " + path.string() + ": " + std::strerror(errorNumber);
    return false;
  }
  input->strings = input->allCounted ? nuls + (tail ? 1 : 0) : kMostReadStrings + 1;
  return true;
}

}  // namespace watchwords
