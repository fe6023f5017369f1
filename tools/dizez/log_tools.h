// The parts of `dizez log`: the filters, the outputs (table, CSV, JSON
// Lines, SQLite) and the commands show, follow and report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dizez/logreader.h"
#include "pattern.h"
#include "tool_command.h"

namespace CLI {
class App;
}

namespace dizez::tool {

struct LogFilterOptions {
  std::vector<int> numbers;
  std::optional<int> levelMin;
  std::optional<int> levelMax;
  std::string since;  // ISO 8601, "" for none
  std::string until;
  std::vector<std::string> modules;  // glob patterns
  std::vector<std::string> procedures;
  std::vector<std::string> users;
  std::string grep;  // a pattern (pattern.h) over the texts, "" for none
};

// The filters of one command; an entry passes when it passes each given.
class LogFilter {
 public:
  // Throws UsageError for a time or a pattern that cannot be read.
  explicit LogFilter(const LogFilterOptions& options);
  LogFilter(const LogFilter&) = delete;
  LogFilter& operator=(const LogFilter&) = delete;
  bool Matches(const logs::Entry& entry) const;

 private:
  LogFilterOptions options_;
  std::optional<int64_t> since_;
  std::optional<int64_t> until_;
  bool untilWholeDay_ = false;
  std::unique_ptr<Pattern> grep_;
};

enum class LogOutputFormat { Table, Csv, Json };

// Where entries go. Begin is called once per input file before its
// entries, End after them.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Begin(const std::string& file) { (void)file; }
  virtual void Put(const std::string& file, const logs::Entry& entry) = 0;
  virtual void End() {}
  // Makes what was put visible (follow calls it after each batch).
  virtual void Flush() {}
  // For a file read on several threads: a sink of the same output that
  // keeps what is put in memory (nullptr when this output has none), and
  // the taking of such a sink's text, in order, into this one.
  virtual std::unique_ptr<LogSink> MakeSegment() const { return nullptr; }
  virtual void Append(LogSink& segment) { (void)segment; }
};

// Text outputs to a stream (stdout, or a pager's pipe).
std::unique_ptr<LogSink> MakeStreamSink(LogOutputFormat format, FILE* out);

// Text as UTF-8: valid UTF-8 stays, any other byte is read as Latin-1.
std::string AsUtf8(const std::string& bytes);
void AppendJsonString(std::string& out, const std::string& bytes);

// "FILE: offset N: torn: reason (M bytes)" on stderr.
void ReportProblem(const std::string& file, const logs::Problem& problem);
// That line, with its newline.
std::string ProblemLine(const std::string& file, const logs::Problem& problem);

LogOutputFormat ParseOutputFormat(const std::string& name);  // throws UsageError

// Which machine a log came from: one name for every file, or each file's
// name before its first dot, or its directory's name (a collector that
// writes a file or a directory per host).
struct LogHostOptions {
  std::string name;  // "" for none
  bool fromFileName = false;
  bool fromDirectory = false;
  std::optional<std::string> HostOf(const std::string& file) const;
};

struct LogShowOptions {
  std::vector<std::string> files;
  LogFilterOptions filter;
  std::string format = "table";
  std::string sqlite;    // "" for none
  bool replace = false;  // the database's entries and logs removed first
  LogHostOptions hosts;
  bool noPager = false;
};
int ShowLogs(const LogShowOptions& options);
// The --sqlite part of ShowLogs: each file's entries not yet imported.
int ImportLogs(const LogShowOptions& options, const LogFilter& filter);

struct LogFollowOptions {
  std::string file;
  LogFilterOptions filter;
  std::string format = "json";
  std::string sqlite;
  bool fromStart = false;
  long count = 0;  // stop after this many entries; 0 for never
  std::string state;  // the state file, "" for none
  std::string to;     // the collector, "" for standard output
  std::string host;   // the messages' host name, "" for this machine's
  long queue = 1000;  // entries held for the collector at most
};
int FollowLog(const LogFollowOptions& options);

// `log collect DIR`: rsyslog's program for the entries it collects.
struct LogCollectOptions {
  std::string dir;
  bool sync = false;  // each entry on disk before it is confirmed
};
int CollectLogs(const LogCollectOptions& options);

struct LogReportOptions {
  std::vector<std::string> files;
  LogFilterOptions filter;
  LogHostOptions hosts;
  std::string output;
  std::string title;
  int top = 10;
};
int ReportLogs(const LogReportOptions& options);

class UsageFormatter;

// The `log` command and its sub-commands on app, their usage lines
// given to usage; Run dispatches the one chosen.
class LogCommands : public ToolCommand {
 public:
  LogCommands(CLI::App& app, UsageFormatter& usage);
  bool Chosen() const override;
  int Run(const ParsedLine& line) override;

 private:
  CLI::App* log_;
  CLI::App* show_;
  CLI::App* follow_;
  CLI::App* report_;
  CLI::App* collect_;
  LogShowOptions showOptions_;
  LogFollowOptions followOptions_;
  LogReportOptions reportOptions_;
  LogCollectOptions collectOptions_;
};

}  // namespace dizez::tool
