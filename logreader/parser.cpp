// The streaming parser: finds entry starts in the bytes held, settles each
// piece between two starts as an entry, a torn entry or stray bytes, and
// lets go of what it settled. A piece that is not an entry may be the first
// part of one whose text holds something shaped like an entry start: it is
// joined with the pieces after it, unless the next piece is an entry by
// itself (an entry starts where its start stands).
//
// The work stays linear in the bytes (the ratios log_show_*_stray_vs_clean):
// a piece or joined pieces are parsed only when their last bytes can end an
// entry; whether a piece is an entry by itself is settled once; and the
// pieces already joined with the first one in vain are not joined again
// when more bytes arrive.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "format.h"

namespace dizez::logs {

using namespace detail;

namespace {

// Pieces joined at most into one entry.
constexpr size_t kMaxJoined = 64;
// Bytes of no known format kept while looking for the first entry.
constexpr size_t kMaxUnknown = 1 << 20;
constexpr size_t kReadSize = 1 << 20;

enum class Mode { Closed, Tail, Final };

}  // namespace

struct LogParser::State {
  EntryHandler onEntry;
  ProblemHandler onProblem;
  std::string buf;
  uint64_t base = 0;         // the stream offset of buf[0]
  uint64_t streamStart = 0;  // where the log begins (0, or a Restart's offset)
  size_t head = 0;           // bytes of buf settled
  size_t scanFrom = 0;       // where the search for starts goes on
  std::optional<LogFormat> format;
  const FormatReading* reading = nullptr;  // the format's, once it is known
  enum class Alone : uint8_t { Unknown, Yes, No };
  struct Start {
    size_t pos;   // in buf
    size_t skip;  // bytes before the entry (a comma record's CR LF)
    // Whether the piece from here to the next start is an entry by itself;
    // known only once the next start has arrived (the piece is closed).
    Alone alone = Alone::Unknown;
    // A text piece's TextLandmarks, once closed; kNoMarks before.
    unsigned marks = kNoMarks;
  };
  static constexpr unsigned kNoMarks = ~0u;
  std::deque<Start> starts;  // of the pieces not settled, in order
  // The pieces 1 to joined-1 are closed, no entry by themselves, and no
  // entry joined with the first piece: the first piece's search goes on
  // after them. joinedMarks: the landmarks of pieces 0 to joined-1.
  size_t joined = 1;
  unsigned joinedMarks = 0;
  // Whether the first piece's front reads (comma log), once known.
  enum class Front : uint8_t { Unknown, Reads, DoesNot };
  Front front = Front::Unknown;
  Entry entry;

  void Use(const FormatReading& found) {
    format = found.format;
    reading = &found;
  }

  void Report(Problem::Kind kind, size_t from, size_t to, std::string reason) {
    if (to <= from) return;
    Problem problem{kind, base + from, to - from, std::move(reason)};
    if (onProblem) onProblem(problem);
  }

  // Tells the format from the first start found, of whichever format;
  // bytes before it are stray.
  void Detect(Mode mode) {
    const std::string_view bytes(buf);
    // A log that opens with an entry: no search.
    if (base + head == streamStart) {
      for (const FormatReading* candidate : Readings()) {
        if (!candidate->isStart(bytes.substr(head))) continue;
        Use(*candidate);
        starts.push_back({head, 0});
        scanFrom = head + 1;
        return;
      }
    }
    const FormatReading* first = nullptr;
    size_t at = std::string_view::npos;
    size_t skip = 0;
    for (const FormatReading* candidate : Readings()) {
      size_t before = 0;
      const size_t found = candidate->findFirstStart(bytes, head, &before);
      if (found < at) {
        first = candidate;
        at = found;
        skip = before;
      }
    }
    if (first == nullptr) {
      const bool tooLong = buf.size() - head > kMaxUnknown;
      if (mode == Mode::Final || tooLong) {
        const size_t keep = mode == Mode::Final ? buf.size() : buf.size() - LongestStart();
        Report(Problem::Kind::Stray, head, keep, "no entry of either log here");
        head = keep;
      }
      return;
    }
    Use(*first);
    Report(Problem::Kind::Stray, head, at, "bytes before the first entry");
    head = at;
    starts.push_back({at, skip});
    scanFrom = at + 1;
  }

  void FindStarts() {
    const std::string_view bytes(buf);
    while (true) {
      const size_t at = reading->findStart(bytes, scanFrom);
      if (at == std::string_view::npos) break;
      starts.push_back({at, reading->separator.size()});
      scanFrom = at + 1;
    }
    const size_t startSize = reading->startSize;
    const size_t resume = buf.size() >= startSize ? buf.size() - startSize + 1 : 0;
    if (resume > scanFrom) scanFrom = resume;
  }

