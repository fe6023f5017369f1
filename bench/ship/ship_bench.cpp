// Shipping a log to a collector: `dizez log follow --to relp://` against
// what a user would run instead, rsyslog's own imfile reading the same log
// and sending it on with omrelp, both into the same private collector (the
// shipped examples/rsyslog/collector.conf, imrelp in). The peer is set up
// for speed: a RELP window of 1024 (as the follower's) and a queue of its
// own for the action (with the default window it ships some 1,000 entries
// a second). Figures:
// - the time to ship a log of kEntries entries already written, from the
//   sender's start until the collector's file holds all but the last (the
//   collector's program, `dizez log collect`, writes the follower's entries
//   to HOST.jsonl and HOST.csv, imfile's plain lines to HOST.other; imfile
//   reads the comma log a line, so a record, at a time, and the last record
//   has no line end after it), the fastest of three runs of each, and so
//   the entries per second;
// - the delay from an entry's write (the real control, in this process)
//   to the collector's file, the median over kDelays entries written apart.
// Ends with one "ratio" line a target, as dizez_bench does; exits 1 when
// one is missed.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../target_line.h"
#include "collector/collector_fixture.h"
#include "support/harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using collector_test::Collector;
using collector_test::Process;

constexpr int kEntries = 20000;
constexpr int kRuns = 3;  // of each sender, alternating; the fastest counts
constexpr int kDelays = 101;  // odd, for a plain median
constexpr int kDelayGapMilliseconds = 20;
constexpr int kWaitSeconds = 120;
constexpr double kRateTarget = 2.0;       // the follower's time over imfile's
constexpr double kDelayTargetMs = 100.0;  // the median delay

// Lines in the collector's file of host (one a message): HOST.jsonl for
// the follower's entries, HOST.other for imfile's plain messages.
size_t Arrived(const std::string& dir, const std::string& host) {
  const std::string suffix = host == "bench" ? ".jsonl" : ".other";
  std::ifstream in(dir + "/out/" + host + suffix, std::ios::binary);
  std::string chunk(1 << 16, '\0');
  size_t lines = 0;
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    lines += static_cast<size_t>(std::count(chunk.begin(), chunk.begin() + in.gcount(), '\n'));
  }
  return lines;
}

