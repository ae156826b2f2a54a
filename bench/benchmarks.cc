// What the program's work costs against the least that work could cost,
// measured side by side in one run:
//
// - a whole reminder run over a 100 MB diary in which nothing is due,
//   against a loop that reads the same bytes through the same 256-byte
//   buffer and does nothing else;
// - lines of 10 MB and 100 MB (leading blanks, digits, plain text): time
//   that grows linearly, and the peak of the block allocator against the
//   line's length;
// - the lookup of 31 December, the walk over the whole table, against a
//   plain memchr scan of the same block.
//
// The diary is served from memory, so that the figures are the program's
// and not the disk's; the 100 MB run is also measured over a real file in
// the page cache, read with one system call a read as the program reads
// it. After the benchmarks' own report, a summary prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "block_allocator.h"
#include "platform.h"
#include "reminder_diary.h"
#include "run_state.h"
#include "test_platform.h"
#include "text.h"
#include "watchwords/watchword_table.h"

namespace {

constexpr size_t kMegabyte = size_t{1} << 20;
constexpr uint32_t kBufferSize = 256;  // the diary reader's buffer

// The platform of a benchmark: the clock of Wednesday 9 March 2005, boxes
// that are counted (and whose text is read, as the system reads it), and
// DIAR.TXT from wherever the subclass keeps it.
class BenchPlatform : public TestPlatform {
 public:
  size_t Boxes = 0;
  size_t BoxBytes = 0;  // the text bytes of the last box

  int ShowBox(WindowHandle, const char* text, const char*, uint32_t) override {
    ++Boxes;
    BoxBytes = std::strlen(text);
    return 1;
  }
  WindowHandle FindProgramManagerWindow() override { return kProgramManager; }
  EffectiveDate ReadLocalTime() override { return EffectiveDate{2005, 3, 9, 3}; }
  [[noreturn]] void EndProcess(uint32_t exitCode) override {
    std::fprintf(stderr, "the run ended with failure %u\n", exitCode);
    std::abort();
  }
};

// DIAR.TXT held in memory: a read is a copy, so the figures are the
// program's own and not the disk's.
class MemoryPlatform : public BenchPlatform {
 public:
  explicit MemoryPlatform(std::string_view diary) : diary_(diary) {}

  bool OpenForReading(const char*, FileId* file) override {
    position_ = 0;
    *file = 1;
    return true;
  }
  uint32_t ReadFromFile(FileId, char* buffer, uint32_t size, uint32_t* bytesRead) override {
    ReadFromMemory(diary_, &position_, buffer, size, bytesRead);
    return 0;
  }
  void CloseFile(FileId) override {}

 private:
  std::string_view diary_;
  size_t position_ = 0;
};

// DIAR.TXT as a real file, read with one system call per read as on
// Windows; it stays in the page cache, so the disk plays no part.
class FilePlatform : public BenchPlatform {
 public:
  explicit FilePlatform(const std::string& path) : path_(path) {}

  bool OpenForReading(const char*, FileId* file) override {
    int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    *file = static_cast<FileId>(fd);
    return true;
  }
  uint32_t ReadFromFile(FileId file, char* buffer, uint32_t size, uint32_t* bytesRead) override {
    ssize_t n = read(static_cast<int>(file), buffer, size);
    *bytesRead = n > 0 ? static_cast<uint32_t>(n) : 0;
    return n < 0 ? 30 : 0;  // a read fault
  }
  void CloseFile(FileId file) override { close(static_cast<int>(file)); }

