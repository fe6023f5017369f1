// `dizez log report FILE... -o report.html`: one self-contained HTML page
// (inline style and SVG, no outside assets) with counts by number, severity
// band, module and procedure, and user; entries per hour or per day as a
// bar chart; and the top errors with their latest message.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "files.h"
#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Tallies log entries into running counts and turns them into HTML text. ReportLogs checks the
// options, then passes each entry that matches the filter to Report::Add, which updates the maps
// and the time range; the entries themselves are not kept. Page runs once after the last file and
// builds its sections from those maps, so whatever it shows must have been gathered by Add. Times
// are held as seconds and become text again in Iso, and text from the logs goes through Html
// before it enters the page.
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
// A chart of hours when the entries span at most this, else of days.
constexpr int64_t kHourlySpan = 3 * kDay;
constexpr size_t kMaxRows = 50;  // rows of a count table
constexpr int kChartWidth = 900;
constexpr int kChartHeight = 220;
constexpr int kChartMargin = 40;

// The severity bands of the message box, by level.
const char* BandOf(int level) {
  // The text returned is both the key under which Add counts and the label shown in the table.
  // Levels that no test below catches, such as 59 or 100, fall through to the last return.
  if (level == 0) return "0: no box";
  if (level >= 1 && level <= 10) return "1-10: informational";
  if (level >= 11 && level <= 20) return "11-20: warning";
  if (level >= 21 && level <= 30) return "21-30: user decision";
  if (level >= 60 && level <= 99) return "60-99: application's result";
  return "31-59, 100+, <0: uncorrectable";
}

// Everything but the count describes one entry, the latest with this number, so the level shown is
// that entry's and not the highest seen.
struct NumberStats {
  long count = 0;
  int level = 0;
  // Lower than any real time, so the first entry of a number always fills the fields below.
  int64_t latest = INT64_MIN;
  std::string latestTime;
  std::string latestMessage;
  std::string latestModule;
  std::string latestProcedure;
};

