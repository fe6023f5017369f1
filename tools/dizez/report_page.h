// What `dizez log report` puts on its page: the entries summarised into
// groups (one per time slot and set of values, with a count), the latest
// entries whole, and the page made of them (tables readable without script,
// the data as JSON for the page's script).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace dizez::tool {

// The values that a page filters by and counts, each a position in the
// summary's list of names of that kind.
enum ReportField {
  kFieldModule,
  kFieldProcedure,
  kFieldUser,
  kFieldHost,
  kFieldApp,
  kFieldResponse,
  kFieldBand,
  kFieldFile,
  kFieldCount
};

// Names of one kind, each once, in the order first seen.
class NameList {
 public:
  int Index(const std::string& name);
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::unordered_map<std::string, int> index_;
  std::vector<std::string> names_;
};

// Values that groups leave out, in this order, when there are more groups
// than a page should carry (a log of many users, say): a value left out is
// counted over every entry still, but a view filtered by it counts only the
// entries the page holds whole.
enum GroupDetail {
  kDetailLine,
  kDetailUser,
  kDetailProcedure,
  kDetailModule,
  kDetailResponse,
  kDetailApp,
  kDetailCount
};
constexpr size_t kMaxGroups = 20000;

// The entries of one time slot with the same values; a value left out is
// kLeftOut.
constexpr int kLeftOut = -1;
struct ReportGroup {
  int64_t slot = 0;  // the slot's start, seconds (local time read as UTC)
  int number = 0;
  int level = 0;
  int line = 0;
  int field[kFieldCount - 1] = {};  // every ReportField but kFieldFile
  long count = 0;
};

// The latest message of a number.
struct LatestMessage {
  int64_t at = INT64_MIN;
  std::string message;
};

// One number over every entry: its levels, places (module and procedure,
// with their lines) and answers, with counts.
struct NumberTop {
  long count = 0;
  std::map<int, long> levels;
  std::map<std::pair<int, int>, long> places;
  std::map<std::pair<int, int>, std::map<int, long>> lines;
  std::map<int, long> answers;
};

// What the page lists of an entry for a reader without script.
struct ListedEntry {
  int64_t at = 0;
  int number = 0, level = 0, line = 0;
  int field[kFieldCount - 1] = {};
  std::string message;
};

struct ReportSummary {
  std::string title;
  std::string commandFilters;  // the command's own filters as given, "" for none
  std::vector<std::string> files;
  long total = 0;     // entries that passed the command's filters
  long problems = 0;  // reported while reading
  int64_t first = INT64_MAX;
  int64_t last = INT64_MIN;
  int64_t step = 3600;  // the chart's slot: an hour, or a day
  int top = 10;
  NameList names[kFieldCount];
  std::vector<ReportGroup> groups;
  bool leftOut[kDetailCount] = {};
  // Over every entry: by number, and by each field's value.
  std::map<int, NumberTop> numbers;
  std::map<int, long> counts[kFieldCount - 1];
  std::map<int, LatestMessage> latest;
  // The latest entries (at most kReportEntries), each a JSON array, oldest
  // first.
  std::vector<std::string> entries;
  std::vector<ListedEntry> listed;  // the same entries, as listed
};

constexpr size_t kReportEntries = 5000;

// The whole page.
std::string ReportPage(const ReportSummary& summary);

// The severity band of a level, as the page names it.
const char* BandOf(int level);
// "1994-03-08 14:05" (minutes) or "1994-03-08 14:05:09" from seconds.
std::string TimeText(int64_t seconds, bool withSeconds);

}  // namespace dizez::tool
