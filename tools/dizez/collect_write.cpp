// Writing one message into the collector's files: an entry's comma record
// and JSON line, unless its key shows a copy; a message without the dizez
// fields to HOST.other (see collect_store.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "collect_host.h"
#include "log/layout.h"
#include "log_tools.h"
#include "rfc5424.h"

namespace dizez::tool {
namespace {

constexpr size_t kKeyWordMax = 255;
constexpr size_t kOffsetDigitsMax = 19;
// Entries written between two saves of a host's marks: what the next start
// reads again at most.
constexpr uint64_t kEntriesPerCheckpoint = 5000;

bool KeyWord(const std::string* word) {
  if (word == nullptr || word->empty() || word->size() > kKeyWordMax) return false;
  for (const char c : *word) {
    if (c < '!' || c > '~') return false;
  }
  return true;
}

bool Decimal(const std::string* text, bool sign) {
  if (text == nullptr || text->empty() || text->size() > kOffsetDigitsMax) return false;
  for (size_t k = 0; k < text->size(); ++k) {
    const char c = (*text)[k];
    if (!(c >= '0' && c <= '9') && !(sign && k == 0 && c == '-' && text->size() > 1)) return false;
  }
  return true;
}

std::string Param(const JsonFields& params, const char* name) {
  const std::string* value = FindField(params, name);
  return value ? *value : std::string();
}

// The record as the control's comma log has it, after its CR LF: its
// sixteen fields, texts quoted and numbers bare.
std::string CommaRecord(const JsonFields& p, const std::string& message) {
  std::string response =
      Param(p, "logonly") == "1" ? std::string(kLogOnlyText) : Param(p, "response");
  if (response.size() < kAnswerNameSize) response.resize(kAnswerNameSize, ' ');
  const std::string fields[] = {
      Param(p, "timestamp"), Param(p, "user"),   Param(p, "exe"),    Param(p, "module"),
      Param(p, "procedure"), Param(p, "number"), Param(p, "level"),  Param(p, "line"),
      message,               response,           Param(p, "logtext"), Param(p, "field1"),
      Param(p, "field2"),    Param(p, "field3"), Param(p, "field4"), Param(p, "field5")};
  static_assert(std::size(fields) == kCommaFieldCount);
  constexpr size_t kFirstNumber = 5, kLastNumber = 7;  // number, level, line
  std::string out(kCrLf);
  for (size_t k = 0; k < kCommaFieldCount; ++k) {
    if (k > 0) out += kComma;
    const bool quoted = k < kFirstNumber || k > kLastNumber;
    if (quoted) out += kQuote;
    out += fields[k];
    if (quoted) out += kQuote;
  }
  return out;
}

// Its JSON line: the fields as sent, host, message and csv_end.
std::string JsonLine(const ShippedMessage& shipped, uint64_t csvEnd) {
  std::string out = "{";
  auto field = [&out](const std::string& name, const std::string& value) {
    if (out.size() > 1) out += ',';
    AppendJsonString(out, name);
    out += ':';
    AppendJsonString(out, value);
  };
  for (const auto& [name, value] : shipped.params) {
    if (name != "host" && name != "message" && name != "csv_end") field(name, value);
  }
  field("host", shipped.host);
  field("message", shipped.message);
  field("csv_end", std::to_string(csvEnd));
  out += "}\n";
  return out;
}

// Takes a file back to size after a write that failed, keeping errno.
void TakeBack(int fd, uint64_t size) {
  const int error = errno;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // Left longer, the next start cuts it back (csv_end, a torn line).
  }
  errno = error;
}

}  // namespace

std::optional<CollectKey> KeyOf(const JsonFields& fields) {
  const std::string* host = FindField(fields, "host");
  const std::string* log = FindField(fields, "log");
  if (!KeyWord(host) || !KeyWord(log)) return std::nullopt;
  return CollectKey{*host, *log};
}

std::optional<uint64_t> OffsetOf(const JsonFields& fields) {
  const std::string* offset = FindField(fields, "offset");
  if (!Decimal(offset, false)) return std::nullopt;
  return std::strtoull(offset->c_str(), nullptr, 10);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

CollectStore::Outcome CollectStore::Put(const std::string& hostname, const std::string& raw,
                                        std::string& why) {
  std::optional<ShippedMessage> shipped = ParseRfc5424(raw);
  std::optional<CollectKey> key;
  std::optional<uint64_t> offset;
  if (shipped) {
    const std::string* log = FindField(shipped->params, "log");
    key = KeyOf({{"host", shipped->host}, {"log", log ? *log : ""}});
    offset = OffsetOf(shipped->params);
  }
  const JsonFields* p = shipped ? &shipped->params : nullptr;
  if (!key || !offset || !Decimal(FindField(*p, "number"), true) ||
      !Decimal(FindField(*p, "level"), true) || !Decimal(FindField(*p, "line"), true)) {
    // No entry of a log: kept as it came, one line (escaped as in JSON).
    Host* host = Open(FileStem(shipped ? shipped->host : hostname), why);
    if (host == nullptr) return Outcome::Failed;
    if (host->other < 0) host->other = ::open((host->path + ".other").c_str(),
                                              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    std::string line;
    AppendJsonString(line, raw);
    line = line.substr(1, line.size() - 2) + "\n";
    if (host->other < 0 || !WriteAll(host->other, line)) {
      why = host->path + ".other: " + std::strerror(errno);
      return Outcome::Failed;
    }
    return Outcome::Other;
  }
  Host* host = Open(FileStem(key->first), why);
  if (host == nullptr) return Outcome::Failed;
  const auto mark = host->marks.find(*key);
  if (mark != host->marks.end() && *offset <= mark->second) return Outcome::Copy;
  const std::string record = CommaRecord(shipped->params, shipped->message);
  const std::string line = JsonLine(*shipped, host->csvSize + record.size());
  if (!WriteAll(host->csv, record)) {
    why = host->path + ".csv: " + std::strerror(errno);
    TakeBack(host->csv, host->csvSize);
    return Outcome::Failed;
  }
  if (!WriteAll(host->jsonl, line) ||
      (sync_ && (::fdatasync(host->csv) != 0 || ::fdatasync(host->jsonl) != 0))) {
    why = host->path + ".jsonl: " + std::strerror(errno);
    TakeBack(host->jsonl, host->jsonlSize);
    TakeBack(host->csv, host->csvSize);
    return Outcome::Failed;
  }
  host->csvSize += record.size();
  host->jsonlSize += line.size();
  host->marks[*key] = *offset;
  if (++host->since >= kEntriesPerCheckpoint) SaveMarks(*host);
  return Outcome::Written;
}

}  // namespace dizez::tool