// Escapes text for element content and double-quoted attributes. The page declares UTF-8, so the
// bytes go through AsUtf8 first; carriage returns are dropped and line feeds stay.
std::string Html(const std::string& bytes) {
  std::string out;
  for (char c : AsUtf8(bytes)) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Gives empty fields a visible name. As Add uses the result as a key, an empty module and one
// literally called "(none)" share a row.
std::string Display(const std::string& value) {
  return value.empty() ? "(none)" : value;
}

class Report {
 public:
  void Add(const logs::Entry& e) {
    ++total_;
    NumberStats& n = numbers_[e.number];
    ++n.count;
    const int64_t at = e.time.Seconds();
    // Files may be given in any order, so times are compared rather than trusting the order of
    // arrival. With equal times the entry added last wins.
    if (at >= n.latest) {
      n.latest = at;
      n.level = e.level;
      n.latestTime = e.time.Iso();
      n.latestMessage = e.message;
      n.latestModule = e.module;
      n.latestProcedure = e.procedure;
    }
    ++bands_[BandOf(e.level)];
    ++modules_[Display(e.module)];
    // The module is part of the key, so procedures of the same name in two modules are counted
    // apart.
    ++procedures_[Display(e.module) + " / " + Display(e.procedure)];
    ++users_[Display(e.userId)];
    // Keyed by the second at which the hour starts: 7300 - 7300 % 3600 = 7200. Hours are fine
    // enough for Chart to add up into days later, when the whole span is known.
    ++hours_[at - at % kHour];
    first_ = std::min(first_, at);
    last_ = std::max(last_, at);
  }

  std::string Page(const std::string& title, const std::vector<std::string>& files, int top,
                   long problems) const {
    std::string o;
    o += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" +
         Html(title) + "</title>\n<style>\n" + kStyle + "</style></head><body>\n";
    o += "<h1>" + Html(title) + "</h1>\n<p class=\"meta\">" + std::to_string(total_) + " entries";
    // Until the first Add, first_ and last_ hold the extreme values they start with, which are not
    // dates to print.
    if (total_ > 0) {
      o += " from " + Html(Iso(first_)) + " to " + Html(Iso(last_));
    }
    o += " in " + std::to_string(files.size()) + (files.size() == 1 ? " file" : " files");
    if (problems > 0) o += "; " + std::to_string(problems) + " problems reported while reading";
    o += ".</p>\n";
    o += Chart();
    o += TopErrors(top);
    o += "<div class=\"grid\">\n";
    o += Counts("By number", "Number", NumberCounts());
    o += Counts("By severity band", "Band", Sorted(bands_));
    o += Counts("By module", "Module", Sorted(modules_));
    o += Counts("By module and procedure", "Procedure", Sorted(procedures_));
    o += Counts("By user", "User", Sorted(users_));
    o += "</div>\n<p class=\"meta\">Files: ";
    for (size_t k = 0; k < files.size(); ++k) o += (k ? ", " : "") + Html(files[k]);
    o += "</p>\n</body></html>\n";
    return o;
  }

 private:
  static constexpr const char* kStyle =
      "body{font-family:sans-serif;margin:24px;color:#222;background:#fff}\n"
      "h1{font-size:22px;margin:0 0 4px}h2{font-size:16px;margin:18px 0 6px}\n"
      ".meta{color:#555;font-size:13px}\n"
      "table{border-collapse:collapse;font-size:13px}\n"
      "th,td{border-bottom:1px solid #ddd;padding:3px 8px;text-align:left;vertical-align:top}\n"
      "td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
      ".grid{display:flex;flex-wrap:wrap;gap:24px}\n"
      ".bar{fill:#3a7bd5}.axis{stroke:#888}.label{font-size:11px;fill:#444}\n";

  using Rows = std::vector<std::pair<std::string, long>>;

  static std::string Iso(int64_t seconds) {
    logs::LogTime t;
    int64_t days = seconds / kDay;
    int64_t rest = seconds % kDay;
    // Division truncates toward zero, so a time before 1970 leaves a negative rest. For -1 this
    // gives day -1 and second 86399, the last second of 1969.
    if (rest < 0) {
      rest += kDay;
      --days;
    }
    // Civil date from days since 1970 (proleptic Gregorian).
    const int64_t z = days + 719468;
    // Years are counted from 1 March here, which puts the leap day at the end of a year. Day 0
    // gives z 719468, era 4, doe 135080, yoe 369 and doy 306.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 10 and 11 are January and February of the next civil year.
    // For day 0, mp is 10, which gives month 1, day 1 and year 369 + 1600 + 1 = 1970.
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    t.hour = static_cast<int>(rest / kHour);
    t.minute = static_cast<int>(rest % kHour / 60);
    t.second = static_cast<int>(rest % 60);
    std::string text = t.Iso();
    text[10] = ' ';
    return text;
  }

  static Rows Sorted(const std::map<std::string, long>& counts) {
    Rows rows(counts.begin(), counts.end());
    // Largest count first; the stable sort leaves equal counts in the map's key order, so the same
    // input gives the same page.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return rows;
  }

  // Sorts before the numbers matter only as text: ties follow the int keys of numbers_, so 9 comes
  // before 10, which string keys would reverse.
  Rows NumberCounts() const {
    Rows rows;
    for (const auto& [number, stats] : numbers_)
      rows.push_back({std::to_string(number), stats.count});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return rows;
  }

  static std::string Counts(const char* heading, const char* what, const Rows& rows) {
    std::string o = "<section><h2>" + std::string(heading) + "</h2>\n<table><tr><th>" + what +
                    "</th><th>Entries</th></tr>\n";
    for (size_t k = 0; k < rows.size() && k < kMaxRows; ++k) {
      o += "<tr><td>" + Html(rows[k].first) + "</td><td class=\"n\">" +
           std::to_string(rows[k].second) + "</td></tr>\n";
    }
    // Tells how many rows were left out, not how many entries: 63 rows end with "and 13 more".
    if (rows.size() > kMaxRows) {
      o += "<tr><td colspan=\"2\">and " + std::to_string(rows.size() - kMaxRows) +
           " more</td></tr>\n";
    }
    return o + "</table></section>\n";
  }

  std::string TopErrors(int top) const {
    std::vector<std::pair<int, const NumberStats*>> order;
    // Pointers avoid copying the messages. They stay valid because numbers_ does not change while
    // the page is built.
    for (const auto& [number, stats] : numbers_) order.push_back({number, &stats});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return a.second->count > b.second->count;
    });
    std::string o =
        "<h2>Top errors</h2>\n<table><tr><th>Number</th><th>Entries</th><th>Level</th>"
        "<th>Latest</th><th>Where</th><th>Latest message</th></tr>\n";
    // ReportLogs has refused a top below 1; a negative value would turn into a huge size_t here
    // and lift the limit.
    for (size_t k = 0; k < order.size() && k < static_cast<size_t>(top); ++k) {
      const NumberStats& s = *order[k].second;
      std::string when = s.latestTime;
      when[10] = ' ';
      o += "<tr><td class=\"n\">" + std::to_string(order[k].first) + "</td><td class=\"n\">" +
           std::to_string(s.count) + "</td><td class=\"n\">" + std::to_string(s.level) +
           "</td><td>" + Html(when) + "</td><td>" + Html(Display(s.latestModule)) + " / " +
           Html(Display(s.latestProcedure)) + "</td><td>" + Html(s.latestMessage) + "</td></tr>\n";
    }
    return o + "</table>\n";
  }

  std::string Chart() const {
    if (total_ == 0) return "<p>No entries.</p>\n";
    // Measured between the exact first and last times, before rounding to slots. At most 72 hours
    // apart means at most 73 hourly bars.
    const bool hourly = last_ - first_ <= kHourlySpan;
    const int64_t step = hourly ? kHour : kDay;
    std::map<int64_t, long> bins;
    // Merges hours into the chosen step: with days, hour 90000 goes to slot 86400. With hours,
    // each key maps to itself.
    for (const auto& [hour, count] : hours_) bins[hour - hour % step] += count;
    const int64_t from = first_ - first_ % step;
    const int64_t to = last_ - last_ % step;
    // Both end slots count: from 0 to 7200 by hours is 3 slots. Slots without entries get no bar
    // but keep their width, so gaps in time stay visible.
    const size_t slots = static_cast<size_t>((to - from) / step + 1);
    long highest = 1;
    for (const auto& [slot, count] : bins) highest = std::max(highest, count);
    const int plotWidth = kChartWidth - 2 * kChartMargin;
    const int plotHeight = kChartHeight - 2 * kChartMargin;
    const double barWidth = static_cast<double>(plotWidth) / static_cast<double>(slots);
    std::string o = std::string("<h2>Entries per ") + (hourly ? "hour" : "day") + "</h2>\n";
    char piece[512];
    std::snprintf(piece, sizeof piece,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "role=\"img\" aria-label=\"entries per %s\">\n",
                  kChartWidth, kChartHeight, hourly ? "hour" : "day");
    o += piece;
    const int baseY = kChartMargin + plotHeight;
    std::snprintf(piece, sizeof piece,
                  "<line class=\"axis\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n", kChartMargin,
                  baseY, kChartMargin + plotWidth, baseY);
    o += piece;
    std::snprintf(piece, sizeof piece,
                  "<text class=\"label\" x=\"%d\" y=\"%d\" text-anchor=\"end\">%ld</text>\n",
                  kChartMargin - 4, kChartMargin + 4, highest);
    o += piece;
    for (const auto& [slot, count] : bins) {
      const double x = kChartMargin + static_cast<double>((slot - from) / step) * barWidth;
      // Scaled so that the fullest slot takes the whole plot height of 140: with a highest of 20,
      // a count of 5 is 35 high.
      const double h = static_cast<double>(plotHeight) * static_cast<double>(count) /
                       static_cast<double>(highest);
      // SVG's y grows downward, so a bar starts at baseY - h and reaches the axis. One unit is
      // taken off the width as a gap, but never below a width of 1, so that bars stay visible over
      // long spans.
      std::snprintf(piece, sizeof piece,
                    "<rect class=\"bar\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\">"
                    "<title>%s: %ld</title></rect>\n",
                    x, baseY - h, std::max(barWidth - 1.0, 1.0), h, Iso(slot).c_str(), count);
      o += piece;
    }
    for (const int64_t at : {from, to}) {
      const double x = kChartMargin + static_cast<double>((at - from) / step) * barWidth;
      std::string label = Iso(at);
      // Keeps the date and time to the minute for hours, the date alone for days.
      label = hourly ? label.substr(0, 16) : label.substr(0, 10);
      std::snprintf(piece, sizeof piece,
                    "<text class=\"label\" x=\"%.2f\" y=\"%d\" text-anchor=\"%s\">%s</text>\n", x,
                    baseY + 16, at == from ? "start" : "end", label.c_str());
      o += piece;
    }
    return o + "</svg>\n";
  }

  long total_ = 0;
  int64_t first_ = INT64_MAX;
  int64_t last_ = INT64_MIN;
  std::map<int, NumberStats> numbers_;
  std::map<std::string, long> bands_;
  std::map<std::string, long> modules_;
  std::map<std::string, long> procedures_;
  std::map<std::string, long> users_;
  std::map<int64_t, long> hours_;
};

}  // namespace

int ReportLogs(const LogReportOptions& options) {
  const LogFilter filter(options.filter);
  // Checked before any file is read, so a bad option costs no work and writes no page.
  if (options.top < 1) throw UsageError("--top: give 1 or more");
  Report report;
  long problems = 0;
  int status = kExitOk;
  for (const std::string& file : options.files) {
    std::string error;
    const bool read = logs::ReadLogFile(
        file,
        [&](const logs::Entry& entry) {
          if (filter.Matches(entry)) report.Add(entry);
        },
        [&](const logs::Problem& problem) {
          // Problems are counted whatever the filter says, for the page's summary line, as well as
          // reported one by one.
          ++problems;
          ReportProblem(file, problem);
        },
        &error);
    // A file that cannot be read does not stop the run: the others are still read and the page is
    // still written, but the exit status tells of the failure. Entries added before the failure
    // stay counted.
    if (!read) {
      std::fprintf(stderr, "dizez: cannot read %s\n", error.c_str());
      status = kExitFailure;
    }
  }
  const std::string title = options.title.empty() ? "Error log report" : options.title;
  const std::string page = report.Page(title, options.files, options.top, problems);
  WriteFileAtomically(options.output, page);
  return status;
}

}  // namespace dizez::tool
