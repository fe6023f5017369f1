// The text outputs of `dizez log`: an aligned table, CSV (RFC 4180) and JSON
// Lines, written in large pieces to a stream.
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr size_t kFlushAt = 1 << 20;
constexpr size_t kUserFieldSlots = 5;

std::string_view FormatName(logs::LogFormat format) {
  return format == logs::LogFormat::Text ? "text" : "comma";
}

// A literal appended without measuring it.
template <size_t N>
void Lit(std::string& out, const char (&text)[N]) {
  out.append(text, N - 1);
}

// Pieces appended to a buffer that goes to the stream when it is large;
// with no stream (a segment's sink), the buffer keeps everything.
class BufferedSink : public LogSink {
 public:
  // A segment's text is kept whole: room for a few megabytes is reserved
  // (the pages are taken only as it grows).
  explicit BufferedSink(FILE* out) : out_(out) { buffer_.reserve((out_ ? 2 : 8) * kFlushAt); }
  ~BufferedSink() override { Write(); }
  void End() override { Write(); }
  void Flush() override {
    Write();
    if (out_) std::fflush(out_);
  }

 protected:
  void Written() {
    if (buffer_.size() >= kFlushAt) Write();
  }
  // Takes a segment's text after what is here, and empties the segment's
  // buffer (keeping its room, for the segment's sink to be used again).
  void Take(LogSink& segment) {
    std::string& text = static_cast<BufferedSink&>(segment).buffer_;
    if (out_ == nullptr || text.size() < kFlushAt) {
      buffer_ += text;
      Written();
    } else {
      // Straight to the stream, after what is held.
      Write();
      WriteText(text);
    }
    text.clear();
  }
  void Write() {
    if (buffer_.empty() || out_ == nullptr) return;
    WriteText(buffer_);
    buffer_.clear();
  }
  std::string buffer_;

 private:
  void WriteText(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() && !failed_) {
      failed_ = true;
    }
  }
  FILE* out_;
  bool failed_ = false;
};

void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* at = end;
  uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--at = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) *--at = '-';
  out.append(at, static_cast<size_t>(end - at));
}

// ---------------------------------------------------------------------------
// JSON Lines: one object per entry.
class JsonSink : public BufferedSink {
 public:
  using BufferedSink::BufferedSink;
  std::unique_ptr<LogSink> MakeSegment() const override {
    return std::make_unique<JsonSink>(nullptr);
  }
  void Append(LogSink& segment) override { Take(segment); }
  void Put(const std::string& file, const logs::Entry& e) override {
    std::string& o = buffer_;
    if (file != file_) {
      file_ = file;
      fileJson_.clear();
      AppendJsonString(fileJson_, file);
    }
    Lit(o, "{\"file\":");
    o += fileJson_;
    Lit(o, ",\"offset\":");
    AppendNumber(o, static_cast<int64_t>(e.offset));
    Lit(o, ",\"format\":\"");
    o += FormatName(e.format);
    Lit(o, "\",\"time\":\"");
    e.time.AppendIso(o);
    Lit(o, "\",\"timestamp\":");
    AppendJsonString(o, e.timestamp);
    Text(",\"user_id\":", e.userId);
    Text(",\"exe_name\":", e.exeName);
    Text(",\"module\":", e.module);
    Text(",\"procedure\":", e.procedure);
    Lit(o, ",\"number\":");
    AppendNumber(o, e.number);
    Lit(o, ",\"level\":");
    AppendNumber(o, e.level);
    Lit(o, ",\"line\":");
    AppendNumber(o, e.line);
    Lit(o, ",\"level_overridden\":");
    if (!e.levelOverridden) {
      Lit(o, "null");
    } else if (*e.levelOverridden) {
      Lit(o, "true");
    } else {
      Lit(o, "false");
    }
    Text(",\"message\":", e.message);
    Lit(o, ",\"log_only\":");
    if (e.logOnly) {
      Lit(o, "true");
    } else {
      Lit(o, "false");
    }
    Lit(o, ",\"response\":");
    if (e.logOnly) {
      Lit(o, "null");
    } else {
      AppendJsonString(o, e.response);
    }
    Text(",\"log_text\":", e.logText);
    Lit(o, ",\"user_fields\":[");
    for (size_t k = 0; k < e.userFields.size(); ++k) {
      const logs::UserField& field = e.userFields[k];
      if (k > 0) o += ',';
      Lit(o, "{\"index\":");
      if (field.index > 0) {
        AppendNumber(o, field.index);
      } else {
        Lit(o, "null");
      }
      Lit(o, ",\"title\":");
      if (field.title) {
        AppendJsonString(o, *field.title);
      } else {
        Lit(o, "null");
      }
      Text(",\"value\":", field.value);
      o += '}';
    }
    Lit(o, "],\"ambiguous\":");
    if (e.ambiguous) {
      Lit(o, "true");
    } else {
      Lit(o, "false");
    }
    Lit(o, "}\n");
    Written();
  }

