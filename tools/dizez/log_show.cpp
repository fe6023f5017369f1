// `dizez log show FILE...`: every entry of each log that passes the filters,
// as a table (paged on a terminal), CSV, JSON Lines, or into SQLite.
#include <unistd.h>

#include <cstdlib>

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

}  // namespace

int ShowLogs(const LogShowOptions& options) {
  const LogFilter filter(options.filter);
  const LogOutputFormat format = ParseOutputFormat(options.format);
  std::unique_ptr<Pager> pager;
  std::unique_ptr<LogSink> sink;
  if (!options.sqlite.empty()) {
    sink = MakeSqliteSink(options.sqlite);
  } else {
    pager = std::make_unique<Pager>(format == LogOutputFormat::Table && !options.noPager);
    sink = MakeStreamSink(format, pager->out());
  }
  int status = kExitOk;
  for (const std::string& file : options.files) {
    sink->Begin(file);
    std::string error;
    const bool read = logs::ReadLogFile(
        file,
        [&](const logs::Entry& entry) {
          if (filter.Matches(entry)) sink->Put(file, entry);
        },
        [&](const logs::Problem& problem) { ReportProblem(file, problem); }, &error);
    sink->End();
    if (!read) {
      std::fprintf(stderr, "dizez: %s\n", error.c_str());
      status = kExitFailure;
    }
  }
  sink->Flush();
  return status;
}

}  // namespace dizez::tool
