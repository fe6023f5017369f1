// Reading the logs back: `dizez log show --format json` over a 1 GB log of
// each format beside `wc -l` on the same file (both whole programs run as
// children, output to /dev/null, the file in the page cache), the reader's
// memory on 1 GB against 10 MB (it streams), CSV, a filtered show and the
// SQLite export of the same 1 GB (for information), and how soon
// `dizez log follow` prints an entry after the writer has closed the log. The logs are made
// once in build-bench/logs from a thousand entries of the real writers,
// repeated with their times spread over a month.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "bench_support.h"
#include "dizez/logreader.h"
#include "log/log.h"
#include "record/errctl.h"

extern char** environ;

namespace bench {
namespace {

constexpr uint64_t kBigLog = uint64_t{1} << 30;
constexpr uint64_t kSmallLog = uint64_t{10} << 20;
constexpr int kSeedEntries = 1000;
constexpr int kPairs = 5;
constexpr int kFollowEntries = 40;
constexpr int16_t kActionDefault = 1;
constexpr int64_t kMonth = 30 * 86400;
constexpr time_t kMarch1994 = 762480000;  // 1994-03-01 00:00:00 UTC
constexpr size_t kTimestampBytes = 24;

using Writer = int16_t (*)(HCTL, const char*, int16_t);

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "logread bench: %s\n", what.c_str());
  std::exit(2);
}

// The k-th entry of a day of an order system: mostly plain values, some
// with quotes and commas, a few with line breaks and `","`.
void Describe(int k) {
  static const char* kUsers[] = {"JSMITH", "ADOE", "BKING", "MLEE", "TNGUYEN", "RPATEL"};
  static const char* kModules[] = {"frmOrder", "frmCustomer", "modBatch", "modPrint", "modSync"};
  static const char* kProcedures[] = {"cmdSave_Click", "txtZip_Validate", "RunNightly",
                                      "PrintInvoice",  "PushChanges",     "Form_Load"};
  static const char* kMessages[] = {
      "Order record is locked by another user.",
      "The postal code does not match the city.",
      "The nightly run could not reach the archive; it will try again in an hour.",
      "The printer is out of paper.",
      "The server refused the changes: \"quota\", retry later.",
  };
  BenchControl& c = BenchControl::Get();
  std::string message = kMessages[k % 5];
  if (k % 50 == 7) message += "\r\nDetails: \"disk\",\"full\"";
  c.SetText(kOffErrorUserID, kUsers[k % 6]);
  c.SetText(kOffErrorEXEName, "C:\\ORDERS\\ORDERS.EXE");
  c.SetText(kOffErrorModule, kModules[k % 5]);
  c.SetText(kOffErrorProcedure, kProcedures[(k / 5) % 6]);
  c.SetText(kOffErrorMessage, message);
  c.SetText(kOffErrorLogText, "Order " + std::to_string(50000 + k) + ", customer 0093");
  c.SetText(kOffUserLogTitle1, "Customer");
  c.SetText(kOffUserLogField1, k % 3 == 0 ? "Acme Hardware" : "");
  for (uint16_t field :
       {kOffUserLogField2, kOffUserLogField3, kOffUserLogField4, kOffUserLogField5}) {
    c.SetText(field, "");
  }
  ErrCtlData* record = ErrCtl(c.Hctl());
  record->ErrorNumber = static_cast<int16_t>(1000 + k % 37);
  record->ErrorLevel = static_cast<int16_t>((k * 7) % 100);
  record->ErrorLine = 100 + k;
  record->ErrorLevelOVD = static_cast<int16_t>(k % 4 == 0 ? 30 : 0);
  record->ErrorBoxResponse = static_cast<int16_t>(1 + k % 7);
  record->LogEnabled = 1;
  record->BypassLog = 0;
}

// "Tue Mar 08 14:05:09 1994" of a time, as the writers form it (UTC here).
void FormatTime(time_t at, char out[kTimestampBytes + 1]) {
  std::tm t{};
  gmtime_r(&at, &t);
  std::strftime(out, kTimestampBytes + 1, "%a %b %d %H:%M:%S %Y", &t);
}

