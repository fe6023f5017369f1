// The round trip's check: the entries a log of three reads back to, field
// by field, against what the control held, with the cuts each log makes.
// Where a value holds bytes that the log cannot tell from its own lines, the
// reading may differ, but never silently where the log can tell, and never
// beyond that entry.
#include <vector>

#include "log/layout.h"
#include "log_roundtrip.h"
#include "record/textcut.h"

namespace dizez_test::roundtrip {
namespace {

using dizez::logs::Entry;
using dizez::logs::Problem;

constexpr size_t kCommaCut = 255;
constexpr char kDefaultTitle[] = "User Log Field:";

// A value cut to its place, as the writers cut it: never inside a
// well-formed UTF-8 character.
std::string Cut(const std::string& value, size_t capacity) {
  return value.substr(0, CharacterCut(value.c_str(), capacity));
}

std::string OnFixedLine(const std::string& value, size_t capacity) {
  std::string cut = Cut(value, capacity);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
}

// The free texts of a text entry as they stand in the file, in order.
std::vector<std::string> TextsOf(const Written& w) {
  std::vector<std::string> texts = {w.message, w.values.logText};
  for (size_t k = 0; k < w.values.fields.size(); ++k) {
    if (w.values.fields[k].empty()) continue;
    texts.push_back(w.values.titles[k].empty() ? kDefaultTitle : w.values.titles[k]);
    texts.push_back(w.values.fields[k]);
  }
  return texts;
}

// How far the text log can tell a written entry from its own lines.
enum class Telling {
  Exactly,   // it reads back field for field, and nothing is reported
  Reported,  // it reads back, or what reads otherwise is reported
  Not,       // a text holds a user block's shape: it may read otherwise unreported
};

Telling TextTelling(const Written& w) {
  const std::string stars(kContentWidth, '*');
  const std::string start = stars + "\r\n" + std::string(kDateLabel);
  const std::vector<std::string> texts = TextsOf(w);
  Telling telling = Telling::Exactly;
  for (size_t k = 0; k < w.values.fields.size(); ++k) {
    // A title of 78 bytes shaped like a dash line: the line of an empty
    // title, a text before it ending in CR LF reads as that title's line.
    const std::string title = Cut(w.values.titles[k], kContentWidth);
    const size_t dashes = title.find_first_not_of('-');
    if (!w.values.fields[k].empty() && title.size() == kContentWidth &&
        (dashes == std::string::npos ||
         title.find_first_not_of(' ', dashes) == std::string::npos)) {
      return Telling::Not;
    }
  }
  for (const std::string& text : texts) {
    // An empty line (a block's first line) before a title and its dashes.
    if (text.starts_with("\r\n") || text.find("\r\n\r\n") != std::string::npos) {
      return Telling::Not;
    }
    if (text.find(start) != std::string::npos) telling = Telling::Reported;
  }
  // The last text ending in a line of stars reads as the closing line and a
  // torn entry's start after it.
  const std::string& last = texts.back();
  if (last == stars || last.ends_with("\r\n" + stars)) telling = Telling::Reported;
  return telling;
}

// A comma record's values are written unescaped: a quote in one may let the
// record be cut another way.
Telling CommaTelling(const Written& w) {
  const Values& v = w.values;
  std::vector<std::string> values = {v.userId,  w.exeName,  v.module,
                                     v.procedure, w.message, v.logText};
  values.insert(values.end(), v.fields.begin(), v.fields.end());
  for (const std::string& value : values) {
    if (value.find('"') != std::string::npos) return Telling::Reported;
  }
  return Telling::Exactly;
}

void Differs(std::string& out, const char* field, const std::string& read,
             const std::string& wrote) {
  if (read == wrote) return;
  out += std::string(field) + ": read \"" + read.substr(0, 200) + "\", wrote \"" +
         wrote.substr(0, 200) + "\"; ";
}

// What differs between the entry read and what was written ("" for none).
std::string Compare(LogFormat format, const Entry& e, const Written& w) {
  const bool text = format == LogFormat::Text;
  const Values& v = w.values;
  std::string out;
  auto cut = [](const std::string& value) { return Cut(value, kCommaCut); };
  Differs(out, "user id", e.userId, text ? OnFixedLine(v.userId, kUserIdCapacity) : cut(v.userId));
  Differs(out, "executable", e.exeName, text ? w.exeName : cut(w.exeName));
  Differs(out, "module", e.module, text ? OnFixedLine(v.module, kWhereCapacity) : cut(v.module));
  Differs(out, "procedure", e.procedure,
          text ? OnFixedLine(v.procedure, kWhereCapacity) : cut(v.procedure));
  Differs(out, "number", std::to_string(e.number), std::to_string(w.number));
  Differs(out, "level", std::to_string(e.level), std::to_string(w.level));
  Differs(out, "line", std::to_string(e.line), std::to_string(v.line));
  const bool overridden = v.levelOverride != 0;
  if (text ? e.levelOverridden != overridden : e.levelOverridden.has_value()) {
    out += "override mark; ";
  }
  Differs(out, "message", e.message, w.message);
  const bool logOnly = w.number == 0 || w.level > 59;
  if (e.logOnly != logOnly) out += "log-only; ";
  if (!logOnly && dizez::logs::AnswerCode(e.response) != w.response) out += "response; ";
  Differs(out, "application text", e.logText, v.logText);
  size_t read = 0;
  for (size_t k = 0; k < v.fields.size(); ++k) {
    if (text && v.fields[k].empty()) continue;  // an empty field leaves no block
    if (read >= e.userFields.size()) {
      out += "user field " + std::to_string(k + 1) + " missing; ";
      break;
    }
    const dizez::logs::UserField& field = e.userFields[read++];
    if (text) {
      const std::string title = v.titles[k].empty() ? kDefaultTitle : v.titles[k];
      Differs(out, "title", field.title.value_or("(none)"), Cut(title, kContentWidth));
      Differs(out, "user field", field.value, v.fields[k]);
    } else {
      if (field.index != static_cast<int>(k + 1) || field.title) out += "user field index; ";
      Differs(out, "user field", field.value, cut(v.fields[k]));
    }
  }
  if (read != e.userFields.size()) out += "more user fields than written; ";
  if (e.ambiguous) out += "read as ambiguous; ";
  return out;
}

}  // namespace

std::string Check(LogFormat format, const std::string& bytes, const std::array<Written, 3>& w) {
  std::vector<Entry> entries;
  std::vector<Problem> problems;
  dizez::logs::LogParser parser([&](const Entry& e) { entries.push_back(e); },
                                [&](const Problem& p) { problems.push_back(p); });
  parser.Feed(bytes);
  parser.Finish();
  const Telling telling = format == LogFormat::Text ? TextTelling(w[1]) : CommaTelling(w[1]);
  // The plain entries around it read whole wherever it stands.
  if (entries.size() < 2) return "fewer than the two plain entries read";
  const std::string first = Compare(format, entries.front(), w[0]);
  const std::string last = Compare(format, entries.back(), w[2]);
  if (!first.empty()) return "the plain entry before: " + first;
  if (!last.empty()) return "the plain entry after: " + last;
  if (entries.front().offset != 0 || entries.back().offset + entries.back().size != bytes.size()) {
    return "the plain entries do not begin and end the log";
  }
  const std::string middle = entries.size() == 3 ? Compare(format, entries[1], w[1]) : "";
  const bool exact = entries.size() == 3 && middle.empty();
  switch (telling) {
    case Telling::Exactly:
      if (!problems.empty()) return "reported: " + problems.front().reason;
      if (entries.size() != 3) return std::to_string(entries.size()) + " entries read, not 3";
      return middle;
    case Telling::Reported:
      if (exact || !problems.empty()) return "";
      return entries.size() != 3 ? std::to_string(entries.size()) + " entries read, unreported"
                                 : "read otherwise, unreported: " + middle;
    case Telling::Not:
      return "";
  }
  return "";
}

}  // namespace dizez_test::roundtrip
