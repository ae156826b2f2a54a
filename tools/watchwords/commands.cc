#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "calendar.h"
#include "listing.h"
#include "watchword_file.h"

namespace watchwords {
namespace {

constexpr int kDone = 0;
constexpr int kFault = 1;
constexpr int kUsage = 2;

constexpr const char kUsageText[] =
    "usage: watchwords_tool check [--year Y] FILE.dat\n"
    "       watchwords_tool dump [--year Y] FILE.dat > LISTING.txt\n"
    "       watchwords_tool build [--year Y] LISTING.txt OUT.dat\n"
    "\n"
    "  check  checks the layout of FILE.dat for the calendar of year Y (default 2005)\n"
    "         and every text against the conventions; prints each fault and exits 1\n"
    "         when there is any.\n"
    "  dump   writes FILE.dat as a UTF-8 listing, one block per day, to standard\n"
    "         output; a file that is not in order is listed as far as it can be,\n"
    "         with warnings.\n"
    "  build  makes OUT.dat from a listing; refuses a listing that check would\n"
    "         refuse, naming its lines, and then leaves OUT.dat as it was.\n";

struct Options {
  std::string command;
  int year = kDefaultYear;
  std::vector<std::string> files;
};

int Usage(std::ostream& err, const std::string& problem = "") {
  if (!problem.empty()) err << "watchwords_tool: " << problem << "\n";
  err << kUsageText;
  return kUsage;
}

bool ParseYear(const std::string& text, int* year) {
  if (text.empty() || text.size() > 4 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *year = std::stoi(text);
  return *year >= kFirstYear && *year <= kLastYear;
}

// Gives kDone with *options filled, or the exit code of a refused command line.
int ParseArguments(const std::vector<std::string>& args, Options* options, std::ostream& err) {
  if (args.empty()) return Usage(err);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return Usage(err);
  }
  options->command = args[0];
  if (options->command != "check" && options->command != "dump" && options->command != "build") {
    return Usage(err, "unknown command \"" + options->command + "\"");
  }
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string year_text;
    if (arg == "--year") {
      if (i + 1 == args.size()) return Usage(err, "--year needs a year");
      year_text = args[++i];
    } else if (arg.rfind("--year=", 0) == 0) {
      year_text = arg.substr(7);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(err, "unknown option \"" + arg + "\"");
    } else {
      options->files.push_back(arg);
      continue;
    }
    if (!ParseYear(year_text, &options->year)) {
      return Usage(err, "--year needs a year from " + std::to_string(kFirstYear) + " to " +
                            std::to_string(kLastYear) + ", not \"" + year_text + "\"");
    }
  }
  const size_t wanted = options->command == "build" ? 2 : 1;
  if (options->files.size() != wanted) {
    return Usage(err, options->command + " needs " +
                          (wanted == 1 ? std::string("one file") : std::string("two files")));
  }
  return kDone;
}

size_t CountDays(int year) {
  size_t days = 0;
  for (size_t slot = 0; slot < kSlots; ++slot) {
    if (SlotIsRealDay(slot, year)) ++days;
  }
  return days;
}

// Reads the command's input file whole; says why on `err` when it cannot.
bool ReadInput(const std::string& file, std::string* data, std::ostream& err) {
  std::string error;
  if (ReadWholeFile(file, data, &error)) return true;
  err << "watchwords_tool: " << error << "\n";
  return false;
}

int Check(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.files[0];
  std::string data;
  if (!ReadInput(file, &data, err)) return kFault;
  const std::vector<std::string> faults = CheckDatFile(data, options.year);
  for (const std::string& fault : faults) err << fault << "\n";
  if (!faults.empty()) {
    err << file << ": " << faults.size() << (faults.size() == 1 ? " fault" : " faults") << " for "
        << options.year << "\n";
    return kFault;
  }
  const size_t days = CountDays(options.year);
  out << file << ": " << days << " days of " << options.year << ", " << 2 * days
      << " texts, no faults\n";
  return kDone;
}

int Dump(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.files[0];
  std::string data;
  if (!ReadInput(file, &data, err)) return kFault;
  const DumpResult dump = DumpListing(data, options.year);
  out << dump.listing;
  out.flush();
  for (const std::string& warning : dump.warnings) err << "warning: " << warning << "\n";
  if (!out) {
    err << "watchwords_tool: the listing could not be written\n";
    return kFault;
  }
  return kDone;
}

int Build(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& listing_file = options.files[0];
  const std::string& target = options.files[1];
  std::string listing;
  if (!ReadInput(listing_file, &listing, err)) return kFault;
  std::string error;
  const BuildResult built = BuildFromListing(listing, options.year, listing_file);
  if (!built.faults.empty()) {
    for (const std::string& fault : built.faults) err << fault << "\n";
    err << listing_file << ": " << built.faults.size()
        << (built.faults.size() == 1 ? " fault" : " faults") << "; " << target
        << " is left as it was\n";
    return kFault;
  }
  if (!ReplaceFile(target, built.data, &error)) {
    err << "watchwords_tool: " << error << "; " << target << " is left as it was\n";
    return kFault;
  }
  const size_t days = CountDays(options.year);
  out << "wrote " << target << ": " << days << " days of " << options.year << ", " << 2 * days
      << " texts\n";
  return kDone;
}

}  // namespace

int RunWatchwordsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  if (const int refused = ParseArguments(args, &options, err); refused != kDone) return refused;
  if (options.command == "check") return Check(options, out, err);
  if (options.command == "dump") return Dump(options, out, err);
  return Build(options, out, err);
}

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
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = "cannot read " + path.string();
    return false;
  }
  return true;
}

bool ReplaceFile(const std::filesystem::path& target, std::string_view data, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    *error = target.string() + " is a folder";
    return false;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device random;
  const fs::path temporary =
      folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");

  std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + temporary.string() + ": " + std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written) {
    *error = "cannot write " + temporary.string();
    fs::remove(temporary, ec);
    return false;
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    *error = "cannot replace " + target.string() + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace watchwords
