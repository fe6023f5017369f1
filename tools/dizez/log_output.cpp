// The text outputs of `dizez log`: an aligned table, CSV (RFC 4180) and JSON
// Lines, written in large pieces to a stream.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr size_t kFlushAt = 1 << 20;

// The most bytes a text byte takes in a JSON string (\u00XX), and the space
// a JSON string of n bytes needs: kJsonEscapeCapacity * n + 2.
constexpr size_t kJsonEscapeCapacity = 6;
// bytes as a JSON string written at out, which has the space above; returns
// its end.
char* PutJsonString(char* out, std::string_view bytes);
constexpr size_t kUserFieldSlots = 5;

// Pieces appended to a buffer that goes to the stream when it is large;
// with no stream (a segment's sink), the buffer keeps everything.
class BufferedSink : public LogSink {
 public:
  // A segment's text is kept whole: space for a few megabytes is reserved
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
  // buffer (keeping its capacity, for the segment's sink to be used again).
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
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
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
    if (file != file_) {
      file_ = file;
      fileJson_.clear();
      AppendJsonString(fileJson_, file);
    }
    // The entry is formed in space kept for the most it can take (so that
    // nothing is measured or filled on the way): every byte of a text as a six-byte escape, and the
    // keys, the numbers and the literals within the fixed space.
    size_t texts = e.timestamp.size() + e.userId.size() + e.exeName.size() + e.module.size() +
                   e.procedure.size() + e.message.size() + e.response.size() + e.logText.size();
    for (const logs::UserField& field : e.userFields) {
      texts += field.value.size() + (field.title ? field.title->size() : 0);
    }
    const size_t capacity = kEntryCapacity + kUserFieldCapacity * e.userFields.size() +
                            fileJson_.size() + kJsonEscapeCapacity * texts;
    if (entry_.size() < capacity) entry_.resize(std::max(capacity, 2 * entry_.size()));
    char* const begin = entry_.data();
    char* o = begin;
    o = Put(o, "{\"file\":");
    std::memcpy(o, fileJson_.data(), fileJson_.size());
    o += fileJson_.size();
    o = Put(o, ",\"offset\":");
    o = PutNumber(o, static_cast<int64_t>(e.offset));
    o = Put(o, ",\"format\":\"");
    const std::string_view format = FormatName(e.format);
    std::memcpy(o, format.data(), format.size());
    o += format.size();
    o = Put(o, "\",\"time\":\"");
    o = e.time.WriteIso(o);
    o = Put(o, "\",\"timestamp\":");
    o = PutJsonString(o, e.timestamp);
    o = Put(PutJsonString(Put(o, ",\"user_id\":"), e.userId), ",\"exe_name\":");
    o = Put(PutJsonString(o, e.exeName), ",\"module\":");
    o = Put(PutJsonString(o, e.module), ",\"procedure\":");
    o = Put(PutJsonString(o, e.procedure), ",\"number\":");
    o = Put(PutNumber(o, e.number), ",\"level\":");
    o = Put(PutNumber(o, e.level), ",\"line\":");
    o = Put(PutNumber(o, e.line), ",\"level_overridden\":");
    if (!e.levelOverridden) {
      o = Put(o, "null");
    } else if (*e.levelOverridden) {
      o = Put(o, "true");
    } else {
      o = Put(o, "false");
    }
    o = Put(PutJsonString(Put(o, ",\"message\":"), e.message), ",\"log_only\":");
    if (e.logOnly) {
      o = Put(o, "true,\"response\":null");
    } else {
      o = PutJsonString(Put(o, "false,\"response\":"), e.response);
    }
    o = Put(PutJsonString(Put(o, ",\"log_text\":"), e.logText), ",\"user_fields\":[");
    for (size_t k = 0; k < e.userFields.size(); ++k) {
      const logs::UserField& field = e.userFields[k];
      if (k > 0) *o++ = ',';
      o = Put(o, "{\"index\":");
      o = field.index > 0 ? PutNumber(o, field.index) : Put(o, "null");
      o = Put(o, ",\"title\":");
      o = field.title ? PutJsonString(o, *field.title) : Put(o, "null");
      o = Put(PutJsonString(Put(o, ",\"value\":"), field.value), "}");
    }
    if (e.ambiguous) {
      o = Put(o, "],\"ambiguous\":true}\n");
    } else {
      o = Put(o, "],\"ambiguous\":false}\n");
    }
    buffer_.append(begin, static_cast<size_t>(o - begin));
    Written();
  }

 private:
  // Space for an entry's keys, numbers and literals, and for a user field's.
  static constexpr size_t kEntryCapacity = 1024;
  static constexpr size_t kUserFieldCapacity = 128;
  template <size_t N>
  static char* Put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
  }
  static char* PutNumber(char* out, int64_t value) {
    return std::to_chars(out, out + kNumberCapacity, value).ptr;
  }
  static constexpr size_t kNumberCapacity = 20;
  std::string file_;         // the file of the entries last put
  std::string fileJson_;     // its name as a JSON string
  std::vector<char> entry_;  // the buffer an entry is formed in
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
constexpr size_t kNoWidth = 0;  // not a terminal: the message is never cut