  size_t EndOf(size_t k) const { return k + 1 < starts.size() ? starts[k + 1].pos : buf.size(); }

  // The landmarks of piece k, kept once it is closed.
  unsigned Marks(size_t k) {
    if (reading->landmarks == nullptr) return 0;
    Start& start = starts[k];
    if (start.marks != kNoMarks) return start.marks;
    const size_t from = start.pos + start.skip;
    const unsigned marks = reading->landmarks(std::string_view(buf).substr(from, EndOf(k) - from));
    if (k + 1 < starts.size()) start.marks = marks;
    return marks;
  }

  // Whether the first record's fields before its message read, over the
  // bytes held from its start: they read over any pieces joined to it only
  // if they do so (more bytes only add readings). Kept once the bytes are
  // as long as those fields can be.
  bool FrontReads() {
    if (reading->frontReads == nullptr) return true;
    const size_t from = starts[0].pos + starts[0].skip;
    if (front != Front::Unknown) return front == Front::Reads;
    const size_t frontSize = reading->frontSize;
    const bool reads = reading->frontReads(std::string_view(buf).substr(from, frontSize));
    if (buf.size() - from >= frontSize) front = reads ? Front::Reads : Front::DoesNot;
    return reads;
  }

  // Whether joined pieces whose landmarks are marks may read as one entry.
  bool MayRead(unsigned marks) { return marks == reading->wholeMarks && FrontReads(); }

  // Whether pieces 0 to j hold what joined pieces need to read as one
  // entry (the text log: the fixed lines after the free texts; the comma
  // log: a first record whose fields before the message read).
  bool JoinedMayRead(size_t j) {
    unsigned marks = 0;
    for (size_t k = 0; k <= j; ++k) marks |= Marks(k);
    return MayRead(marks);
  }

  // Try(k, k) without prefix, settled once the piece is closed; emit hands
  // the entry over (each time it is asked).
  bool Alone(size_t k, bool emit = false) {
    Start& start = starts[k];
    if (start.alone == Alone::No || (start.alone == Alone::Yes && !emit)) {
      return start.alone == Alone::Yes;
    }
    const bool alone = Try(k, k, emit);
    if (k + 1 < starts.size()) start.alone = alone ? Alone::Yes : Alone::No;
    return alone;
  }

  // Pieces i to j as one entry; handed over when emit is set. With prefix,
  // an entry may be followed by bytes that are not one.
  bool Try(size_t i, size_t j, bool emit, bool prefix = false) {
    const size_t from = starts[i].pos + starts[i].skip;
    const size_t to = EndOf(j);
    const std::string_view piece = std::string_view(buf).substr(from, to - from);
    if (!prefix && !reading->canEnd(piece)) return false;
    PieceResult result = prefix ? reading->parsePrefix(piece, entry) : reading->parse(piece, entry);
    // An entry followed by the start of a torn one reads whole too (its
    // last text holding the start): the torn entry is the likelier, and is
    // reported.
    bool tornStart = false;
    if (result.ok) {
      const size_t torn = reading->beforeTornStart(piece, result);
      if (torn != std::string_view::npos) {
        Entry before;
        PieceResult cut = reading->parse(piece.substr(0, torn), before);
        if (cut.ok && cut.end == torn) {
          result = cut;
          entry = std::move(before);
          tornStart = true;
        }
      }
    }
    // Only a piece that is no entry by itself may hold one and more bytes.
    if (!result.ok || (!prefix && !tornStart && result.end != piece.size())) return false;
    if (!emit) return true;
    entry.offset = base + from;
    entry.size = result.end;
    if (entry.ambiguous) Report(Problem::Kind::Ambiguous, from, from + result.end, result.reason);
    if (onEntry) onEntry(entry);
    if (tornStart) {
      Report(Problem::Kind::Torn, from + result.end + reading->separator.size(), to,
             std::string(reading->tornStartReason));
      return true;
    }
    Trailing(from + result.end, to);
    return true;
  }

  // What follows an entry in its piece: the first bytes of a torn entry
  // (its start cut short) or bytes of no entry.
  void Trailing(size_t from, size_t to) {
    if (from >= to) return;
    const std::string_view rest = std::string_view(buf).substr(from, to - from);
    const std::string_view separator = reading->separator;
    if (rest.starts_with(separator) && rest.size() > separator.size() &&
        rest[separator.size()] == reading->opening) {
      Report(Problem::Kind::Torn, from + separator.size(), to, std::string(reading->tornReason));
    } else {
      Report(Problem::Kind::Stray, from, to, "bytes after the entry");
    }
  }

  // Settles pieces 0 to count-1 and lets go of their bytes.
  void Drop(size_t count) {
    head = count < starts.size() ? starts[count].pos : buf.size();
    starts.erase(starts.begin(), starts.begin() + count);
    joined = 1;
    front = Front::Unknown;
  }

