// `dizez log report FILE... -o report.html`: the entries that pass the
// command's filters summarised for one self-contained page (see
// report_page.h). A log that cannot be read writes no page.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <queue>
#include <unordered_map>

#include "collected_file.h"
#include "files.h"
#include "log_tools.h"
#include "report_page.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
// A chart of hours when the entries span at most this, else of days.
constexpr int64_t kHourlySpan = 3 * kDay;
// The name logged for the response of a log-only entry, so that it is counted apart from an entry
// whose response is empty.
constexpr char kLogOnly[] = "(log only)";
constexpr char kNone[] = "(none)";

// A log value that is literally "(none)" gets the same name, and so the same count, as an empty
// one.
std::string Display(const std::string& value) {
  return value.empty() ? kNone : value;
}

// Single quotes around a value the shell would not take as one word.
std::string ShellWord(const std::string& value) {
  // An empty value is not plain: left bare it would vanish from the command line, so it comes out
  // as ''.
  const bool plain = !value.empty() && value.find_first_not_of(
                                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789-_.,:/@+=") == std::string::npos;
  if (plain) return value;
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, is written escaped, and
  // opens them again: a'b gives 'a'\''b'.
  for (const char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command's filters, as a command line would give them.
std::string FiltersText(const LogFilterOptions& f) {
  std::string out;
  auto add = [&](const char* option, const std::string& value) {
    if (!out.empty()) out += ' ';
    out += option;
    out += ' ';
    out += ShellWord(value);
  };
  // The numbers share one option, so 547 and 1205 give "--number 547,1205", while modules,
  // procedures and users repeat theirs for every value. With no filter set the text stays empty.
  if (!f.numbers.empty()) {
    std::string list;
    for (const int n : f.numbers) {
      if (!list.empty()) list += ',';
      list += std::to_string(n);
    }
    add("--number", list);
  }
  if (f.levelMin) add("--level-min", std::to_string(*f.levelMin));
  if (f.levelMax) add("--level-max", std::to_string(*f.levelMax));
  if (!f.since.empty()) add("--since", f.since);
  if (!f.until.empty()) add("--until", f.until);
  for (const std::string& m : f.modules) add("--module", m);
  for (const std::string& p : f.procedures) add("--procedure", p);
  for (const std::string& u : f.users) add("--user", u);
  if (!f.grep.empty()) add("--grep", f.grep);
  return out;
}

// What entries counted as one group have in common. hour is the start of the slot in seconds, not
// an hour of the day; field holds indexes into the summary's names. The file is not part of the
// key, hence kFieldCount - 1 here and in the loops over field.
struct GroupKey {
  int64_t hour;
  int number, level, line;
  int field[kFieldCount - 1];
  bool operator==(const GroupKey& o) const {
    return hour == o.hour && number == o.number && level == o.level && line == o.line &&
           std::equal(field, field + (kFieldCount - 1), o.field);
  }
};

// Mixes in every member that operator== compares; a member added to the key belongs in both. The
// last shift folds the high bits into the low ones.
struct GroupKeyHash {
  size_t operator()(const GroupKey& k) const {
    uint64_t h = static_cast<uint64_t>(k.hour) * 0x9E3779B97F4A7C15ull;
    auto mix = [&](int v) { h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull; };
    mix(k.number);
    mix(k.level);
    mix(k.line);
    for (const int v : k.field) mix(v);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// Gathers the summary in one pass: Add for each entry that passed the filters, then Finish once,
// which turns the live groups and the heap into the summary's lists. The summary is held by
// reference and must outlive this object.
class Summariser {
 public:
  explicit Summariser(ReportSummary& summary) : s_(summary) {}

  void Add(const std::string& host, const std::string& file, const logs::Entry& e) {
    ++s_.total;
    const int64_t at = e.time.Seconds();
    s_.first = std::min(s_.first, at);
    s_.last = std::max(s_.last, at);
    // The time rounded down to its hour: 7300 gives 7200.
    GroupKey key{at - Mod(at, kHour), e.number, e.level, e.line, {}};
    key.field[kFieldModule] = s_.names[kFieldModule].Index(Display(e.module));
    key.field[kFieldProcedure] = s_.names[kFieldProcedure].Index(Display(e.procedure));
    key.field[kFieldUser] = s_.names[kFieldUser].Index(Display(e.userId));
    key.field[kFieldHost] = s_.names[kFieldHost].Index(host);
    key.field[kFieldApp] = s_.names[kFieldApp].Index(Display(e.exeName));
    // The response skips Display, so an empty one stays an empty name rather than "(none)".
    key.field[kFieldResponse] = s_.names[kFieldResponse].Index(e.logOnly ? kLogOnly : e.response);
    key.field[kFieldBand] = s_.names[kFieldBand].Index(BandOf(e.level));
    // Counted from the full key, before LeaveOut, so these totals stay exact even when the groups
    // lose a value.
    for (int f = 0; f < kFieldCount - 1; ++f) ++s_.counts[f][key.field[f]];
    NumberTop& top = s_.numbers[e.number];
    ++top.count;
    ++top.levels[e.level];
    const std::pair<int, int> place{key.field[kFieldModule], key.field[kFieldProcedure]};
    ++top.places[place];
    ++top.lines[place][e.line];
    ++top.answers[key.field[kFieldResponse]];
    LatestMessage& latest = s_.latest[e.number];
    // At equal times the entry read later wins.
    if (at >= latest.at) latest = {at, e.message};
    // The latest entries, whole: the oldest kept goes when a later one comes.
    const std::pair<int64_t, uint64_t> order{at, ++seq_};
    // The time decides, then the order of reading. Once the heap is full, an entry older than all
    // those kept is turned away here, before the cost of forming its JSON.
    if (kept_.size() < kReportEntries || order > kept_.top().first) {
      ListedEntry listed{at, e.number, e.level, e.line, {}, e.message};
      std::copy(key.field, key.field + (kFieldCount - 1), listed.field);
      kept_.push({order, {EntryJson(key, s_.names[kFieldFile].Index(file), at, e), listed}});
      if (kept_.size() > kReportEntries) kept_.pop();
    }
    // Values already left out are dropped from the new key too; otherwise it would start groups
    // beside the merged ones.
    ++groups_[LeaveOut(key)];
    // Hours of many values: the groups lose a value before they outgrow
    // memory (the page's budget is kept in Finish).
    while (groups_.size() > kMaxLiveGroups && LeaveOutNext()) groups_ = Regrouped(groups_, kHour);
  }

  // Slots of an hour, or of a day when the entries span more than three;
  // values left out until the groups fit the page.
  void Finish() {
    // With no entry added, first and last are no entry's times, so total is tested before their
    // difference is taken.
    s_.step = s_.total > 0 && s_.last - s_.first > kHourlySpan ? kDay : kHour;
    groups_ = Regrouped(groups_, s_.step);
    while (groups_.size() > kMaxGroups && LeaveOutNext()) groups_ = Regrouped(groups_, s_.step);
    for (const auto& [key, count] : groups_) {
      ReportGroup g;
      g.slot = key.hour;
      g.number = key.number;
      g.level = key.level;
      g.line = key.line;
      std::copy(key.field, key.field + (kFieldCount - 1), g.field);
      g.count = count;
      s_.groups.push_back(g);
    }
    groups_.clear();
    // Slots in order of time, and within a slot the largest group first.
    std::sort(s_.groups.begin(), s_.groups.end(), [](const ReportGroup& a, const ReportGroup& b) {
      return a.slot < b.slot || (a.slot == b.slot && a.count > b.count);
    });
    // The heap gives the oldest first.
    s_.entries.reserve(kept_.size());
    while (!kept_.empty()) {
      // top() gives a const reference, and the cast lets the text be moved out instead of copied.
      // The heap orders by the pair's first part, which is left untouched, so the pop that follows
      // still compares valid keys.
      auto& kept = const_cast<std::pair<std::string, ListedEntry>&>(kept_.top().second);
      s_.entries.push_back(std::move(kept.first));
      // Pushed in step with entries: the same index in both lists is the same log entry.
      s_.listed.push_back(std::move(kept.second));
      kept_.pop();
    }
  }

 private:
  using Groups = std::unordered_map<GroupKey, long, GroupKeyHash>;
  static constexpr size_t kMaxLiveGroups = 200000;

  // ",N" appended.
  static void Number(std::string& o, int64_t v) {
    o += ',';
    o += std::to_string(v);
  }
  // The remainder made non-negative, since % takes the sign of at: -1 with a step of 3600 gives
  // 3599, which puts that time in the slot starting at -3600 and not at 0.
  static int64_t Mod(int64_t at, int64_t step) {
    const int64_t m = at % step;
    return m < 0 ? m + step : m;
  }

  // kFieldOf is indexed by detail and must follow the order of the kDetail constants; -1 marks the
  // line, which is a number and not a name. A line left out becomes 0 and so merges with entries
  // whose line is 0.
  GroupKey LeaveOut(GroupKey key) const {
    static constexpr int kFieldOf[kDetailCount] = {-1,          kFieldUser,     kFieldProcedure,
                                                   kFieldModule, kFieldResponse, kFieldApp};
    for (int d = 0; d < kDetailCount; ++d) {
      if (!s_.leftOut[d]) continue;
      if (d == kDetailLine) {
        key.line = 0;
      } else {
        key.field[kFieldOf[d]] = kLeftOut;
      }
    }
    return key;
  }
  // Sets the first flag still clear, so values go in the order of leftOut and never come back.
  // False once all are set, which ends the callers' loops even if the groups are still too many.
  bool LeaveOutNext() {
    for (bool& out : s_.leftOut) {
      if (!out) return out = true;
    }
    return false;
  }
  // Keys that become equal have their counts added, so the sum over the groups does not change.
  // Slots can go from hours to days but not back: 90000 with a step of kDay becomes 86400.
  Groups Regrouped(const Groups& groups, int64_t step) const {
    Groups merged;
    for (const auto& [key, count] : groups) {
      GroupKey slot = LeaveOut(key);
      slot.hour = key.hour - Mod(key.hour, step);
      merged[slot] += count;
    }
    return merged;
  }

  // [seconds, number, level, line, module, procedure, user, host, app,
  //  response, band, file, offset, message, log text, [[title, value,
  //  index]...], timestamp, level overridden, ambiguous]: names by position.
  static std::string EntryJson(const GroupKey& key, int file, int64_t at, const logs::Entry& e) {
    std::string o = "[";
    o += std::to_string(at);
    for (const int64_t v : {int64_t{e.number}, int64_t{e.level}, int64_t{e.line}}) Number(o, v);
    // The names go out in the order of the kField constants, which the positions listed above
    // depend on.
    for (const int v : key.field) Number(o, v);
    Number(o, file);
    Number(o, static_cast<int64_t>(e.offset));
    o += ',';
    AppendJsonString(o, e.message);
    o += ",";
    AppendJsonString(o, e.logText);
    o += ",[";
    for (size_t k = 0; k < e.userFields.size(); ++k) {
      const logs::UserField& f = e.userFields[k];
      o += k ? ",[" : "[";
      // null tells a field without a title from one whose title is empty.
      if (f.title) {
        AppendJsonString(o, *f.title);
      } else {
        o += "null";
      }
      o += ",";
      AppendJsonString(o, f.value);
      Number(o, f.index);
      o += ']';
    }
    o += "],";
    AppendJsonString(o, e.timestamp);
    o += e.levelOverridden ? (*e.levelOverridden ? ",1" : ",0") : ",null";
    o += e.ambiguous ? ",1]" : ",0]";
    return o;
  }

  using Kept = std::pair<std::pair<int64_t, uint64_t>, std::pair<std::string, ListedEntry>>;
  // priority_queue keeps the greatest on top; with the comparison reversed, the top is the oldest
  // entry kept, the one to drop next.
  struct Later {
    bool operator()(const Kept& a, const Kept& b) const { return a.first > b.first; }
  };

  ReportSummary& s_;
  Groups groups_;
  std::priority_queue<Kept, std::vector<Kept>, Later> kept_;
  // Counts the entries added, so that no two orders in the heap are equal.
  uint64_t seq_ = 0;
};

}  // namespace

// The filter and --top are checked before any log is read. A problem inside a log is reported and
// counted but does not change the exit status; a log that cannot be read does.
int ReportLogs(const LogReportOptions& options) {
  const LogFilter filter(options.filter);
  if (options.top < 1) throw UsageError("--top: give 1 or more");
  ReportSummary summary;
  summary.title = options.title.empty() ? "Error log report" : options.title;
  summary.commandFilters = FiltersText(options.filter);
  summary.files = options.files;
  summary.top = options.top;
  Summariser summariser(summary);
  int status = kExitOk;
  CollectedOnce once;
  for (const std::string& file : options.files) {
    const std::string host = options.hosts.HostOf(file).value_or(kNone);
    std::string error;
    const auto problem = [&](const logs::Problem& p) {
      ++summary.problems;
      ReportProblem(file, p);
    };
    const bool read =
        IsCollectedFile(file)
            ? ReadCollectedFile(
                  file, 0,
                  [&](const CollectedEntry& c) {
                    // First is asked before the filter, so it sees the entries that the filter
                    // turns away as well. Entries of plain logs do not go through it.
                    if (once.First(c) && filter.Matches(c.entry)) {
                      // The host recorded with a collected entry goes before the one the options
                      // give for the file.
                      summariser.Add(c.host.empty() ? host : c.host, file, c.entry);
                    }
                  },
                  problem, &error)
            : logs::ReadLogFile(
                  file,
                  [&](const logs::Entry& entry) {
                    if (filter.Matches(entry)) summariser.Add(host, file, entry);
                  },
                  problem, &error);
    if (!read) {
      std::fprintf(stderr, "dizez: cannot read %s\n", error.c_str());
      // The loop goes on, so one run names every log that cannot be read.
      status = kExitFailure;
    }
  }
  // A page without one of its logs would show less than was asked for as if
  // it were all.
  if (status != kExitOk) {
    std::fprintf(stderr, "dizez: log report: no page written\n");
    return status;
  }
  once.Say();
  // The groups and the listed entries reach the summary only here, so this comes before
  // ReportPage.
  summariser.Finish();
  WriteFileAtomically(options.output, ReportPage(summary));
  return status;
}

}  // namespace dizez::tool