 private:
  std::string path_;
};

// The run of Wednesday 9 March 2005, as the clock gives it.
RunState RunOfMarch9() {
  RunState state;
  state.Date = EffectiveDate{2005, 3, 9, 3};
  state.OwnerWindow = TestPlatform::kProgramManager;
  return state;
}

// A diary of whole everyday lines, `size` bytes or a line more, none due on
// 9 March 2005 (a Wednesday): other weekdays, other dates, comments and
// empty lines.
std::string DiaryWithNothingDue(size_t size) {
  static const char* const kLines[] = {
      "PO porada v deset",
      "ut trenink",
      "  CT knihovna, vratit knihy",
      "24.12. Stedry den",
      "1.1.2006 Novy rok",
      "15 vyplata",
      "; narozeniny",
      "",
      "8.3.2005 zubar ve 14:00",
      "PA nakup na vikend",
      "10.3. vyroci",
      "so zahrada",
  };
  std::string diary;
  diary.reserve(size + 64);
  for (size_t i = 0; diary.size() < size; ++i) {
    diary += kLines[i % std::size(kLines)];
    diary += "\r\n";
  }
  return diary;
}

// The three kinds of pathological line, `size` bytes each: leading blanks
// before a short note, a run of digits (no number: far too long) before a
// note, and one plain line.
enum class LineKind { kBlanks, kDigits, kPlain };

std::string PathologicalLine(LineKind kind, size_t size) {
  switch (kind) {
    case LineKind::kBlanks:
      return std::string(size - 4, ' ') + "note";
    case LineKind::kDigits:
      return std::string(size - 5, '7') + " note";
    case LineKind::kPlain:
      return std::string(size, 'x');
  }
  return {};
}

// The inputs are made once and shared by the benchmarks that compare them.
const std::string& Diary(size_t megabytes) {
  static std::map<size_t, std::string> diaries;
  auto found = diaries.find(megabytes);
  if (found == diaries.end()) {
    found = diaries.emplace(megabytes, DiaryWithNothingDue(megabytes * kMegabyte)).first;
  }
  return found->second;
}

// The same diary as a file in the temporary folder, removed at the end.
class DiaryFile {
 public:
  explicit DiaryFile(const std::string& content) {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder != nullptr ? folder : "/tmp") + "/benchmarks_diar_XXXXXX";
    int fd = mkstemp(path_.data());
    if (fd < 0) return;
    size_t written = 0;
    while (written < content.size()) {
      ssize_t n = write(fd, content.data() + written, content.size() - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    close(fd);
    if (written != content.size()) std::fprintf(stderr, "could not write %s\n", path_.c_str());
  }
  ~DiaryFile() { unlink(path_.c_str()); }
  DiaryFile(const DiaryFile&) = delete;
  DiaryFile& operator=(const DiaryFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& DiaryPath(size_t megabytes) {
  static std::map<size_t, std::unique_ptr<DiaryFile>> files;
  auto found = files.find(megabytes);
  if (found == files.end()) {
    found = files.emplace(megabytes, std::make_unique<DiaryFile>(Diary(megabytes))).first;
  }
  return found->second->path();
}

const std::string& Line(LineKind kind, size_t megabytes) {
  static std::map<std::pair<int, size_t>, std::string> lines;
  auto key = std::make_pair(static_cast<int>(kind), megabytes);
  auto found = lines.find(key);
  if (found == lines.end()) {
    found = lines.emplace(key, PathologicalLine(kind, megabytes * kMegabyte)).first;
  }
  return found->second;
}

// The block allocator's real use during one run: every resize is seen, and
// the live bytes and their peak are kept. The peak counts the old and the
// new block of a resize together, as a resize that moves the block holds
// both for a moment. A release goes straight to the system and is not seen,
// so a block released within the run counts on until its address comes
// back; the peak is an upper bound. Nothing outlives a run, so each run
// starts from nothing.
struct AllocatorUse {
  std::map<void*, size_t> blocks;
  size_t live = 0;
  size_t peak = 0;
};
AllocatorUse* g_use = nullptr;

void* CountingResize(void* block, size_t size) {
  size_t old = 0;
  if (block != nullptr) {
    auto found = g_use->blocks.find(block);
    if (found != g_use->blocks.end()) {
      old = found->second;
      g_use->blocks.erase(found);
    }
  }
  if (g_use->live + size > g_use->peak) g_use->peak = g_use->live + size;
  void* resized = std::realloc(block, size);
  if (resized == nullptr) return nullptr;
  g_use->live -= old;
  auto [slot, fresh] = g_use->blocks.try_emplace(resized, size);
  if (!fresh) {  // a block released unseen, now given out again
    g_use->live -= slot->second;
    slot->second = size;
  }
  g_use->live += size;
  return resized;
}

// The 100 MB diary in which nothing is due, from memory or from a file.
constexpr size_t kDiaryMegabytes = 100;
template <class Source>
Source DiarySource();
template <>
MemoryPlatform DiarySource<MemoryPlatform>() {
  return MemoryPlatform(Diary(kDiaryMegabytes));
}
template <>
FilePlatform DiarySource<FilePlatform>() {
  return FilePlatform(DiaryPath(kDiaryMegabytes));
}

// A whole reminder run over the 100 MB diary: the file opened, read line by
// line, each line judged, nothing shown.
template <class Source>
void BM_ReminderRun(benchmark::State& state) {
  const std::string& diary = Diary(kDiaryMegabytes);
  DiarySource<Source>();  // the file is written before the timing starts
  RunState run = RunOfMarch9();
  for (auto _ : state) {
    Source platform = DiarySource<Source>();
    ShowReminders(run, platform);
    if (platform.Boxes != 0) state.SkipWithError("a reminder was due");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(diary.size()));
}

// The least a run could do: read the same file through the same buffer.
template <class Source>
void BM_PlainRead(benchmark::State& state) {
  const std::string& diary = Diary(kDiaryMegabytes);
  DiarySource<Source>();
  size_t bytes = 0;
  for (auto _ : state) {
    Source platform = DiarySource<Source>();
    FileId file = 0;
    if (!platform.OpenForReading(ReminderFile, &file)) {
      state.SkipWithError("the diary cannot be opened");
      break;
    }
    char buffer[kBufferSize];
    uint32_t got = 0;
    bytes = 0;
    do {
      platform.ReadFromFile(file, buffer, kBufferSize, &got);
      benchmark::DoNotOptimize(buffer);
      bytes += got;
    } while (got != 0);
    platform.CloseFile(file);
  }
  if (!state.error_occurred() && bytes != diary.size()) {
    state.SkipWithError("the diary was not read whole");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(diary.size()));
}

// One line of 10 MB or 100 MB in a diary of its own: a note, shown whole.
void BM_PathologicalLine(benchmark::State& state) {
  auto kind = static_cast<LineKind>(state.range(0));
  const std::string& line = Line(kind, static_cast<size_t>(state.range(1)));
  RunState run = RunOfMarch9();
  size_t peak = 0;
  SetBlockResizer(CountingResize);
  for (auto _ : state) {
    AllocatorUse use;
    g_use = &use;
    MemoryPlatform platform(line);
    ShowReminders(run, platform);
    // Leading blanks are taken off; digits that long are no date.
    size_t expected = kind == LineKind::kBlanks ? 4 : line.size();
    if (platform.Boxes != 1 || platform.BoxBytes != expected) {
      state.SkipWithError("the line was not shown as one note");
    }
    if (use.peak > peak) peak = use.peak;
  }
  SetBlockResizer(nullptr);
  g_use = nullptr;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
  state.counters["peak_MB"] = static_cast<double>(peak) / kMegabyte;
  state.counters["peak_per_line"] = static_cast<double>(peak) / static_cast<double>(line.size());
}

void BM_DayTexts31December(benchmark::State& state) {
  for (auto _ : state) {
    DayTexts texts = LoadDayTexts(12, 31);
    benchmark::DoNotOptimize(texts.NewTestamentText.c_str());
  }
}

// The plain scan: a memchr loop over the whole block, string by string.
void BM_PlainScanOfTheTable(benchmark::State& state) {
  std::string_view table = WatchwordTable();
  size_t strings = 0;
  for (auto _ : state) {
    strings = 0;
    const char* at = table.data();
    const char* end = table.data() + table.size();
    while (at < end) {
      const void* nul = std::memchr(at, '\0', static_cast<size_t>(end - at));
      if (nul == nullptr) break;
      at = static_cast<const char*>(nul) + 1;
      ++strings;
    }
    benchmark::DoNotOptimize(at);
  }
  state.counters["strings"] = static_cast<double>(strings);
  state.counters["block_bytes"] = static_cast<double>(table.size());
}

constexpr int64_t kBlanks = static_cast<int64_t>(LineKind::kBlanks);
constexpr int64_t kDigits = static_cast<int64_t>(LineKind::kDigits);
constexpr int64_t kPlain = static_cast<int64_t>(LineKind::kPlain);

BENCHMARK_TEMPLATE(BM_PlainRead, MemoryPlatform)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReminderRun, MemoryPlatform)->Unit(benchmark::kMillisecond);
// A system call a read makes these slower: a few iterations more steady them.
BENCHMARK_TEMPLATE(BM_PlainRead, FilePlatform)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_ReminderRun, FilePlatform)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PathologicalLine)
    ->ArgNames({"kind", "MB"})
    ->ArgsProduct({{kBlanks, kDigits, kPlain}, {10, 100}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayTexts31December)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainScanOfTheTable)->Unit(benchmark::kMicrosecond);

// Keeps the fastest time per iteration of every benchmark, in seconds, and
// its counters, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  struct Figure {
    double seconds = 0;
    benchmark::UserCounters counters;
  };
  std::map<std::string, Figure> figures;

  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      // The name without settings such as min_time, by which the summary
      // finds it.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      auto [figure, fresh] = figures.try_emplace(name);
      if (fresh || seconds < figure->second.seconds) {
        figure->second.seconds = seconds;
        figure->second.counters = run.counters;
      }
    }
  }

  const Figure* Find(const std::string& name) const {
    auto found = figures.find(name);
    return found == figures.end() ? nullptr : &found->second;
  }
};