// Makes path a log of at least size bytes: the seed's entries, copy after
// copy, their timestamps moved through March 1994. Kept between runs.
void MakeLog(const std::string& path, Writer writer, bool comma, uint64_t size) {
  if (std::filesystem::exists(path) && std::filesystem::file_size(path) >= size) return;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string seedPath = ScratchPath(comma ? "seed.csv" : "seed.log");
  std::remove(seedPath.c_str());
  for (int k = 0; k < kSeedEntries; ++k) {
    Describe(k);
    writer(BenchControl::Get().Hctl(), seedPath.c_str(), kActionDefault);
  }
  const std::string seed = ReadWhole(seedPath);
  std::vector<size_t> stamps;  // where each entry's timestamp stands in the seed
  std::string error;
  dizez::logs::LogParser parser(
      [&](const dizez::logs::Entry& e) { stamps.push_back(e.offset + (comma ? 1 : 80 + 11)); },
      [&](const dizez::logs::Problem& p) { Fail("seed: " + p.reason); });
  parser.Feed(seed);
  parser.Finish();
  if (stamps.size() != kSeedEntries) Fail("seed: not every entry read back");
  FILE* out = std::fopen((path + ".part").c_str(), "wb");
  if (out == nullptr) Fail("cannot write " + path);
  const uint64_t copies = size / seed.size() + 1;
  std::string copy = seed;
  char stamp[kTimestampBytes + 1];
  for (uint64_t n = 0; n < copies; ++n) {
    const time_t start = kMarch1994 + static_cast<time_t>(n * kMonth / copies);
    for (size_t k = 0; k < stamps.size(); ++k) {
      FormatTime(start + static_cast<time_t>(k), stamp);
      copy.replace(stamps[k], kTimestampBytes, stamp, kTimestampBytes);
    }
    if (comma && n > 0) std::fputs("\r\n", out);
    if (std::fwrite(copy.data(), 1, copy.size(), out) != copy.size()) Fail("write " + path);
  }
  if (std::fclose(out) != 0) Fail("close " + path);
  std::filesystem::rename(path + ".part", path);
}

// The reading programs, run whole.
ProgramRun Run(const std::vector<std::string>& args) {
  return RunProgram(args);
}

std::string LogPath(const char* name) {
  return std::string(DIZEZ_BENCH_LOGS) + "/" + name;
}

void ShowVsWc(benchmark::State& state, const char* big, const char* small, Writer writer,
              bool comma, const std::string& figure, const std::string& memoryFigure) {
  const std::string bigPath = LogPath(big), smallPath = LogPath(small);
  MakeLog(bigPath, writer, comma, kBigLog);
  MakeLog(smallPath, writer, comma, kSmallLog);
  const std::vector<std::string> wc = {"wc", "-l", bigPath};
  const std::vector<std::string> show = {DIZEZ_BENCH_TOOL, "log",  "show",
                                         "--format",       "json", bigPath};
  double ratio = 0, memory = 0, showSeconds = 0, wcSeconds = 0;
  for (auto _ : state) {
    Run(wc);  // into the page cache
    // The fastest run of each, as the other targets keep the fastest
    // repetition: what the load of the machine left out.
    showSeconds = wcSeconds = 1e9;
    for (int pair = 0; pair < kPairs; ++pair) {
      const ProgramRun w = Run(wc);
      const ProgramRun s = Run(show);
      showSeconds = std::min(showSeconds, s.seconds);
      wcSeconds = std::min(wcSeconds, w.seconds);
      memory = std::max(memory, static_cast<double>(s.maxRssKb));
    }
    ratio = showSeconds / wcSeconds;
    const ProgramRun smallShow =
        Run({DIZEZ_BENCH_TOOL, "log", "show", "--format", "json", smallPath});
    memory /= static_cast<double>(smallShow.maxRssKb);
  }
  state.counters["ratio"] = ratio;
  state.counters["show_s"] = showSeconds;
  state.counters["wc_s"] = wcSeconds;
  state.counters["rss_1GB_vs_10MB"] = memory;
  SetFigure(figure, ratio);
  SetFigure(memoryFigure, memory);
}

// The other ways a month is read, once each on the 1 GB log, beside wc -l:
// CSV, JSON Lines of a filtered few, and into a new SQLite database.
void Exports(benchmark::State& state, const char* big, Writer writer, bool comma,
             const std::string& prefix) {
  const std::string path = LogPath(big);
  MakeLog(path, writer, comma, kBigLog);
  const std::string db = ScratchPath(prefix + ".db");
  double wc = 0, csv = 0, filtered = 0, sqlite = 0;
  for (auto _ : state) {
    Run({"wc", "-l", path});  // into the page cache
    wc = Run({"wc", "-l", path}).seconds;
    csv = Run({DIZEZ_BENCH_TOOL, "log", "show", "--format", "csv", path}).seconds;
    filtered = Run({DIZEZ_BENCH_TOOL, "log", "show", "--format", "json", "--number", "1007",
                    "--level-min", "60", "--since", "1994-03-10", "--until", "1994-03-20", path})
                   .seconds;
    std::remove(db.c_str());
    sqlite = Run({DIZEZ_BENCH_TOOL, "log", "show", "--sqlite", db, path}).seconds;
    std::remove(db.c_str());
  }
  state.counters["wc_s"] = wc;
  state.counters["csv_s"] = csv;
  state.counters["filtered_s"] = filtered;
  state.counters["sqlite_s"] = sqlite;
  SetInfo(prefix + "_csv_1GB_vs_wc", csv / wc);
  SetInfo(prefix + "_filtered_json_1GB_vs_wc", filtered / wc);
  SetInfo(prefix + "_sqlite_1GB_seconds", sqlite);
}