 private:
  template <size_t N>
  void Text(const char (&key)[N], const std::string& value) {
    Lit(buffer_, key);
    AppendJsonString(buffer_, value);
  }
  std::string file_;      // the file of the entries last put
  std::string fileJson_;  // its name as a JSON string
};

// ---------------------------------------------------------------------------
// CSV: a header row, then one row per entry; a value is quoted when it
// holds a comma, a quote or a line break, and its quotes are doubled.
constexpr const char* kCsvHeader =
    "file,offset,format,time,timestamp,user_id,exe_name,module,procedure,number,level,line,"
    "level_overridden,message,log_only,response,log_text,user_title_1,user_field_1,"
    "user_title_2,user_field_2,user_title_3,user_field_3,user_title_4,user_field_4,"
    "user_title_5,user_field_5,ambiguous\r\n";

class CsvSink : public BufferedSink {
 public:
  explicit CsvSink(FILE* out, bool headed = false) : BufferedSink(out), headed_(headed) {}
  std::unique_ptr<LogSink> MakeSegment() const override {
    return std::make_unique<CsvSink>(nullptr, true);
  }
  void Append(LogSink& segment) override {
    if (!headed_ && !static_cast<CsvSink&>(segment).buffer_.empty()) {
      buffer_ += kCsvHeader;
      headed_ = true;
    }
    Take(segment);
  }
  void Put(const std::string& file, const logs::Entry& e) override {
    if (!headed_) {
      buffer_ += kCsvHeader;
      headed_ = true;
    }
    Value(file);
    Number(static_cast<int64_t>(e.offset));
    Value(std::string(FormatName(e.format)));
    Value(e.time.Iso());
    Value(e.timestamp);
    Value(e.userId);
    Value(e.exeName);
    Value(e.module);
    Value(e.procedure);
    Number(e.number);
    Number(e.level);
    Number(e.line);
    Value(!e.levelOverridden ? "" : *e.levelOverridden ? "1" : "0");
    Value(e.message);
    Value(e.logOnly ? "1" : "0");
    Value(e.response);
    Value(e.logText);
    // The text log's blocks in the order written, the comma log's fields by
    // their numbers.
    for (size_t k = 0; k < kUserFieldSlots; ++k) {
      const logs::UserField* field = k < e.userFields.size() ? &e.userFields[k] : nullptr;
      Value(field && field->title ? *field->title : "");
      Value(field ? field->value : "");
    }
    buffer_ += e.ambiguous ? "1" : "0";
    buffer_ += "\r\n";
    Written();
  }

 private:
  void Value(const std::string& value) {
    bool quoted = false;
    for (char c : value) quoted = quoted || c == ',' || c == '"' || c == '\r' || c == '\n';
    if (!quoted) {
      buffer_ += value;
    } else {
      buffer_ += '"';
      size_t run = 0;
      for (size_t at = value.find('"'); at != std::string::npos; at = value.find('"', at + 1)) {
        buffer_.append(value, run, at + 1 - run);  // the quote, then it again
        run = at;
      }
      buffer_.append(value, run);
      buffer_ += '"';
    }
    buffer_ += ',';
  }
  void Number(int64_t value) {
    AppendNumber(buffer_, value);
    buffer_ += ',';
  }
  bool headed_;
};

// ---------------------------------------------------------------------------
// The table: fixed columns, values cut to them, the message on the rest of
// the line.
struct Column {
  const char* title;
  size_t width;
  bool right;
};
constexpr Column kColumns[] = {
    {"TIME", 19, false},   {"NUMBER", 6, true},      {"LEVEL", 6, true},     {"USER", 12, false},
    {"MODULE", 16, false}, {"PROCEDURE", 20, false}, {"RESPONSE", 8, false}, {"MESSAGE", 0, false}};
constexpr size_t kMinMessageWidth = 20;
constexpr size_t kDefaultWidth = 132;

size_t TerminalWidth(FILE* out) {
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_col > 0) {
    return size.ws_col;
  }
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n > 0) return static_cast<size_t>(n);
  }
  return kDefaultWidth;
}

// Control bytes as spaces, so that a row stays one line; UTF-8 kept whole.
std::string OneLine(const std::string& text) {
  std::string line = AsUtf8(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return line;
}

// Characters (not bytes) of UTF-8 text.
size_t Width(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// text cut or padded to width characters; a cut ends in "~".
std::string Fit(const std::string& text, size_t width, bool right) {
  const size_t have = Width(text);
  if (have <= width) {
    const std::string pad(width - have, ' ');
    return right ? pad + text : text + pad;
  }
  std::string cut;
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80 && ++n == width) break;
    cut += text[i];
  }
  return cut + "~";
}

class TableSink : public BufferedSink {
 public:
  TableSink(FILE* out) : BufferedSink(out), width_(TerminalWidth(out)) {}
  void Put(const std::string&, const logs::Entry& e) override {
    if (!headed_) {
      std::vector<std::string> titles;
      for (const Column& column : kColumns) titles.push_back(column.title);
      Row(titles);
      headed_ = true;
    }
    std::string time = e.time.Iso();
    time[10] = ' ';
    Row({time, std::to_string(e.number), std::to_string(e.level), OneLine(e.userId),
         OneLine(e.module), OneLine(e.procedure), e.logOnly ? "-" : OneLine(e.response),
         OneLine(e.message)});
    Written();
  }

