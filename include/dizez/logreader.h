// Reading the control's logs back: entries of the fixed-column text log and
// records of the comma-delimited log, parsed from a stream of bytes as they
// arrive, with the format found from the bytes. What cannot be read (a torn
// entry, a record the format cannot settle, bytes that belong to no entry)
// is reported by byte offset and reason, and reading goes on after it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dizez::logs {

// The formats, in the order of the control's LogFormat values (0 text, 1
// comma-delimited).
enum class LogFormat { Text, Comma };
// The word a format is named by ("text", "comma"; a view of a
// zero-terminated literal), and the format a word names (nullopt for none).
std::string_view FormatName(LogFormat format);
std::optional<LogFormat> FormatNamed(std::string_view word);

// The 24-byte timestamp of an entry, "Tue Mar 08 14:05:09 1994", broken
// down. It is the writer's local time; the log does not say which zone.
struct LogTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 Sunday to 6 Saturday, as written

  // Seconds since 1970-01-01 00:00:00 of this date and time read as UTC:
  // a key that sorts and compares entries of one zone.
  int64_t Seconds() const;
  // "1994-03-08T14:05:09" (ISO 8601, local time, no zone).
  std::string Iso() const;
  // The same appended to out, without a string of its own.
  void AppendIso(std::string& out) const;
  // The same written at out (kIsoSize bytes, no terminator); returns its end.
  static constexpr size_t kIsoSize = 19;
  char* WriteIso(char* out) const;
};

// Parses "Tue Mar 08 14:05:09 1994"; nullopt unless text has that form
// with a real date and time.
std::optional<LogTime> ParseTimestamp(std::string_view text);
// Parses an ISO 8601 date "1994-03-08", or date and time "1994-03-08T14:05"
// or "1994-03-08 14:05:09"; nullopt when it has neither form.
std::optional<LogTime> ParseIsoTime(std::string_view text);

// A user log field. The text log names its title but not its number (empty
// fields leave no block); the comma log gives the number but no title.
struct UserField {
  int index = 0;  // 1 to 5, or 0 when the log does not tell
  std::optional<std::string> title;
  std::string value;
};

// One entry, whichever log it came from. Texts are the bytes as written;
// fields that the format cuts are read as cut (see the README).
struct Entry {
  LogFormat format = LogFormat::Text;
  uint64_t offset = 0;    // of the entry's first byte (after a comma record's CR LF)
  uint64_t size = 0;      // bytes of the entry, from offset
  std::string timestamp;  // the 24 bytes as written
  LogTime time;
  std::string userId;
  std::string exeName;
  std::string module;
  std::string procedure;
  int16_t number = 0;
  int16_t level = 0;
  int32_t line = 0;
  // Whether the level was overridden; only the text log says.
  std::optional<bool> levelOverridden;
  std::string message;
  bool logOnly = false;  // no answer: the log-only text stands in its place
  // The answer's name as written, without its padding ("RETRY"); empty when
  // logOnly.
  std::string response;
  std::string logText;
  std::vector<UserField> userFields;  // text: blocks in file order; comma: all five
  // Set when the bytes allow more than one reading; a Problem says why.
  bool ambiguous = false;
};

// The answer code (1 to 7) of a response name, 0 for none.
int AnswerCode(std::string_view response);

struct Problem {
  enum class Kind {
    Torn,       // an entry that ends early or is broken; passed over
    Ambiguous,  // an entry read one way of several; the entry is given
    Stray,      // bytes that belong to no entry; passed over
  };
  Kind kind = Kind::Torn;
  uint64_t offset = 0;  // of the first byte concerned
  uint64_t size = 0;
  std::string reason;
};
const char* KindName(Problem::Kind kind);

// A parser that takes the bytes of one log in pieces and hands over each
// entry once it is settled: when the next entry's start has arrived, when
// the caller says the writer has finished (SettleTail), or at the end.
// Memory holds only what is not settled yet. Handlers are called from the
// parser's own calls; the Entry given is valid only during the call.
class LogParser {
 public:
  using EntryHandler = std::function<void(const Entry&)>;
  using ProblemHandler = std::function<void(const Problem&)>;

  LogParser(EntryHandler onEntry, ProblemHandler onProblem);
  ~LogParser();
  LogParser(const LogParser&) = delete;
  LogParser& operator=(const LogParser&) = delete;

  // Takes the next bytes of the log and settles what they close.
  void Feed(std::string_view bytes);
  // The writer has closed the file: an entry that stands whole at the end
  // is handed over; an unfinished one is kept for more bytes.
  void SettleTail();
  // The end of the log: whatever is left is an entry, or is reported torn.
  void Finish();
  // Forgets what is held and starts again at offset, as for a new file
  // (a follower after the log was truncated or replaced). With a format,
  // the bytes are read as that log from an entry start on (a piece of a log
  // whose format is known).
  void Restart(uint64_t offset, std::optional<LogFormat> format = std::nullopt);

  // The format found so far; nullopt before the first entry's start.
  std::optional<LogFormat> format() const;
  // Bytes taken so far (the offset of the next byte Feed expects).
  uint64_t fed() const;
  // Bytes held, not yet settled.
  size_t held() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads a whole file, in pieces, through a LogParser. Returns false with
// error set when the file cannot be opened or read.
bool ReadLogFile(const std::string& path, const LogParser::EntryHandler& onEntry,
                 const LogParser::ProblemHandler& onProblem, std::string* error);

// Reading one log on several threads. The bytes are cut into segments at
// entry starts that reading them in one pass takes as starts too (a start
// whose piece is an entry by itself), each segment is read by a parser of
// its own on a worker thread, and the segments are handed back in order.
// The entries and problems are those ReadLogFile gives, in the same order.
class SegmentHandler {
 public:
  virtual ~SegmentHandler() = default;
  // On a worker thread, for the entries and problems of one segment.
  virtual void OnEntry(const Entry& entry) = 0;
  virtual void OnProblem(const Problem& problem) = 0;
};

// The threads a reading on several threads uses by default: the processors
// this process may run on, at most 16.
unsigned ReadingThreads();

struct SegmentOptions {
  unsigned threads = 0;  // 0: ReadingThreads()
  size_t segmentSize = size_t{1} << 18;
};

// makeHandler gives each segment its handler (called on a worker thread);
// done is called with it on the caller's thread, segment after segment in
// the order of the bytes. At most about twice as many segments as threads
// are held at once. Returns false with error set when the file cannot be
// opened or read.
using MakeSegmentHandler = std::function<std::unique_ptr<SegmentHandler>()>;
using SegmentDone = std::function<void(SegmentHandler&)>;
bool ReadLogFileInSegments(const std::string& path, const MakeSegmentHandler& makeHandler,
                           const SegmentDone& done, const SegmentOptions& options,
                           std::string* error);
// The same over bytes in memory.
void ReadLogBytesInSegments(std::string_view bytes, const MakeSegmentHandler& makeHandler,
                            const SegmentDone& done, const SegmentOptions& options);

}  // namespace dizez::logs