  // The first piece is no entry by itself nor the start of a longer one:
  // an entry at its start is kept, the rest is torn. When the pieces up to
  // next (the next entry's, if any) would also read as one entry (a value
  // that holds a line end and a whole entry), the reason says so.
  void Torn(size_t next = 0) {
    if (Try(0, 0, true, true)) {
      Drop(1);
      return;
    }
    const size_t other = next > 0 && JoinedMayRead(next) && Try(0, next, false) ? next : 0;
    const size_t from = starts[0].pos + starts[0].skip;
    std::string reason(reading->tornReason);
    if (other > 0) {
      reason += reading->joinedReason;
      reason += " at offset " + std::to_string(base + starts[other].pos + starts[other].skip);
      reason += " (read as torn, and that entry as its own)";
    }
    Report(Problem::Kind::Torn, from, EndOf(0), std::move(reason));
    Drop(1);
  }

  void Decide(Mode mode) {
    if (!format) Detect(mode);
    if (!format) return Compact();
    FindStarts();
    while (!starts.empty()) {
      Report(Problem::Kind::Stray, head, starts[0].pos, "bytes that belong to no entry");
      head = starts[0].pos;
      const size_t closed = mode == Mode::Closed ? starts.size() - 1 : starts.size();
      if (closed == 0) break;
      if (Alone(0, true)) {
        Drop(1);
        continue;
      }
      bool settled = false;
      unsigned marks = joined == 1 ? Marks(0) : joinedMarks;
      for (size_t j = joined; j < closed && j < kMaxJoined; ++j) {
        if (Alone(j)) {
          // An entry starts where its start stands; that the joined pieces
          // would read too is told, not settled.
          Torn(j);
          settled = true;
          break;
        }
        // Joined pieces read only when what they need is there.
        marks |= Marks(j);
        if (MayRead(marks) && Try(0, j, true)) {
          Drop(j + 1);
          settled = true;
          break;
        }
        if (j + 1 < starts.size()) {
          joined = j + 1;
          joinedMarks = marks;
        }
      }
      if (settled) continue;
      if (mode == Mode::Final || closed >= kMaxJoined) {
        Torn();
        continue;
      }
      break;
    }
    if (mode == Mode::Final && starts.empty()) {
      Trailing(head, buf.size());
      head = buf.size();
    }
    Compact();
  }

  void Compact() {
    if (head == 0) return;
    buf.erase(0, head);
    base += head;
    for (Start& start : starts) start.pos -= head;
    scanFrom = scanFrom > head ? scanFrom - head : 0;
    head = 0;
  }
};

LogParser::LogParser(EntryHandler onEntry, ProblemHandler onProblem)
    : state_(std::make_unique<State>()) {
  state_->onEntry = std::move(onEntry);
  state_->onProblem = std::move(onProblem);
}

LogParser::~LogParser() = default;

void LogParser::Feed(std::string_view bytes) {
  state_->buf.append(bytes);
  state_->Decide(Mode::Closed);
}

void LogParser::SettleTail() {
  state_->Decide(Mode::Tail);
}

void LogParser::Finish() {
  state_->Decide(Mode::Final);
}

void LogParser::Restart(uint64_t offset, std::optional<LogFormat> format) {
  EntryHandler onEntry = std::move(state_->onEntry);
  ProblemHandler onProblem = std::move(state_->onProblem);
  state_ = std::make_unique<State>();
  state_->onEntry = std::move(onEntry);
  state_->onProblem = std::move(onProblem);
  state_->base = offset;
  state_->streamStart = offset;
  if (format) state_->Use(ReadingOf(*format));
}

std::optional<LogFormat> LogParser::format() const {
  return state_->format;
}

uint64_t LogParser::fed() const {
  return state_->base + state_->buf.size();
}

size_t LogParser::held() const {
  return state_->buf.size();
}

// The log's bytes as they are: on the real desktop's C library a file opens
// in text mode, which would take the CR of every CR LF, unless told binary.
#ifdef _WIN32
constexpr int kReadFlags = O_RDONLY | O_BINARY;
#else
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
#endif

bool ReadLogFile(const std::string& path, const LogParser::EntryHandler& onEntry,
                 const LogParser::ProblemHandler& onProblem, std::string* error) {
  const int fd = ::open(path.c_str(), kReadFlags);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  LogParser parser(onEntry, onProblem);
  std::vector<char> chunk(kReadSize);
  bool ok = true;
  while (true) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (error) *error = path + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    parser.Feed(std::string_view(chunk.data(), static_cast<size_t>(got)));
  }
  ::close(fd);
  if (ok) parser.Finish();
  return ok;
}

}  // namespace dizez::logs