 private:
  void Row(const std::vector<std::string>& cells) {
    size_t used = 0;
    for (size_t k = 0; k + 1 < std::size(kColumns); ++k) {
      buffer_ += Fit(cells[k], kColumns[k].width, kColumns[k].right);
      buffer_ += ' ';
      used += kColumns[k].width + 1;
    }
    const size_t room = width_ > used + kMinMessageWidth ? width_ - used : kMinMessageWidth;
    std::string message = Fit(cells.back(), room, false);
    while (!message.empty() && message.back() == ' ') message.pop_back();
    buffer_ += message;
    buffer_ += '\n';
  }
  size_t width_;
  bool headed_ = false;
};

}  // namespace

std::string AsUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The length of a well-formed sequence starting here, or 0.
    size_t length = 0;
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    if (c >= 0xE0 && c <= 0xEF) length = 3;
    if (c >= 0xF0 && c <= 0xF4) length = 4;
    bool good = length > 0 && i + length <= n;
    for (size_t k = 1; good && k < length; ++k) {
      good = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    }
    if (good && length >= 3) {
      const unsigned char d = static_cast<unsigned char>(bytes[i + 1]);
      if (c == 0xE0 && d < 0xA0) good = false;  // overlong
      if (c == 0xED && d > 0x9F) good = false;  // surrogate
      if (c == 0xF0 && d < 0x90) good = false;  // overlong
      if (c == 0xF4 && d > 0x8F) good = false;  // past U+10FFFF
    }
    if (good) {
      out.append(bytes, i, length);
      i += length;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return out;
}

namespace {

// 1 for the bytes that a JSON string cannot hold as they are, 2 for those
// that begin a sequence to be checked as UTF-8.
constexpr std::array<uint8_t, 256> kJsonSpecial = [] {
  std::array<uint8_t, 256> special{};
  for (int c = 0; c < 0x20; ++c) special[c] = 1;
  special['"'] = special['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) special[c] = 2;
  return special;
}();

// Whether the eight bytes at p hold one that kJsonSpecial marks: below
// 0x20, a quote, a backslash, or 0x80 and above (each test is exact for a
// word as a whole: a borrow runs only from a byte that matches).
bool HasJsonSpecial(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint64_t quote = w ^ (kOnes * '"');
  const uint64_t backslash = w ^ (kOnes * '\\');
  const uint64_t control = (w - kOnes * 0x20) & ~w;
  return (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | control | w) & kHighs;
}

void AppendEscaped(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
  }
}

// text (UTF-8 already) with the bytes a JSON string cannot hold escaped.
void AppendEscapedText(std::string& out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (kJsonSpecial[c] != 1) continue;
    out.append(text.data() + run, i - run);
    AppendEscaped(out, c);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

void AppendJsonString(std::string& out, const std::string& bytes) {
  out += '"';
  // One pass for the common case, ASCII; from the first other byte on, the
  // text is made UTF-8 first.
  size_t run = 0;
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    // Eight plain bytes at once.
    while (i + 8 <= n && !HasJsonSpecial(bytes.data() + i)) i += 8;
    if (i == n) break;
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (kJsonSpecial[c] == 0) continue;
    out.append(bytes.data() + run, i - run);
    if (kJsonSpecial[c] == 2) {
      AppendEscapedText(out, AsUtf8(bytes.substr(i)));
      out += '"';
      return;
    }
    AppendEscaped(out, c);
    run = i + 1;
  }
  out.append(bytes.data() + run, bytes.size() - run);
  out += '"';
}

std::unique_ptr<LogSink> MakeStreamSink(LogOutputFormat format, FILE* out) {
  switch (format) {
    case LogOutputFormat::Csv:
      return std::make_unique<CsvSink>(out);
    case LogOutputFormat::Json:
      return std::make_unique<JsonSink>(out);
    case LogOutputFormat::Table:
      break;
  }
  return std::make_unique<TableSink>(out);
}

LogOutputFormat ParseOutputFormat(const std::string& name) {
  if (name == "table") return LogOutputFormat::Table;
  if (name == "csv") return LogOutputFormat::Csv;
  if (name == "json") return LogOutputFormat::Json;
  throw UsageError("--format: " + name + " is not table, csv or json");
}

std::string ProblemLine(const std::string& file, const logs::Problem& problem) {
  return file + ": offset " + std::to_string(problem.offset) + ": " + logs::KindName(problem.kind) +
         ": " + problem.reason + " (" + std::to_string(problem.size) + " bytes)\n";
}

void ReportProblem(const std::string& file, const logs::Problem& problem) {
  std::fputs(ProblemLine(file, problem).c_str(), stderr);
}

}  // namespace dizez::tool
