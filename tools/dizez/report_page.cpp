// The page of `dizez log report`: the summary as HTML tables and an SVG
// chart that read without script, the data as JSON in the page, and the
// script and style that make it interactive (report/page.js, page.css).
// Every text from a log is escaped where it is written; in the JSON, every
// "<" is written as \u003c so that no text can close the script element.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "log_tools.h"
#include "report_page.h"

namespace dizez::tool {

// Turns a finished ReportSummary into one self-contained HTML page. ReportPage joins the parts in
// reading order: heading, chart, top errors, count tables, latest entries, and last the JSON data
// followed by the script. The summary refers to names by their index in a NameList, so the tables
// look each name up while the JSON carries the lists and the bare indexes. Text from the logs
// passes through Html in the markup and through the final escaping of Data in the JSON; a new
// piece of output has to take one of these two ways.
extern const char kReportScript[];
extern const char kReportStyle[];

namespace {

constexpr size_t kMaxRows = 50;    // rows of a count table
constexpr size_t kMaxPlaces = 20;  // places of a top error
constexpr size_t kListedEntries = 50;
constexpr int kChartWidth = 900;
constexpr int kChartHeight = 240;
// Margins around the plot: 900 - 56 - 16 leaves 828 units of width and 240 - 12 - 44 leaves 184 of
// height. The left one holds the tick labels, the bottom one the time labels, and both an axis
// title.
constexpr int kLeft = 56, kRight = 16, kTop = 12, kBottom = 44;
constexpr int kTicks = 5;

// Indexed by the kField constants: Data writes names[f] under kFieldKeys[f], so a change of their
// order must be made here too.
const char* const kFieldKeys[kFieldCount] = {"module", "procedure", "user", "host",
                                             "app",    "response",  "band", "file"};

// The bytes are converted by AsUtf8 before the escaping. Both kinds of quotes are replaced as
// well, so the result also fits inside an attribute value; carriage returns are dropped, line
// feeds kept.
std::string Html(const std::string& bytes) {
  std::string out;
  for (const char c : AsUtf8(bytes)) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

using Rows = std::vector<std::pair<std::string, long>>;

// The map hands over its rows in key order and the stable sort keeps that order among equal
// counts: a:2, b:2, c:5 becomes c, a, b. Keys compare as text, so among equal counts number 11
// comes before 7.
Rows Sorted(const std::map<std::string, long>& counts) {
  Rows rows(counts.begin(), counts.end());
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return rows;
}

// The id and heading are written unescaped and must therefore be fixed texts; the row names are
// escaped. With 53 rows the table shows 50 and ends with "and 3 more".
std::string Counts(const char* id, const char* heading, const Rows& rows) {
  std::string o = std::string("<section class=\"counts\" id=\"counts-") + id + "\"><h2>" +
                  heading + "</h2>\n<table><thead><tr><th>" + heading +
                  "</th><th class=\"n\">Entries</th></tr></thead><tbody>\n";
  for (size_t k = 0; k < rows.size() && k < kMaxRows; ++k) {
    o += "<tr><td>" + Html(rows[k].first) + "</td><td class=\"n\">" +
         std::to_string(rows[k].second) + "</td></tr>\n";
  }
  if (rows.size() > kMaxRows) {
    o += "<tr><td colspan=\"2\">and " + std::to_string(rows.size() - kMaxRows) +
         " more</td></tr>\n";
  }
  return o + "</tbody></table></section>\n";
}

// The y-axis's step: 1, 2 or 5 times a power of ten, at most kTicks steps.
long TickStep(long highest) {
  // For a highest count of 37 the steps 1, 2 and 5 reach only 5, 10 and 25; step 10 reaches 50 and
  // is returned.
  long step = 1;
  while (true) {
    for (const long m : {1L, 2L, 5L}) {
      if (highest <= step * m * kTicks) return step * m;
    }
    step *= 10;
  }
}

std::string Chart(const ReportSummary& s) {
  // The code below reads the first and last slot, so a total above zero must come with at least
  // one group.
  if (s.total == 0) return "<p id=\"chart\">No entries.</p>\n";
  const bool hourly = s.step < 86400;
  std::map<int64_t, long> slots;
  // Several groups may share a slot, differing in number, user or another field; a bar shows their
  // sum.
  for (const ReportGroup& g : s.groups) slots[g.slot] += g.count;
  const int64_t from = slots.begin()->first;
  const int64_t to = slots.rbegin()->first;
  // Both ends count, and so do empty slots between them: with an hourly step, slots 0 and 10800
  // give 10800 / 3600 + 1 = 4 positions.
  const size_t count = static_cast<size_t>((to - from) / s.step + 1);
  // Starting at 1 keeps top above zero, and top is a divisor below.
  long highest = 1;
  for (const auto& [slot, n] : slots) highest = std::max(highest, n);
  const long tick = TickStep(highest);
  // Rounded up to a whole tick: 37 with tick 10 gives 46 / 10 * 10 = 40, so the highest grid line
  // is at or above the highest bar.
  const long top = (highest + tick - 1) / tick * tick;
  const double width = kChartWidth - kLeft - kRight;
  const double height = kChartHeight - kTop - kBottom;
  const double bar = width / static_cast<double>(count);
  const double base = kTop + height;
  char piece[640];
  std::string o;
  std::snprintf(piece, sizeof piece,
                "<svg id=\"chart\" viewBox=\"0 0 %d %d\" "
                "width=\"%d\" height=\"%d\" role=\"img\" aria-label=\"entries per %s\">\n",
                kChartWidth, kChartHeight, kChartWidth, kChartHeight, hourly ? "hour" : "day");
  o += piece;
  for (long y = 0; y <= top; y += tick) {
    // SVG's y grows downwards, so heights are subtracted from the base line.
    const double at = base - height * static_cast<double>(y) / static_cast<double>(top);
    std::snprintf(piece, sizeof piece,
                  "<line class=\"grid-line\" x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\"/>"
                  "<text class=\"label\" x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%ld</text>\n",
                  kLeft, at, kChartWidth - kRight, at, kLeft - 6, at + 4, y);
    o += piece;
  }
  for (const auto& [slot, n] : slots) {
    // Placed by the distance in time, not by the position in the map, so slots without entries
    // stay as gaps.
    const double x = kLeft + static_cast<double>((slot - from) / s.step) * bar;
    const double h = height * static_cast<double>(n) / static_cast<double>(top);
    // A bar leaves one unit free to its neighbour but is at least one unit wide, so that it stays
    // visible when very many slots share the 828 units. The title's time is cut to 16 characters,
    // down to the minute, or to 10, the date alone.
    std::snprintf(piece, sizeof piece,
                  "<rect class=\"bar\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\">"
                  "<title>%s: %ld</title></rect>\n",
                  x, base - h, std::max(bar - 1.0, 1.0), h,
                  TimeText(slot, false).substr(0, hourly ? 16 : 10).c_str(), n);
    o += piece;
  }
  std::snprintf(piece, sizeof piece,
                "<line class=\"axis\" x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\"/>"
                "<line class=\"axis\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%.1f\"/>\n",
                kLeft, base, kChartWidth - kRight, base, kLeft, kTop, kLeft, base);
  o += piece;
  for (const int64_t at : {from, to}) {
    const double x = kLeft + static_cast<double>((at - from) / s.step) * bar +
                     (at == to ? bar : 0.0);
    std::snprintf(piece, sizeof piece,
                  "<text class=\"label\" x=\"%.2f\" y=\"%.1f\" text-anchor=\"%s\">%s</text>\n", x,
                  base + 16, at == from ? "start" : "end",
                  TimeText(at, false).substr(0, hourly ? 16 : 10).c_str());
    o += piece;
  }
  std::snprintf(piece, sizeof piece,
                "<text class=\"axis-title\" x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">"
                "local time, as logged</text>"
                "<text class=\"axis-title\" transform=\"translate(14 %.1f) rotate(-90)\" "
                "text-anchor=\"middle\">entries per %s</text>\n",
                kLeft + width / 2, kChartHeight - 6, kTop + height / 2, hourly ? "hour" : "day");
  o += piece;
  return o + "</svg>\n";
}

// "lines 101, 105, 110" of a place, at most kMaxLines of them.
std::string Lines(const std::map<int, long>& lines) {
  constexpr size_t kMaxLines = 8;
  std::string l = lines.size() == 1 ? "line " : "lines ";
  size_t k = 0;
  for (const auto& [line, count] : lines) {
    // A ninth line number is not written: the text ends in ", ..." after the eighth.
    if (k == kMaxLines) return l + ", ...";
    l += (k++ ? ", " : "") + std::to_string(line);
  }
  return l;
}

std::string TopErrors(const ReportSummary& s) {
  // Pointers into the summary avoid copying each NumberTop while sorting; they hold as long as
  // s.numbers is not changed. Equal counts keep the order of s.numbers.
  std::vector<std::pair<int, const NumberTop*>> order;
  for (const auto& [number, top] : s.numbers) order.push_back({number, &top});
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.second->count > b.second->count; });
  const auto& n = s.names;
  std::string o =
      "<section id=\"top\"><h2>Top errors</h2>\n<table><thead><tr><th class=\"n\">Number</th>"
      "<th class=\"n\">Entries</th><th>Levels</th><th>Where (every place)</th>"
      "<th>Answers</th><th>Latest message</th></tr></thead><tbody>\n";
  for (size_t k = 0; k < order.size() && k < static_cast<size_t>(s.top); ++k) {
    const NumberTop& t = *order[k].second;
    // The indexes are replaced by names here, since Sorted and the list need text keys. Counts
    // whose names come out equal are added together.
    std::map<std::string, long> levels, places, answers;
    std::map<std::string, const std::map<int, long>*> lines;
    for (const auto& [level, c] : t.levels) levels[std::to_string(level)] += c;
    for (const auto& [place, c] : t.places) {
      const std::string name =
          n[kFieldModule].names()[place.first] + " / " + n[kFieldProcedure].names()[place.second];
      places[name] += c;
      // Each place counted in t.places needs its entry in t.lines, because at() throws on a
      // missing key.
      lines[name] = &t.lines.at(place);
    }
    for (const auto& [answer, c] : t.answers) answers[n[kFieldResponse].names()[answer]] += c;
    // Only the places may ask for lines: the row's text is looked up in the lines map, which has
    // no levels or answers as keys.
    auto list = [&lines](const Rows& rows, bool withLines) {
      std::string l;
      for (size_t r = 0; r < rows.size() && r < kMaxPlaces; ++r) {
        l += "<li>" + Html(rows[r].first) + " <span class=\"count\">" +
             std::to_string(rows[r].second) + "</span>";
        if (withLines)
          l += " <span class=\"lines\">" + Lines(*lines.at(rows[r].first)) + "</span>";
        l += "</li>";
      }
      if (rows.size() > kMaxPlaces)
        l += "<li>and " + std::to_string(rows.size() - kMaxPlaces) + " more</li>";
      return "<ul>" + l + "</ul>";
    };
    // A number without a latest message gets an empty cell.
    const auto latest = s.latest.find(order[k].first);
    o += "<tr><td class=\"n\">" + std::to_string(order[k].first) + "</td><td class=\"n\">" +
         std::to_string(t.count) + "</td><td>" + list(Sorted(levels), false) + "</td><td>" +
         list(Sorted(places), true) + "</td><td>" + list(Sorted(answers), false) + "</td><td>" +
         (latest != s.latest.end() ? Html(latest->second.message) : "") + "</td></tr>\n";
  }
  return o + "</tbody></table></section>\n";
}

std::string LatestEntries(const ReportSummary& s) {
  std::string o =
      "<section id=\"entries\"><h2>Latest entries</h2>\n<p class=\"meta\" id=\"entries-note\">";
  const size_t listed = std::min(kListedEntries, s.entries.size());
  o += "The latest " + std::to_string(listed) + " of " + std::to_string(s.total) + " entries";
  // With 1000 entries in all and 400 held whole, the note says that 600 more are in the counts
  // only.
  if (static_cast<size_t>(s.total) > s.entries.size()) {
    o += "; the page holds the latest " + std::to_string(s.entries.size()) + " whole, and " +
         std::to_string(static_cast<size_t>(s.total) - s.entries.size()) +
         " more are in the counts only";
  }
  o += ".</p>\n<noscript><p class=\"meta\">With script: search, filters and every field of an "
       "entry.</p></noscript>\n<div id=\"entry-list\"><table><thead><tr><th>Time</th>"
       "<th>Number</th><th>Level</th><th>User</th><th>Host</th><th>Where</th><th>Answer</th>"
       "<th>Message</th></tr></thead><tbody>\n";
  const auto& n = s.names;
  // Walks backwards from the end, so s.listed must have the newest entry last and hold at least as
  // many elements as are listed. The comparison uses k before the decrement: 120 elements with 50
  // listed give k from 119 down to 70, and with none listed the body does not run and k's wrap
  // does no harm.
  for (size_t k = s.listed.size(); k-- > s.listed.size() - listed;) {
    const ListedEntry& e = s.listed[k];
    o += "<tr><td>" + TimeText(e.at, true) + "</td><td>" + std::to_string(e.number) +
         "</td><td>" + std::to_string(e.level) + "</td><td>" +
         Html(n[kFieldUser].names()[e.field[kFieldUser]]) + "</td><td>" +
         Html(n[kFieldHost].names()[e.field[kFieldHost]]) + "</td><td>" +
         Html(n[kFieldModule].names()[e.field[kFieldModule]]) + " / " +
         Html(n[kFieldProcedure].names()[e.field[kFieldProcedure]]) + " line " +
         std::to_string(e.line) + "</td><td>" +
         Html(n[kFieldResponse].names()[e.field[kFieldResponse]]) +
         "</td><td class=\"message\">" + Html(e.message) + "</td></tr>\n";
  }
  return o + "</tbody></table></div></section>\n";
}

// The position in this array is the index that the group rows use, so no name may be skipped or
// reordered.
void AppendNames(std::string& json, const NameList& list) {
  json += "[";
  for (size_t k = 0; k < list.names().size(); ++k) {
    if (k) json += ",";
    AppendJsonString(json, list.names()[k]);
  }
  json += "]";
}

// Builds the JSON by hand: numbers go in directly, texts through AppendJsonString. The "<"
// escaping comes last, over the whole string, so it also covers the entries that arrive
// ready-made.
std::string Data(const ReportSummary& s) {
  std::string j = "{\"title\":";
  AppendJsonString(j, s.title);
  j += ",\"filters\":";
  AppendJsonString(j, s.commandFilters);
  j += ",\"total\":" + std::to_string(s.total) + ",\"problems\":" + std::to_string(s.problems) +
       ",\"step\":" + std::to_string(s.step) + ",\"top\":" + std::to_string(s.top) +
       ",\"names\":{";
  for (int f = 0; f < kFieldCount; ++f) {
    j += std::string(f ? "," : "") + "\"" + kFieldKeys[f] + "\":";
    AppendNames(j, s.names[f]);
  }
  j += "},\"groups\":[";
  for (size_t k = 0; k < s.groups.size(); ++k) {
    const ReportGroup& g = s.groups[k];
    // A group is an array without keys, read by position: slot, number, level, line, the fields in
    // kFieldKeys order, count. A change here needs the same change in the reader of the data.
    j += k ? ",[" : "[";
    j += std::to_string(g.slot);
    auto value = [&j](bool known, int64_t v) {
      // A detail left out of the grouping is written as null, which keeps the later values in
      // their positions.
      j += ',';
      j += known ? std::to_string(v) : std::string("null");
    };
    value(true, g.number);
    value(true, g.level);
    value(!s.leftOut[kDetailLine], g.line);
    for (const int v : g.field) value(v != kLeftOut, v);
    value(true, g.count);
    j += ']';
  }
  j += "],\"leftOut\":[";
  static constexpr const char* kDetailKeys[kDetailCount] = {"line",   "user",     "procedure",
                                                            "module", "response", "app"};
  bool any = false;
  for (int d = 0; d < kDetailCount; ++d) {
    if (!s.leftOut[d]) continue;
    j += std::string(any ? ",\"" : "\"") + kDetailKeys[d] + "\"";
    any = true;
  }
  j += "],\"latest\":{";
  bool first = true;
  for (const auto& [number, latest] : s.latest) {
    // JSON keys must be strings, hence the quotes around the number.
    j += (first ? "\"" : ",\"") + std::to_string(number) + "\":";
    first = false;
    AppendJsonString(j, latest.message);
  }
  j += "},\"entries\":[";
  // Each element is already JSON text and goes in unchanged, so it must be one complete value.
  for (size_t k = 0; k < s.entries.size(); ++k) j += (k ? "," : "") + s.entries[k];
  j += "]}";
  // Only a text holds "<"; escaped, none can end the script element.
  std::string safe;
  safe.reserve(j.size());
  for (const char c : j) {
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe += c;
    }
  }
  return safe;
}

}  // namespace

