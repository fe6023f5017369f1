// The report's page of 1 GB of logs stays usable: `dizez log report` over
// four collected logs of 256 MB (a month of errors from four hosts, many
// users) and the page's weight. The page is kept in build-bench/logs/report,
// where scripts/bench then has headless Chromium paint it
// (bench/report_paint.js); the logs are made there once.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "bench_support.h"

namespace bench {
namespace {

constexpr int kHosts = 4;
constexpr uint64_t kHostLog = uint64_t{256} << 20;
constexpr time_t kMarch1994 = 762480000;  // 1994-03-01 00:00:00 UTC
constexpr int64_t kMonth = 30 * 86400;
constexpr int kNumbers = 40;
constexpr int kUsers = 300;

[[noreturn]] void Fail(const std::string& what) {
  EndRun("report", what, 1);
}

std::string HostLog(int host) {
  return std::string(DIZEZ_BENCH_LOGS) + "/report/host" + std::to_string(host) + "/app.csv";
}

// A month of comma records as the control writes them: 40 numbers from
// three places each, 300 users, the answers of their bands; into out.
void WriteMonth(int host, const std::string& path, FILE* out) {
  static const char* const kAnswers[] = {"OK    ", "CANCEL", "RETRY ", "IGNORE", "YES   "};
  char record[1024];
  uint64_t written = 0;
  const uint64_t estimate = kHostLog / 300;
  for (uint64_t k = 0; written < kHostLog; ++k) {
    const time_t at = kMarch1994 + static_cast<time_t>(k * kMonth / estimate) + host * 7;
    std::tm t{};
    gmtime_r(&at, &t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%a %b %d %H:%M:%S %Y", &t);
    const int number = 1000 + static_cast<int>((k * 7 + host) % kNumbers);
    const int place = static_cast<int>(k % 3);
    const int n = std::snprintf(
        record, sizeof record,
        "%s\"%s\",\"USER%03d\",\"C:\\ORDERS\\ORDERS.EXE\",\"frm%d\",\"proc%d_%d\",%d,%d,%d,"
        "\"Error %d: the order could not be saved (place %d).\",\"%s\","
        "\"Order %llu, customer %03d\",\"shift %d\",\"\",\"\",\"\",\"\"",
        written ? "\r\n" : "", stamp, static_cast<int>((k * 13) % kUsers), number % 9, number,
        place, number, 5 + number % 50, 100 + place * 10 + static_cast<int>(k % 2), number,
        place, kAnswers[k % 5], static_cast<unsigned long long>(k), static_cast<int>(k % 997),
        static_cast<int>(k % 3));
    if (std::fwrite(record, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
      Fail("write " + path);
    written += static_cast<uint64_t>(n);
  }
}

// Host's log, made once and kept.
void MakeHostLog(int host) {
  const std::string path = HostLog(host);
  if (Kept(path, kHostLog)) return;
  WriteWholeOnce(
      path, [&](FILE* out) { WriteMonth(host, path, out); }, Fail);
}

struct ChildRun {
  double seconds = 0;
  std::string out;
};

// Runs args, its standard output kept, and waits for it.
ChildRun Run(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  const PipedChild child = StartPiped(args, Fail);
  ChildRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(child.out, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    run.out.append(buffer, static_cast<size_t>(got));
  }
  close(child.out);
  int status = 0;
  if (waitpid(child.pid, &status, 0) != child.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(args[0] + " " + args[1] + " failed: " + run.out);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

void BM_LogReportPage(benchmark::State& state) {
  std::vector<std::string> report = {DIZEZ_BENCH_TOOL, "log", "report", "--host-from-dir"};
  for (int host = 1; host <= kHosts; ++host) {
    MakeHostLog(host);
    report.push_back(HostLog(host));
  }
  // Kept beside the logs for scripts/bench to paint; a user who may not
  // write there (the plain user's run) writes it to the scratch directory.
  const std::string kept = std::string(DIZEZ_BENCH_LOGS) + "/report";
  const std::string page =
      access(kept.c_str(), W_OK) == 0 ? kept + "/page.html" : ScratchPath("report.html");
  report.insert(report.end(), {"-o", page});
  double megabytes = 0;
  for (auto _ : state) {
    for (int host = 1; host <= kHosts; ++host) Run({"cat", HostLog(host)});  // the page cache
    const ChildRun made = Run(report);
    megabytes = static_cast<double>(SizeOf(page)) / (1 << 20);
    state.counters["report_s"] = made.seconds;
    SetInfo("log_report_1GB_seconds", made.seconds);
  }
  state.counters["page_mb"] = megabytes;
  SetFigure("log_report_page_1GB_megabytes", megabytes);
}

BENCHMARK(BM_LogReportPage)->Iterations(1)->Unit(benchmark::kMillisecond);

const Targets kTargets([] {
  // The page of 1 GB of logs: a few megabytes (its paint: scripts/bench).
  AddFigureTarget("log_report_page_1GB_megabytes", "BM_LogReportPage", 8);
});

}  // namespace
}  // namespace bench
