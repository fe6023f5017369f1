// The filters of `dizez log show`, `follow` and `report`.
#include <fnmatch.h>

#include <algorithm>

#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Decides which log entries a command keeps. The constructor turns the option texts into times and
// a compiled pattern once, throwing UsageError for one it cannot read, and Matches then tests each
// entry against them. An entry must pass every filter given; one left out lets all entries
// through.
constexpr int64_t kDaySeconds = 86400;
constexpr size_t kDateOnly = 10;  // "1994-03-08"

std::optional<int64_t> TimeOption(const std::string& name, const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto time = logs::ParseIsoTime(text);
  if (!time) {
    throw UsageError(name + ": not a date or time: " + Shortened(text) +
                     " (give 1994-03-08, 1994-03-08T14:05 or 1994-03-08T14:05:09)");
  }
  return time->Seconds();
}

// With no flags, fnmatch compares the whole value and minds case, and `*` also crosses slashes:
// `db*` matches dbopen but not mydb.
bool AnyGlob(const std::vector<std::string>& patterns, const std::string& value) {
  if (patterns.empty()) return true;
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return ::fnmatch(pattern.c_str(), value.c_str(), 0) == 0;
  });
}

}  // namespace

LogFilter::LogFilter(const LogFilterOptions& options) : options_(options) {
  since_ = TimeOption("--since", options.since);
  until_ = TimeOption("--until", options.until);
  // A day alone runs to its end.
  untilWholeDay_ = options.until.size() == kDateOnly;
  if (!options.grep.empty()) {
    std::string why;
    grep_ = CompilePattern(options.grep, &why);
    if (!grep_) throw UsageError("--grep: " + Shortened(options.grep) + ": " + why);
  }
}

bool LogFilter::Matches(const logs::Entry& entry) const {
  const LogFilterOptions& o = options_;
  if (!o.numbers.empty() &&
      std::find(o.numbers.begin(), o.numbers.end(), entry.number) == o.numbers.end()) {
    return false;
  }
  if (o.levelMin && entry.level < *o.levelMin) return false;
  if (o.levelMax && entry.level > *o.levelMax) return false;
  if (since_ || until_) {
    const int64_t at = entry.time.Seconds();
    if (since_ && at < *since_) return false;
    // For --until 1994-03-08 the bound is that day's midnight: 23:59:59 is 86399 seconds later and
    // passes, the next midnight at 86400 does not. With a time given, the very second still
    // passes.
    if (until_ && (untilWholeDay_ ? at >= *until_ + kDaySeconds : at > *until_)) return false;
  }
  if (!AnyGlob(o.modules, entry.module) || !AnyGlob(o.procedures, entry.procedure) ||
      !AnyGlob(o.users, entry.userId)) {
    return false;
  }
  if (grep_) {
    auto hit = [&](const std::string& text) { return grep_->Finds(text); };
    bool any = hit(entry.message) || hit(entry.logText);
    // Once any is true, the remaining fields are not searched.
    for (const logs::UserField& field : entry.userFields) any = any || hit(field.value);
    if (!any) return false;
  }
  return true;
}

}  // namespace dizez::tool