void BM_LogExportText(benchmark::State& state) {
  Exports(state, "month.log", WriteTextLog, false, "log_show_text");
}
void BM_LogExportComma(benchmark::State& state) {
  Exports(state, "month.csv", WriteCommaLog, true, "log_show_comma");
}

void BM_LogShowText(benchmark::State& state) {
  ShowVsWc(state, "month.log", "month-10MB.log", WriteTextLog, false,
           "log_show_json_text_1GB_vs_wc", "log_show_text_memory_1GB_vs_10MB");
}
void BM_LogShowComma(benchmark::State& state) {
  ShowVsWc(state, "month.csv", "month-10MB.csv", WriteCommaLog, true,
           "log_show_json_comma_1GB_vs_wc", "log_show_comma_memory_1GB_vs_10MB");
}

// The longest time, over entries written one by one, from the writer's
// return (the log closed) to the follower's line of that entry.
void FollowLatency(benchmark::State& state, Writer writer, const char* name,
                   const std::string& figure) {
  const std::string path = ScratchPath(name);
  double longest = 0;
  for (auto _ : state) {
    std::remove(path.c_str());
    Describe(0);
    writer(BenchControl::Get().Hctl(), path.c_str(), kActionDefault);
    int fds[2];
    if (pipe(fds) != 0) Fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string count = std::to_string(kFollowEntries + 1);
    const char* argv[] = {DIZEZ_BENCH_TOOL, "log",     "follow",      path.c_str(),
                          "--from-start",   "--count", count.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, DIZEZ_BENCH_TOOL, &actions, nullptr, const_cast<char**>(argv), environ) !=
        0) {
      Fail("cannot run the follower");
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    FILE* lines = fdopen(fds[0], "r");
    char* line = nullptr;
    size_t room = 0;
    // The entry already there: the follower is running.
    if (getline(&line, &room, lines) < 0) Fail("the follower printed nothing");
    for (int k = 1; k <= kFollowEntries; ++k) {
      Describe(k);
      writer(BenchControl::Get().Hctl(), path.c_str(), kActionDefault);
      const auto closed = std::chrono::steady_clock::now();
      if (getline(&line, &room, lines) < 0) Fail("the follower stopped");
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closed)
              .count();
      longest = std::max(longest, ms);
      // Entries come apart in time, as an application's errors do.
      usleep(5000);
    }
    free(line);
    fclose(lines);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  state.counters["longest_ms"] = longest;
  SetFigure(figure, longest);
}

void BM_LogFollowText(benchmark::State& state) {
  FollowLatency(state, WriteTextLog, "follow.log", "log_follow_text_latency_ms");
}
void BM_LogFollowComma(benchmark::State& state) {
  FollowLatency(state, WriteCommaLog, "follow.csv", "log_follow_comma_latency_ms");
}

BENCHMARK(BM_LogShowText)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogShowComma)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogExportText)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogExportComma)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogFollowText)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogFollowComma)->Iterations(1)->Unit(benchmark::kMillisecond);

const Targets kTargets([] {
  // show --format json over 1 GB within five times wc -l on the same file.
  AddFigureTarget("log_show_json_text_1GB_vs_wc", "BM_LogShowText", 5);
  AddFigureTarget("log_show_json_comma_1GB_vs_wc", "BM_LogShowComma", 5);
  // Streaming: reading 1 GB takes hardly more memory than reading 10 MB.
  AddFigureTarget("log_show_text_memory_1GB_vs_10MB", "BM_LogShowText", 1.5);
  AddFigureTarget("log_show_comma_memory_1GB_vs_10MB", "BM_LogShowComma", 1.5);
  AddFigureTarget("log_follow_text_latency_ms", "BM_LogFollowText", 100);
  AddFigureTarget("log_follow_comma_latency_ms", "BM_LogFollowComma", 100);
});

}  // namespace
}  // namespace bench
