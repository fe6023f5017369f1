// `dizez log show FILE...`: every entry of each log that passes the filters,
// as a table (paged on a terminal), CSV or JSON Lines; into SQLite by
// ImportLogs.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "collected_file.h"
#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr char kDefaultPager[] = "less -FRSX";

// The pager's pipe when the table goes to a terminal, else stdout.
class Pager {
 public:
  explicit Pager(bool wanted) {
    if (!wanted || !::isatty(STDOUT_FILENO)) return;
    const char* pager = std::getenv("PAGER");
    if (pager == nullptr || *pager == '\0') pager = kDefaultPager;
    pipe_ = ::popen(pager, "w");
  }
  ~Pager() {
    if (pipe_) ::pclose(pipe_);
  }
  FILE* out() const { return pipe_ ? pipe_ : stdout; }

 private:
  FILE* pipe_ = nullptr;
};

// One segment of a file read on several threads: its entries that pass the
// filters in a sink of the output's own, its problems as lines.
class ShowSegment : public logs::SegmentHandler {
 public:
  ShowSegment(const std::string& file, const LogFilter& filter, std::unique_ptr<LogSink> sink,
              std::atomic<size_t>* entries)
      : file_(file), filter_(filter), sink_(std::move(sink)), entries_(entries) {}
  std::unique_ptr<LogSink> TakeSink() { return std::move(sink_); }
  void OnEntry(const logs::Entry& entry) override {
    entries_->fetch_add(1, std::memory_order_relaxed);
    if (filter_.Matches(entry)) sink_->Put(file_, entry);
  }
  void OnProblem(const logs::Problem& problem) override {
    problems_ += ProblemLine(file_, problem);
  }
  LogSink& sink() { return *sink_; }
  const std::string& problems() const { return problems_; }

 private:
  const std::string& file_;
  const LogFilter& filter_;
  std::unique_ptr<LogSink> sink_;
  std::atomic<size_t>* entries_;  // of the whole file, filtered or not
  std::string problems_;
};

bool RegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int ShowLogs(const LogShowOptions& options) {
  // Large buffers (a segment's bytes and its output) come from the system
  // and go back to it when freed, so that memory stays what is in use.
  ::mallopt(M_MMAP_THRESHOLD, 256 << 10);
  const LogFilter filter(options.filter);
  const LogOutputFormat format = ParseOutputFormat(options.format);
  if (!options.sqlite.empty()) return ImportLogs(options, filter);
  const auto pager =
      std::make_unique<Pager>(format == LogOutputFormat::Table && !options.noPager);
  const std::unique_ptr<LogSink> sink = MakeStreamSink(format, pager->out());
  int status = kExitOk;
  CollectedOnce once;
  for (const std::string& file : options.files) {
    sink->Begin(file);
    std::string error;
    bool read = false;
    std::atomic<size_t> entries{0};
    // A collector's JSON file is read a line at a time. With one processor
    // to run on, a log is read in one pass: segments would only add the
    // search for their boundaries and a copy of the output (the ratios
    // log_show_json_*_cpu_pinned_vs_wc).
    if (IsCollectedFile(file)) {
      read = ReadCollectedFile(
          file, 0,
          [&](const CollectedEntry& c) {
            entries.fetch_add(1, std::memory_order_relaxed);
            if (once.First(c) && filter.Matches(c.entry)) sink->Put(file, c.entry);
          },
          [&](const logs::Problem& problem) { ReportProblem(file, problem); }, &error);
    } else if (sink->MakeSegment() && RegularFile(file) && logs::ReadingThreads() > 1) {
      // CSV and JSON Lines of a file: read on several threads. The segments'
      // sinks, emptied, are used again (their buffers are large).
      std::mutex spareMutex;
      std::vector<std::unique_ptr<LogSink>> spare;
      read = logs::ReadLogFileInSegments(
          file,
          [&]() -> std::unique_ptr<logs::SegmentHandler> {
            std::unique_ptr<LogSink> segmentSink;
            {
              std::lock_guard lock(spareMutex);
              if (!spare.empty()) {
                segmentSink = std::move(spare.back());
                spare.pop_back();
              }
            }
            if (!segmentSink) segmentSink = sink->MakeSegment();
            return std::make_unique<ShowSegment>(file, filter, std::move(segmentSink), &entries);
          },
          [&](logs::SegmentHandler& handler) {
            auto& segment = static_cast<ShowSegment&>(handler);
            sink->Append(segment.sink());
            std::fputs(segment.problems().c_str(), stderr);
            std::lock_guard lock(spareMutex);
            spare.push_back(segment.TakeSink());
          },
          logs::SegmentOptions{}, &error);
    } else {
      read = logs::ReadLogFile(
          file,
          [&](const logs::Entry& entry) {
            entries.fetch_add(1, std::memory_order_relaxed);
            if (filter.Matches(entry)) sink->Put(file, entry);
          },
          [&](const logs::Problem& problem) { ReportProblem(file, problem); }, &error);
    }
    sink->End();
    if (!read) {
      std::fprintf(stderr, "dizez: cannot read %s\n", error.c_str());
      status = kExitFailure;
    } else if (entries.load() == 0) {
      // Not an error (a log not yet written to), but never silence.
      std::fprintf(stderr, "dizez: %s: no entries\n", file.c_str());
    }
  }
  sink->Flush();
  once.Say();
  return status;
}

}  // namespace dizez::tool