// Waits until count messages of host arrived; the seconds it took since
// start, or a negative number when they did not within kWaitSeconds.
double AwaitArrived(const std::string& dir, const std::string& host, size_t count,
                    Clock::time_point start) {
  while (Arrived(dir, host) < count) {
    if (Clock::now() - start > std::chrono::seconds(kWaitSeconds)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The real control appending log-only entries to one comma log.
class Writer {
 public:
  explicit Writer(const std::string& log) {
    task_.ctl().Set("ErrorLogName", log);
    task_.ctl().Set("LogEnabled", true);
    task_.ctl().Set("LogFormat", int64_t{1});
    task_.ctl().Set("ErrorModule", std::string("modShip"));
  }
  void Append(int k) {
    task_.ctl().Set("ErrorLogText", "entry " + std::to_string(k) + " of the shipping bench, " +
                                        std::string(120, 'x'));
    task_.ctl().Set("LogOnly", true);
  }

 private:
  dizez_test::HostTask task_{[] {
    dizez_test::TaskSettings settings;
    settings.applicationPath = "C:\\ORDERS\\ORDERS.EXE";
    settings.checkRecordPointers = false;
    return settings;
  }()};
};

std::string Sender(const std::string& dir, const std::string& log, int port) {
  const std::string conf = dir + "/sender.conf";
  std::ofstream(conf) << "global(workDirectory=\"" << dir << "\")\n"
                      << "module(load=\"imfile\")\nmodule(load=\"omrelp\")\n"
                      << "input(type=\"imfile\" File=\"" << log << "\" Tag=\"dizez:\" "
                      << "freshStartTail=\"off\" ruleset=\"send\")\n"
                      << "ruleset(name=\"send\") { action(type=\"omrelp\" target=\"127.0.0.1\" "
                      << "port=\"" << port << "\" windowSize=\"1024\" queue.type=\"linkedList\" "
                      << "queue.dequeueBatchSize=\"1024\") }\n";
  return conf;
}

}  // namespace

int main() {
  if (::access(RSYSLOGD, X_OK) != 0) {
    std::printf("ratio ship_time_vs_imfile not-measured target %.2f\n", kRateTarget);
    std::printf("ratio ship_delay_median_ms not-measured target %.2f\n", kDelayTargetMs);
    std::fprintf(stderr, "ship bench: %s is not installed (scripts/install-deps bench)\n", RSYSLOGD);
    return 1;
  }
  dizez_test::TempDir scratch;
  const std::string log = scratch.Path("app.csv");
  {
    Writer writer(log);
    for (int k = 1; k <= kEntries; ++k) writer.Append(k);
  }
  int missed = 0;
  double seconds[2] = {1e9, 1e9};  // the follower's, imfile's: the fastest run
  for (int run = 0; run < 2 * kRuns; ++run) {
    const int peer = run % 2;
    dizez_test::TempDir dir;
    Collector collector(dir.Root());
    if (!collector.Start()) {
      std::fprintf(stderr, "ship bench: the collector did not start: %s\n", collector.Log().c_str());
      return 1;
    }
    const std::string port = std::to_string(collector.port());
    const Clock::time_point start = Clock::now();
    Process sender = peer == 0 ? Process({DIZEZ_TOOL, "log", "follow", log, "--from-start", "--host",
                                          "bench", "--to", "relp://127.0.0.1:" + port},
                                         dir.Path("follow.err"))
                               : Process({RSYSLOGD, "-n", "-f", Sender(dir.Root(), log, collector.port()),
                                          "-i", dir.Path("sender.pid")},
                                         dir.Path("sender.log"));
    char host[256] = "bench";
    if (peer == 1) ::gethostname(host, sizeof host - 1);
    const double took = AwaitArrived(dir.Root(), host, kEntries - 1, start);
    sender.Kill(SIGKILL);
    if (took >= 0) seconds[peer] = std::min(seconds[peer], took);
    if (took < 0) {
      std::fprintf(stderr, "ship bench: %s did not ship the log within %d s (%zu arrived)\n",
                   peer == 0 ? "the follower" : "imfile", kWaitSeconds, Arrived(dir.Root(), host));
      return 1;
    }
  }
  std::printf("info ship_follow_entries_per_second %.0f\n", (kEntries - 1) / seconds[0]);
  std::printf("info ship_imfile_entries_per_second %.0f\n", (kEntries - 1) / seconds[1]);
  missed += bench::PrintTargetLine("ship_time_vs_imfile", seconds[0] / seconds[1], kRateTarget);

  // The delay: the follower at the log's end, one entry at a time.
  dizez_test::TempDir dir;
  Collector collector(dir.Root());
  if (!collector.Start()) return 1;
  const std::string fresh = dir.Path("fresh.csv");
  Writer writer(fresh);
  writer.Append(0);
  Process follower({DIZEZ_TOOL, "log", "follow", fresh, "--host", "bench", "--to",
                    "relp://127.0.0.1:" + std::to_string(collector.port())},
                   dir.Path("follow.err"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> delays;
  for (int k = 1; k <= kDelays; ++k) {
    writer.Append(k);
    const Clock::time_point written = Clock::now();
    if (AwaitArrived(dir.Root(), "bench", static_cast<size_t>(k), written) < 0) return 1;
    delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - written).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(kDelayGapMilliseconds));
  }
  std::sort(delays.begin(), delays.end());
  std::printf("info ship_delay_max_ms %.1f\n", delays.back());
  missed += bench::PrintTargetLine("ship_delay_median_ms", delays[delays.size() / 2], kDelayTargetMs);
  follower.Kill(SIGTERM);
  return missed == 0 ? 0 : 1;
}