void PrintRatio(const char* what, const SummaryReporter::Figure* of,
                const SummaryReporter::Figure* against, const char* target) {
  if (of == nullptr || against == nullptr) return;
  std::printf("  %-44s %7.2fx  (%s)\n", what, of->seconds / against->seconds, target);
}

void PrintSummary(const SummaryReporter& reporter) {
  std::printf("\nSummary (fastest time per iteration of each benchmark)\n");
  PrintRatio("reminder run / plain read, 100 MB from memory",
             reporter.Find("BM_ReminderRun<MemoryPlatform>"),
             reporter.Find("BM_PlainRead<MemoryPlatform>"), "target <= 1.5x");
  PrintRatio("reminder run / plain read, 100 MB from a file",
             reporter.Find("BM_ReminderRun<FilePlatform>"),
             reporter.Find("BM_PlainRead<FilePlatform>"), "target <= 1.5x");
  const char* const kinds[] = {"leading blanks", "digits", "plain line"};
  for (int kind = 0; kind < 3; ++kind) {
    std::string prefix = "BM_PathologicalLine/kind:" + std::to_string(kind) + "/MB:";
    const SummaryReporter::Figure* small = reporter.Find(prefix + "10");
    const SummaryReporter::Figure* large = reporter.Find(prefix + "100");
    std::string what = std::string(kinds[kind]) + ", 100 MB / 10 MB";
    PrintRatio(what.c_str(), large, small, "linear: about 10x");
    for (const SummaryReporter::Figure* figure : {small, large}) {
      if (figure == nullptr) continue;
      auto peak = figure->counters.find("peak_per_line");
      if (peak == figure->counters.end()) continue;
      std::printf("  %-44s %7.2fx  (target <= 3x the line)\n",
                  (std::string(kinds[kind]) + (figure == small ? ", 10 MB" : ", 100 MB") +
                   ": peak memory / line")
                      .c_str(),
                  static_cast<double>(peak->second));
    }
  }
  const SummaryReporter::Figure* lookup = reporter.Find("BM_DayTexts31December");
  const SummaryReporter::Figure* scan = reporter.Find("BM_PlainScanOfTheTable");
  if (lookup != nullptr && scan != nullptr) {
    std::printf("  %-44s %7.2f us against %.2f us: %.2fx\n", "31 December lookup / plain scan",
                lookup->seconds * 1e6, scan->seconds * 1e6, lookup->seconds / scan->seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // By default glibc raises its threshold for mapping blocks of their own
  // once such a block is released: blocks below 32 MB then come back from
  // the heap with their pages already touched, larger ones get fresh pages
  // on every run. That would put a step between the 10 MB and the 100 MB
  // lines that belongs to the allocator, not to the program. A fixed
  // threshold gives every long line fresh pages, as a real run (one run a
  // process) gets them.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colours only for a terminal, so that a saved report stays plain text.
  SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
