// Writers at once: 1, 4 and 16 processes appending comma records to one log
// through the real writer, 40,000 entries in all, started together. The
// total time of 16 (and 4) against one writer's for the same entries, the
// slowest writer's time against the fastest's, and every entry read back
// whole; for information, the spread of 16 writers that each append to a
// log of their own (no lock shared: the machine's scheduling alone). Rounds
// of the three alternate; each figure is the median of the rounds.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "dizez/logreader.h"
#include "log/log.h"
#include "logread_logs.h"

namespace bench {
namespace {

constexpr int kEntries = 40000;
// Rounds of the three counts (and of the 16 own logs): the spread of one
// round turns on which writer happens to take the lock in a run, so the
// figure is a median of several.
constexpr int kRounds = 5;
constexpr int kWriters[] = {1, 4, 16};

struct Round {
  double seconds = 0;          // from the start to the last writer's end
  double slowestVsFastest = 0; // of the writers' own times
  long lost = 0;               // entries written less entries read back whole
};

// A child that waits for the start, appends entries records and reports its
// time on report; never returns.
[[noreturn]] void Writer(const std::string& log, int entries, int start, int report) {
  char go = 0;
  if (::read(start, &go, 1) < 0) ::_exit(2);
  const auto began = std::chrono::steady_clock::now();
  int failed = 0;
  const HCTL hctl = BenchControl::Get().Hctl();
  for (int i = 0; i < entries; ++i) failed += WriteCommaLog(hctl, log.c_str(), kActionDefault) != 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (::write(report, &seconds, sizeof seconds) != sizeof seconds) ::_exit(2);
  ::_exit(failed == 0 ? 0 : 1);  // no exit handlers: the scratch directory is the parent's
}

// With ownFiles, each writer appends to a log of its own: the same work with
// no lock to share, whose spread is the machine's scheduling alone.
Round RunRound(int writers, bool ownFiles = false) {
  const std::string log = ScratchPath("writers.csv");
  auto logOf = [&](int w) { return ownFiles ? log + "." + std::to_string(w) : log; };
  for (int w = 0; w < writers; ++w) std::remove(logOf(w).c_str());
  int start[2], report[2];
  if (::pipe(start) != 0 || ::pipe(report) != 0) std::exit(2);
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    const pid_t pid = ::fork();
    if (pid < 0) std::exit(2);
    if (pid == 0) {
      ::close(start[1]);
      ::close(report[0]);
      Writer(logOf(w), kEntries / writers, start[0], report[1]);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(report[1]);
  const auto began = std::chrono::steady_clock::now();
  ::close(start[1]);  // every writer's read returns: they start together
  bool failed = false;
  for (const pid_t pid : children) {
    int status = 0;
    failed = failed || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
             WEXITSTATUS(status) != 0;
  }
  Round round;
  round.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  double slowest = 0, fastest = 1e9, seconds = 0;
  int reports = 0;
  while (::read(report[0], &seconds, sizeof seconds) == sizeof seconds) {
    slowest = std::max(slowest, seconds);
    fastest = std::min(fastest, seconds);
    ++reports;
  }
  ::close(report[0]);
  if (failed || reports != writers) {
    std::fprintf(stderr, "writers bench: a writer failed\n");
    std::exit(2);
  }
  round.slowestVsFastest = slowest / fastest;
  long whole = 0, problems = 0;
  std::string error;
  for (int w = 0; w < (ownFiles ? writers : 1); ++w) {
    if (!dizez::logs::ReadLogFile(
            logOf(w), [&](const dizez::logs::Entry&) { ++whole; },
            [&](const dizez::logs::Problem&) { ++problems; }, &error)) {
      std::fprintf(stderr, "writers bench: %s\n", error.c_str());
      std::exit(2);
    }
    std::remove(logOf(w).c_str());
  }
  round.lost = (kEntries / writers) * writers - whole + problems;
  return round;
}

void BM_WritersAtOnce(benchmark::State& state) {
  DescribeVaried(1);
  std::vector<double> seconds[3], spread[3], ownSpread;
  long lost = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const Round own = RunRound(kWriters[2], true);
      ownSpread.push_back(own.slowestVsFastest);
      lost += own.lost;
      for (int i = 0; i < 3; ++i) {
        // The order turns each round, so that no count always goes first.
        const int k = (i + round) % 3;
        const Round r = RunRound(kWriters[k]);
        seconds[k].push_back(r.seconds);
        spread[k].push_back(r.slowestVsFastest);
        lost += r.lost;
      }
    }
  }
  const double one = Median(seconds[0]);
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(kWriters[k]);
    state.counters["entries_per_s_" + n] = kEntries / Median(seconds[k]);
    SetInfo("writers_" + n + "_entries_per_second", kEntries / Median(seconds[k]));
  }
  SetInfo("writers_4_total_time_vs_1_writer", Median(seconds[1]) / one);
  SetInfo("writers_4_slowest_vs_fastest", Median(spread[1]));
  SetFigure("writers_16_total_time_vs_1_writer", Median(seconds[2]) / one);
  SetFigure("writers_16_slowest_vs_fastest", Median(spread[2]));
  SetInfo("writers_16_own_logs_slowest_vs_fastest", Median(ownSpread));
  SetFigure("writers_entries_lost", double(lost));
}

BENCHMARK(BM_WritersAtOnce)->Iterations(1)->Unit(benchmark::kSecond);

const Targets kTargets([] {
  // 16 writers keep at least 0.9 of one writer's throughput: their time for
  // the same entries at most 1/0.9 of its.
  AddFigureTarget("writers_16_total_time_vs_1_writer", "BM_WritersAtOnce", 1.11);
  AddFigureTarget("writers_16_slowest_vs_fastest", "BM_WritersAtOnce", 1.3);
  AddFigureTarget("writers_entries_lost", "BM_WritersAtOnce", 0);
});

}  // namespace
}  // namespace bench