int NameList::Index(const std::string& name) {
  // A new name takes the current size as its index and is then appended, so names_[index] is that
  // name; a known name leaves both containers alone and returns its earlier index. Indexes thus
  // stay valid as the list grows.
  const auto [at, added] = index_.try_emplace(name, static_cast<int>(names_.size()));
  if (added) names_.push_back(name);
  return at->second;
}

// The ranges are tried in turn and what fits none reaches the last line: 45, 100 and -1 all do.
const char* BandOf(int level) {
  if (level == 0) return "0: no box";
  if (level >= 1 && level <= 10) return "1-10: informational";
  if (level >= 11 && level <= 20) return "11-20: warning";
  if (level >= 21 && level <= 30) return "21-30: user decision";
  if (level >= 60 && level <= 99) return "60-99: application's result";
  return "31-59, 100+, <0: uncorrectable";
}

std::string ReportPage(const ReportSummary& s) {
  std::string o;
  o += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
       Html(s.title) + "</title>\n<style>\n" + kReportStyle + "</style></head><body>\n";
  o += "<header><h1>" + Html(s.title) + "</h1>\n<p class=\"meta\" id=\"meta\">" +
       std::to_string(s.total) + " entries";
  // The first and last times are printed only when there are entries to take them from.
  if (s.total > 0) o += " from " + TimeText(s.first, true) + " to " + TimeText(s.last, true);
  o += " in " + std::to_string(s.files.size()) + (s.files.size() == 1 ? " file" : " files");
  if (s.problems > 0) o += "; " + std::to_string(s.problems) + " problems reported while reading";
  o += ".</p>\n";
  if (!s.commandFilters.empty()) {
    o += "<p class=\"meta\" id=\"command-filters\">Only the entries that the command's filters "
         "passed: <code>" + Html(s.commandFilters) + "</code></p>\n";
  }
  // The toolbar here and the detail box further down start hidden and empty, so a reader without
  // script does not see them.
  o += "<div id=\"toolbar\" hidden></div></header>\n<main>\n";
  o += "<section id=\"chart-section\"><h2>Entries over time</h2>\n" + Chart(s) + "</section>\n";
  o += TopErrors(s);
  std::map<std::string, long> counts[kFieldCount];
  std::map<std::string, long> numbers;
  for (const auto& [number, top] : s.numbers) numbers[std::to_string(number)] = top.count;
  // The last field, the file, gets no count table; its name list still goes into the JSON.
  for (int f = 0; f < kFieldCount - 1; ++f) {
    for (const auto& [value, count] : s.counts[f]) counts[f][s.names[f].names()[value]] += count;
  }
  o += "<div class=\"grid\" id=\"counts\">\n";
  o += Counts("number", "Number", Sorted(numbers));
  o += Counts("band", "Band", Sorted(counts[kFieldBand]));
  o += Counts("module", "Module", Sorted(counts[kFieldModule]));
  o += Counts("procedure", "Procedure", Sorted(counts[kFieldProcedure]));
  o += Counts("user", "User", Sorted(counts[kFieldUser]));
  o += Counts("host", "Host", Sorted(counts[kFieldHost]));
  o += Counts("app", "Application", Sorted(counts[kFieldApp]));
  o += "</div>\n";
  o += LatestEntries(s);
  o += "</main>\n<div id=\"detail\" hidden></div>\n<p class=\"meta\">Files: ";
  for (size_t k = 0; k < s.files.size(); ++k) o += (k ? ", " : "") + Html(s.files[k]);
  // Browsers do not run a script element of this type, so the JSON is plain data. It stands before
  // the script, so the element exists by the time the script runs.
  o += "</p>\n<script type=\"application/json\" id=\"report-data\">" + Data(s) +
       "</script>\n<script>\n" + kReportScript + "</script>\n</body></html>\n";
  return o;
}

std::string TimeText(int64_t seconds, bool withSeconds) {
  constexpr int64_t kDay = 86400;
  int64_t days = seconds / kDay;
  int64_t rest = seconds % kDay;
  // Division rounds towards zero, so a time before 1970 is moved to the day before: -1 gives day 0
  // and rest -1, corrected to day -1 and 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  // Civil date from days since 1970 (proleptic Gregorian).
  const int64_t z = days + 719468;
  // Counts in eras of 400 years, 146097 days each, with years that start in March, so the leap day
  // is a year's last. Day 0 gives z = 719468, era 4, day of era 135080, year of era 369, day of
  // year 306 and mp 10: day 1, month 1, year 369 + 1600 + 1 = 1970. January and February belong to
  // the year that began the March before, hence the added 1.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  logs::LogTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  std::string text = t.Iso();
  // Position 10 follows a date of the form 1970-01-01, and 16 characters end after the minutes;
  // both, like the cuts in Chart, count on a year of four digits.
  text[10] = ' ';
  return withSeconds ? text : text.substr(0, 16);
}

}  // namespace dizez::tool