// The terminal's width, the table's own or the one its pager shows; else
// COLUMNS, else none: piped or in a file, a row holds the whole message.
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
  return kNoWidth;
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
    const size_t capacity = width_ > used + kMinMessageWidth ? width_ - used : kMinMessageWidth;
    std::string message = width_ == kNoWidth ? cells.back() : Fit(cells.back(), capacity, false);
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

// The word scan takes a word's lowest byte for its first.
static_assert(std::endian::native == std::endian::little, "the word scan reads bytes low first");

// The bytes of the word w (eight bytes, the first lowest) that kJsonSpecial
// marks: below 0x20, a quote, a backslash, or 0x80 and above, each as its
// high bit. The lowest bit set is exact (a borrow runs only from a byte that
// matches); those above it may not be.
uint64_t JsonSpecialMask(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint64_t quote = w ^ (kOnes * '"');
  const uint64_t backslash = w ^ (kOnes * '\\');
  const uint64_t control = (w - kOnes * 0x20) & ~w;
  return (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | control | w) & kHighs;
}

char* PutEscaped(char* out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  *out++ = '\\';
  switch (c) {
    case '"':
      *out++ = '"';
      break;
    case '\\':
      *out++ = '\\';
      break;
    case '\n':
      *out++ = 'n';
      break;
    case '\r':
      *out++ = 'r';
      break;
    case '\t':
      *out++ = 't';
      break;
    default:
      *out++ = 'u';
      *out++ = '0';
      *out++ = '0';
      *out++ = kHex[c >> 4];
      *out++ = kHex[c & 0xF];
  }
  return out;
}

// text (UTF-8 already) with the bytes a JSON string cannot hold escaped.
char* PutEscapedText(char* out, std::string_view text) {
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (kJsonSpecial[u] == 1) {
      out = PutEscaped(out, u);
    } else {
      *out++ = c;
    }
  }
  return out;
}

char* PutJsonString(char* out, std::string_view bytes) {
  *out++ = '"';
  // One pass for the common case, ASCII; from the first other byte on, the
  // text is made UTF-8 first.
  const char* in = bytes.data();
  const size_t n = bytes.size();
  size_t i = 0;
  while (true) {
    // Eight bytes at once, copied whole (the space of the six-byte escapes
    // holds the bytes past the special one) up to the first special byte.
    // speed: log_show_json_comma_cpu_pinned_vs_wc
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, in + i, sizeof w);
      std::memcpy(out, &w, sizeof w);
      const uint64_t special = JsonSpecialMask(w);
      if (special != 0) {
        const size_t plain = static_cast<size_t>(__builtin_ctzll(special)) / 8;
        out += plain;
        i += plain;
        break;
      }
      out += 8;
    }
    while (i < n && kJsonSpecial[static_cast<unsigned char>(in[i])] == 0) *out++ = in[i++];
    if (i == n) break;
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (kJsonSpecial[c] == 2) {
      out = PutEscapedText(out, AsUtf8(std::string(bytes.substr(i))));
      break;
    }
    out = PutEscaped(out, c);
    ++i;
  }
  *out++ = '"';
  return out;
}

}  // namespace

void AppendJsonString(std::string& out, const std::string& bytes) {
  const size_t start = out.size();
  out.resize(start + kJsonEscapeCapacity * bytes.size() + 2);
  char* end = PutJsonString(out.data() + start, bytes);
  out.resize(static_cast<size_t>(end - out.data()));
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
  throw UsageError("--format: " + Shortened(name) + " is not table, csv or json");
}

std::string ProblemLine(const std::string& file, const logs::Problem& problem) {
  return file + ": offset " + std::to_string(problem.offset) + ": " + logs::KindName(problem.kind) +
         ": " + problem.reason + " (" + std::to_string(problem.size) + " bytes)\n";
}

void ReportProblem(const std::string& file, const logs::Problem& problem) {
  std::fputs(ProblemLine(file, problem).c_str(), stderr);
}

}  // namespace dizez::tool
