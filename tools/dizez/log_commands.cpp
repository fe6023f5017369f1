// The `dizez log` command line: show, follow, report and collect, with the
// filters they share.
#include <cstdint>
#include <limits>

#include "cli.h"
#include "command_line.h"
#include "log_tools.h"

namespace dizez::tool {
namespace {

// Message numbers and levels are the control's 16-bit ones; counts are
// whole numbers the int of the options holds.
constexpr int64_t kLowestShort = std::numeric_limits<int16_t>::min();
constexpr int64_t kHighestShort = std::numeric_limits<int16_t>::max();
constexpr int64_t kMostEntries = std::numeric_limits<int32_t>::max();

// The repeatable filters take one word each time they are given (--number a
// comma-separated list), so that the files may follow them.
void AddFilters(CLI::App* command, LogFilterOptions& filter) {
  // The comma splits one word into several numbers, while allow_extra_args(false) ends the option
  // after that word. So `--number 17,50 --number 18 a.log` leaves 17, 50 and 18 in filter.numbers
  // and a.log for FILE; without it, a.log would be taken as one more number and refused.
  command->add_option("--number", filter.numbers, "Only these message numbers (repeatable)")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->transform(NumberFrom(kLowestShort, kHighestShort))
      ->type_name("N");
  // LogFilter::Matches asks whether a bound was given, not whether it is nonzero, so a level of 0
  // is a real bound. Both bounds are inclusive.
  command->add_option("--level-min", filter.levelMin, "Only levels of at least this")
      ->transform(NumberFrom(kLowestShort, kHighestShort))
      ->type_name("LEVEL");
  command->add_option("--level-max", filter.levelMax, "Only levels of at most this")
      ->transform(NumberFrom(kLowestShort, kHighestShort))
      ->type_name("LEVEL");
  // Both times are kept as text here: LogFilter's constructor parses them and throws the
  // UsageError for a bad one. It needs the text of --until as typed, to tell a date alone from a
  // date with a time.
  command
      ->add_option("--since", filter.since,
                   "Only entries at or after this local time (1994-03-08[T14:05[:09]])")
      ->type_name("TIME");
  command
      ->add_option("--until", filter.until,
                   "Only entries at or before this local time (a date alone: its whole day)")
      ->type_name("TIME");
  // Patterns given for the same option are alternatives, but the options must all hold: two
  // --module patterns and one --user pass an entry of either module by that user.
  command->add_option("--module", filter.modules, "Only modules matching this pattern (glob)")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  command
      ->add_option("--procedure", filter.procedures, "Only procedures matching this pattern (glob)")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  command->add_option("--user", filter.users, "Only user ids matching this pattern (glob)")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  command
      ->add_option("--grep", filter.grep,
                   "Only entries whose message, application text or a user field matches "
                   "this regular expression (RE2 syntax)")
      ->type_name("REGEX");
}

// Where the entries go: the printed format (formats: the choices, the
// default first) and a SQLite database as well.
void AddOutput(CLI::App* command, std::string& format, const char* formats, std::string& sqlite) {
  // The text in formats is only the help's description. The default in force is what the options
  // already hold in format, so changing one means changing the other. The word is not checked at
  // this point; follow has ParseOutputFormat do it.
  command->add_option("--format", format, formats)->type_name("FORMAT");
  command
      ->add_option("--sqlite", sqlite,
                   "Add the entries to the table \"entries\" of the SQLite database in this "
                   "file")
      ->type_name("DB");
}

// Where collected logs came from: the host column and the report's filter.
void AddHosts(CLI::App* command, LogHostOptions& hosts) {
  // LogHostOptions::HostOf settles which of the three counts for a file: a name given here goes
  // before the file's name, and that before the directory's.
  command->add_option("--host", hosts.name, "The machine every log given came from")
      ->type_name("NAME");
  // A file web01.example.csv gives the host web01; one whose name begins with a dot gives none.
  command->add_flag("--host-from-file", hosts.fromFileName,
                    "Each log came from the machine its file is named after, before the "
                    "first dot (a collector's file per host: web01.csv)");
  // The path is made absolute first, so a bare a.csv takes the name of the working directory.
  command->add_flag("--host-from-dir", hosts.fromDirectory,
                    "Each log came from the machine its directory is named after "
                    "(a collector's file per host)");
}

}  // namespace

// CLI11 keeps references to the option members bound below and writes the parsed values straight
// into them, so this object must stay in place until parsing is over. The subcommands belong to
// app, which must in turn outlive the calls to Chosen and Run.
LogCommands::LogCommands(CLI::App& app, UsageFormatter& usage) {
  log_ = app.add_subcommand("log", "Read the control's logs back: show, follow, report, collect");
  // Exactly one subcommand must follow `log`, or parsing fails. Run relies on this when it takes
  // report for granted after ruling out the others.
  log_->require_subcommand(1);
  usage.SetUsage(log_, "dizez log show|follow|report|collect ...");

  show_ = log_->add_subcommand("show", "Show the entries of text or comma-delimited logs");
  show_->add_option("FILE", showOptions_.files, "The logs (either format, told from the bytes)")
      ->required()
      ->type_name("");
  usage.SetUsage(show_,
                 "dizez log show FILE... [FILTER...] [--format table|csv|json] "
                 "[--sqlite DB [--replace] [--host NAME|--host-from-file|--host-from-dir]] "
                 "[--no-pager]");
  AddFilters(show_, showOptions_.filter);
  AddOutput(show_, showOptions_.format, "table (default), csv or json (JSON Lines)",
            showOptions_.sqlite);
  // Importer::Run clears the tables in the same transaction that imports all the files, so the old
  // rows stay until the commit at the end.
  show_->add_flag("--replace", showOptions_.replace,
                  "Empty the database's entries and logs first (with --sqlite)");
  AddHosts(show_, showOptions_.hosts);
  show_->add_flag("--no-pager", showOptions_.noPager, "Never page the table");
  show_->footer(
      "Problems (torn entries, ambiguous records, stray bytes) go to standard error with\n"
      "their byte offsets; the entries after them are read. With --sqlite, a log read\n"
      "before adds only the entries it gained since; one replaced is read anew.");

  follow_ = log_->add_subcommand("follow", "Print whole entries as they are appended to a log");
  follow_->add_option("FILE", followOptions_.file, "The log")->required()->type_name("");
  usage.SetUsage(follow_,
                 "dizez log follow FILE [FILTER...] [--format json|csv|table] [--sqlite DB] "
                 "[--from-start] [--count N] [--state FILE] [--to COLLECTOR [--queue N]] "
                 "[--host NAME]");
  AddFilters(follow_, followOptions_.filter);
  AddOutput(follow_, followOptions_.format, "json (default), csv or table", followOptions_.sqlite);
  // Counts only when no saved position was loaded: with one from --state, Follower::Run goes by
  // the resume plan instead.
  follow_->add_flag("--from-start", followOptions_.fromStart,
                    "Print the entries already in the log first");
  // Only entries that pass the filters count. The follower reads a count of 0 as no limit, so the
  // range begins at 1.
  follow_->add_option("--count", followOptions_.count, "Stop after this many entries")
      ->transform(NumberFrom(1, kMostEntries))
      ->type_name("N");
  // FollowLog refuses a state file that was saved for another log, comparing the absolute paths.
  follow_
      ->add_option("--state", followOptions_.state,
                   "Go on where the last run with this state file stopped, and keep it")
      ->type_name("FILE");
  // Kept in a variable because --queue below names it as the option it needs.
  CLI::Option* to = follow_
      ->add_option("--to", followOptions_.to,
                   "Ship each entry as an RFC 5424 message: relp://HOST:PORT (acknowledged), "
                   "tcp://HOST:PORT or syslog (this machine's /dev/log)")
      ->type_name("COLLECTOR");
  // Either --to or --sqlite is enough for it, which needs() cannot say, as it demands every option
  // it is given. FollowLog makes that check, and also refuses --to together with --sqlite.
  follow_
      ->add_option("--host", followOptions_.host,
                   "The host name the messages give (--to), or the host column (--sqlite)")
      ->type_name("NAME");
  follow_
      ->add_option("--queue", followOptions_.queue,
                   "Entries held for the collector at most; when full, reading waits (1000)")
      ->needs(to)
      ->transform(NumberFrom(1, kMostEntries))
      ->type_name("N");
  follow_->footer(
      "Follows the log across rotation by rename and by copy-and-truncate. An entry is\n"
      "printed once it is whole: when the writer has closed the log, or the next entry began.\n"
      "With --state, the state file moves past an entry once it is printed, or once the\n"
      "collector has acknowledged it.");

  report_ = log_->add_subcommand(
      "report", "Write one HTML page to triage the entries (counts, chart, search)");
  report_->add_option("FILE", reportOptions_.files, "The logs")->required()->type_name("");
  usage.SetUsage(report_,
                 "dizez log report FILE... [FILTER...] -o PAGE [--title TEXT] [--top N] "
                 "[--host NAME|--host-from-file|--host-from-dir]");
  AddFilters(report_, reportOptions_.filter);
  AddHosts(report_, reportOptions_.hosts);
  // Required, so a report without a page to write to fails while parsing, before any log is read.
  report_->add_option("-o,--output", reportOptions_.output, "The page to write")
      ->required()
      ->type_name("PAGE");
  report_->add_option("--title", reportOptions_.title, "The page's title")->type_name("TEXT");
  report_->add_option("--top", reportOptions_.top, "How many top errors to list (10)")
      ->transform(NumberFrom(1, kMostEntries))
      ->type_name("N");

  // Takes none of the shared filters, so which entries are kept cannot be narrowed on this command
  // line.
  collect_ = log_->add_subcommand(
      "collect", "Write the entries a collector's rsyslog receives, each once (omprog)");
  collect_->add_option("DIR", collectOptions_.dir, "The directory of the files per host")
      ->required()
      ->type_name("");
  usage.SetUsage(collect_, "dizez log collect DIR [--sync]");
  collect_->add_flag("--sync", collectOptions_.sync,
                     "Have each entry on disk before confirming it (slower)");
  collect_->footer(
      "Run by rsyslog's omprog with confirmMessages=\"on\" (examples/rsyslog/collector.conf):\n"
      "each line in is a message as received, each line out \"OK\" once it is written.\n"
      "An entry sent again (its host, log and offset not beyond the last written of its\n"
      "log) is confirmed and dropped.");
}

// Meaningful only once app has parsed the command line; before that it is false.
bool LogCommands::Chosen() const {
  return log_->parsed();
}

// The parsed line is not needed, as the values are already in the option members. Call it only
// when Chosen is true. A subcommand added to the constructor needs its own test here, or it would
// fall through to the report with that command's options unfilled.
int LogCommands::Run(const ParsedLine&) {
  if (show_->parsed()) return ShowLogs(showOptions_);
  if (follow_->parsed()) return FollowLog(followOptions_);
  if (collect_->parsed()) return CollectLogs(collectOptions_);
  return ReportLogs(reportOptions_);
}

// The caller owns the result and must keep it through parsing and Run, since app's options point
// into it.
std::unique_ptr<ToolCommand> LogCommandLine(CLI::App& app, UsageFormatter& usage) {
  return std::make_unique<LogCommands>(app, usage);
}

}  // namespace dizez::tool
