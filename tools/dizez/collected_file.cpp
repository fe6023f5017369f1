// The collector's JSON Lines files read back (see collected_file.h).
#include "collected_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "json_fields.h"

namespace dizez::tool {
namespace {

// Turns the collector's JSON lines back into log entries. ReadCollectedFile reads from a byte
// position in large chunks, splits them at newlines and hands each line to EntryOf; the caller
// gets an entry or a problem through its callbacks while reading goes on. IsCollectedFile tells
// such a file by its first byte, and CollectedOnce lets a caller count an entry once when the same
// one turns up again.
constexpr size_t kReadSize = size_t{1} << 20;
constexpr int kUserFields = 5;

std::string Get(const JsonFields& fields, const char* name) {
  const std::string* value = FindField(fields, name);
  return value ? *value : std::string();
}

// A whole decimal number within [low, high].
std::optional<long long> Number(const JsonFields& fields, const char* name, long long low,
                                long long high) {
  // Missing, empty, malformed and out-of-range values all give nullopt, so the caller needs a
  // single test.
  const std::string* text = FindField(fields, name);
  if (text == nullptr || text->empty()) return std::nullopt;
  char* rest = nullptr;
  // strtoll shows overflow through errno and does not clear it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  const long long value = std::strtoll(text->c_str(), &rest, 10);
  // rest must have reached the end: "12x" is refused.
  if (errno != 0 || *rest != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

// The entry of one line; why set when it is none.
std::optional<CollectedEntry> EntryOf(const std::string& line, std::string& why) {
  const std::optional<JsonFields> fields = ParseJsonFields(line);
  if (!fields) {
    why = "not a JSON object of strings";
    return std::nullopt;
  }
  CollectedEntry c;
  c.host = Get(*fields, "host");
  c.log = Get(*fields, "log");
  // Each range is that of the field the number goes into, so the casts further down lose nothing;
  // a negative offset is refused here.
  const std::optional<long long> origin = Number(*fields, "offset", 0, INT64_MAX);
  const std::optional<long long> number = Number(*fields, "number", INT16_MIN, INT16_MAX);
  const std::optional<long long> level = Number(*fields, "level", INT16_MIN, INT16_MAX);
  const std::optional<long long> lineNumber = Number(*fields, "line", INT32_MIN, INT32_MAX);
  logs::Entry& e = c.entry;
  e.timestamp = Get(*fields, "timestamp");
  std::optional<logs::LogTime> time = logs::ParseTimestamp(e.timestamp);
  // The ISO time is used only when the timestamp text does not parse; e.timestamp keeps that text
  // either way.
  if (!time) time = logs::ParseIsoTime(Get(*fields, "time"));
  if (c.host.empty() || c.log.empty() || !origin || !number || !level || !lineNumber || !time) {
    why = "not an entry with its host, log, offset, time, number, level and line";
    return std::nullopt;
  }
  c.origin = static_cast<uint64_t>(*origin);
  e.time = *time;
  // A missing or unknown format counts as Comma, which also decides how the user fields below are
  // numbered.
  e.format = logs::FormatNamed(Get(*fields, "format")).value_or(logs::LogFormat::Comma);
  e.userId = Get(*fields, "user");
  e.exeName = Get(*fields, "exe");
  e.module = Get(*fields, "module");
  e.procedure = Get(*fields, "procedure");
  e.number = static_cast<int16_t>(*number);
  e.level = static_cast<int16_t>(*level);
  e.line = static_cast<int32_t>(*lineNumber);
  // Without this field the entry keeps its default, so absent is not turned into "0".
  if (const std::string* overridden = FindField(*fields, "overridden")) {
    e.levelOverridden = *overridden == "1";
  }
  e.message = Get(*fields, "message");
  e.logOnly = Get(*fields, "logonly") == "1";
  if (!e.logOnly) e.response = Get(*fields, "response");
  e.logText = Get(*fields, "logtext");
  for (int k = 1; k <= kUserFields; ++k) {
    const std::string n = std::to_string(k);
    const std::string* value = FindField(*fields, ("field" + n).c_str());
    const std::string* title = FindField(*fields, ("title" + n).c_str());
    // A title without its value adds no field.
    if (value == nullptr) continue;
    // The text log's fields are its blocks in order: only those it had.
    if (e.format == logs::LogFormat::Text && title == nullptr && value->empty()) continue;
    logs::UserField field;
    // Comma fields keep their number even when empty: field3 gets index 3. In other formats the
    // index is 0 and the order in the list counts.
    field.index = e.format == logs::LogFormat::Comma ? k : 0;
    if (title != nullptr) field.title = *title;
    field.value = *value;
    e.userFields.push_back(std::move(field));
  }
  e.ambiguous = Get(*fields, "ambiguous") == "1";
  return c;
}

}  // namespace

bool CollectedOnce::First(const CollectedEntry& entry) {
  // insert reports whether the key was new, so one lookup both tests and remembers it.
  if (seen_.insert(entry.Key()).second) return true;
  ++copies_;
  return false;
}

void CollectedOnce::Say() const {
  if (copies_ == 0) return;
  std::fprintf(stderr, "dizez: %llu copies of collected entries counted once (the same host, "
               "log and offset)\n", static_cast<unsigned long long>(copies_));
}

bool IsCollectedFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or empty file yields end-of-file here, which is not '{', so the answer is false.
  return in.get() == '{';
}

bool ReadCollectedFile(const std::string& path, uint64_t from,
                       const std::function<void(const CollectedEntry&)>& onEntry,
                       const logs::LogParser::ProblemHandler& onProblem, std::string* error,
                       uint64_t* end) {
  // Binary mode keeps byte counts equal to file positions, on which from, the entry offsets and
  // *end rely.
  std::ifstream in(path, std::ios::binary);
  if (in && from > 0) in.seekg(static_cast<std::streamoff>(from));
  if (!in) {
    // On this path *end is left untouched.
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string chunk(kReadSize, '\0');
  std::string line;
  uint64_t at = from;         // of the next byte read
  uint64_t lineStart = from;  // of the line in hand
  // The last, partly filled chunk makes read fail, yet its bytes count; gcount keeps the loop
  // going for them.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const auto got = static_cast<size_t>(in.gcount());
    for (size_t k = 0; k < got; ++k) {
      if (chunk[k] != '\n') {
        line += chunk[k];
        continue;
      }
      const uint64_t lineEnd = at + k + 1;
      std::string why;
      if (std::optional<CollectedEntry> c = EntryOf(line, why)) {
        // The place of the line in this file, newline included in the size; the offset in the
        // sender's log is in origin.
        c->entry.offset = lineStart;
        c->entry.size = lineEnd - lineStart;
        onEntry(*c);
      } else if (!line.empty()) {
        onProblem(logs::Problem{logs::Problem::Kind::Stray, lineStart, lineEnd - lineStart, why});
      }
      line.clear();
      lineStart = lineEnd;
    }
    at += got;
  }
  // Reaching the end sets only the eof and fail bits; bad marks a real read error.
  const bool failed = in.bad();
  if (failed && error) *error = path + ": " + std::strerror(errno);
  // Just past the last newline, so a line still being written is neither reported nor lost when
  // the next call starts there. From 100, with lines of 50 and 50 bytes and 20 bytes unfinished,
  // the entries are at 100 and 150 and *end is 200.
  if (end) *end = lineStart;
  return !failed;
}

}  // namespace dizez::tool
