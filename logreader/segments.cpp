// One log read on several threads. A segment boundary is an entry start
// whose piece (up to the next start) is an entry by itself: reading in one
// pass never joins such a piece to the bytes before it, and decides those
// bytes from the pieces up to it alone. So a segment is read by a parser of
// its own from its boundary to the end of the next boundary's piece (which
// the decisions before that boundary may look at), keeping what starts
// before the next boundary, and gives what the one pass gives.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "format.h"

namespace dizez::logs {

using namespace detail;

namespace {

constexpr unsigned kMaxThreads = 16;
// Bytes looked at first for a boundary; doubled while a piece runs on.
constexpr size_t kBoundaryWindow = size_t{1} << 12;
// Bytes given to a segment's parser at once.
constexpr size_t kFeedSize = size_t{1} << 16;
// Bytes read to find the format before the segments are cut.
constexpr size_t kFormatWindow = size_t{1} << 20;

// Reads n bytes at offset into out; false (errno set) when it cannot.
using ReadAt = std::function<bool(uint64_t offset, size_t n, std::string& out)>;

struct Boundary {
  uint64_t pos;       // the start (a comma record's CR LF)
  uint64_t pieceEnd;  // the next start after it, or the end
};

// The first entry start of a format in bytes at or after from, or npos; a
// start stands at its separator (a comma record's CR LF, not a record at
// the window's first byte, which need not follow a line end).
size_t NextStart(const FormatReading& format, std::string_view bytes, size_t from) {
  size_t at = format.findStart(bytes, from);
  if (at != std::string_view::npos && !bytes.substr(at).starts_with(format.separator)) {
    at = format.findStart(bytes, at + 1);
  }
  return at;
}

bool EntryByItself(const FormatReading& format, std::string_view piece) {
  Entry entry;
  const PieceResult result = format.parse(piece, entry);
  return result.ok && result.end == piece.size();
}

// The first boundary at or after from; {size, size} when there is none.
bool FindBoundary(const ReadAt& read, uint64_t size, const FormatReading& format, uint64_t from,
                  Boundary& boundary) {
  const size_t skip = format.separator.size();
  const size_t startSize = format.startSize;
  size_t window = kBoundaryWindow;
  std::string bytes;
  while (from < size) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(window, size - from));
    if (!read(from, n, bytes)) return false;
    const bool toEnd = from + n == size;
    size_t at = NextStart(format, bytes, 0);
    while (at != std::string_view::npos) {
      const size_t next = NextStart(format, bytes, at + 1);
      if (next == std::string_view::npos) break;
      if (EntryByItself(format, std::string_view(bytes).substr(at + skip, next - at - skip))) {
        boundary = {from + at, from + next};
        return true;
      }
      at = next;
    }
    if (toEnd) break;
    if (at == std::string_view::npos) {
      // No start here: go on from where a start could still begin.
      from += n >= startSize ? n - startSize + 1 : n;
    } else if (at > 0) {
      from += at;  // the piece at `at` runs past the window
    } else {
      window *= 2;
    }
  }
  boundary = {size, size};
  return true;
}

struct Segment {
  std::unique_ptr<SegmentHandler> handler;
  bool ready = false;
  bool failed = false;
  int error = 0;
};

class SegmentReader {
 public:
  SegmentReader(ReadAt read, uint64_t size, const MakeSegmentHandler& make, const SegmentDone& done,
                const SegmentOptions& options)
      : read_(std::move(read)), size_(size), make_(make), done_(done) {
    segmentSize_ = std::max<size_t>(options.segmentSize, 1);
    threads_ = options.threads != 0 ? options.threads : ReadingThreads();
    threads_ = std::max(threads_, 1u);
    count_ = static_cast<size_t>((size_ + segmentSize_ - 1) / segmentSize_);
    slot_count_ = 2 * threads_;
    slots_.resize(slot_count_);
  }

  // Returns 0, or the errno of the first read that failed.
  int Run() {
    if (!FindFormat()) return errno != 0 ? errno : EIO;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::min<size_t>(threads_, count_); ++t) {
      workers.emplace_back([this] { Work(); });
    }
    int error = 0;
    for (size_t k = 0; k < count_; ++k) {
      Segment segment;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return slots_[k % slot_count_].ready; });
        segment = std::move(slots_[k % slot_count_]);
        slots_[k % slot_count_] = Segment{};
        consumed_ = k + 1;
      }
      slot_free_.notify_all();
      if (segment.failed) {
        error = segment.error;
        {
          std::lock_guard lock(mutex_);
          stop_ = true;
        }
        slot_free_.notify_all();
        break;
      }
      if (segment.handler) done_(*segment.handler);
    }
    for (std::thread& worker : workers) worker.join();
    return error;
  }

 private:
  // The format from the first bytes; without one, the file is one segment
  // (its own parser finds what there is).
  bool FindFormat() {
    std::string bytes;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kFormatWindow, size_));
    if (!read_(0, n, bytes)) return false;
    LogParser probe(nullptr, nullptr);
    probe.Feed(bytes);
    format_ = probe.format();
    if (!format_) count_ = size_ > 0 ? 1 : 0;
    return true;
  }

  void Work() {
    while (true) {
      size_t k = 0;
      {
        std::unique_lock lock(mutex_);
        slot_free_.wait(
            lock, [&] { return stop_ || next_ >= count_ || next_ < consumed_ + slot_count_; });
        if (stop_ || next_ >= count_) return;
        k = next_++;
      }
      Segment segment = Read(k);
      {
        std::lock_guard lock(mutex_);
        segment.ready = true;
        slots_[k % slot_count_] = std::move(segment);
      }
      ready_.notify_all();
    }
  }

  Segment Read(size_t k) {
    Segment segment;
    Boundary begin{0, 0};
    Boundary end{size_, size_};
    const bool found =
        (k == 0 || FindBoundary(read_, size_, ReadingOf(*format_), k * segmentSize_, begin)) &&
        (k + 1 == count_ ||
         FindBoundary(read_, size_, ReadingOf(*format_), (k + 1) * segmentSize_, end));
    if (!found) {
      segment.failed = true;
      segment.error = errno != 0 ? errno : EIO;
      return segment;
    }
    if (begin.pos >= end.pos && k > 0) return segment;  // no boundary in it
    segment.handler = make_();
    SegmentHandler* handler = segment.handler.get();
    const uint64_t stop = end.pos;
    LogParser parser(
        [&](const Entry& e) {
          if (e.offset < stop) handler->OnEntry(e);
        },
        [&](const Problem& p) {
          if (p.offset < stop) handler->OnProblem(p);
        });
    if (k > 0) parser.Restart(begin.pos, format_);
    // Fed in small pieces through one buffer per thread, so that neither
    // it nor the parser's holds the whole segment.
    thread_local std::string bytes;
    for (uint64_t at = begin.pos; at < end.pieceEnd;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kFeedSize, end.pieceEnd - at));
      if (!read_(at, n, bytes)) {
        segment.failed = true;
        segment.error = errno != 0 ? errno : EIO;
        return segment;
      }
      parser.Feed(bytes);
      at += n;
    }
    parser.Finish();
    return segment;
  }

  ReadAt read_;
  uint64_t size_;
  const MakeSegmentHandler& make_;
  const SegmentDone& done_;
  size_t segmentSize_ = 0;
  unsigned threads_ = 1;
  size_t count_ = 0;
  size_t slot_count_ = 2;
  std::optional<LogFormat> format_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable slot_free_;
  std::vector<Segment> slots_;
  size_t next_ = 0;
  size_t consumed_ = 0;
  bool stop_ = false;
};

}  // namespace

unsigned ReadingThreads() {
  unsigned usable = std::thread::hardware_concurrency();
#ifdef __linux__
  // The processors this process may run on (taskset, a container's set):
  // more threads than those only take turns on them.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    usable = static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  return std::clamp(usable, 1u, kMaxThreads);
}

bool ReadLogFileInSegments(const std::string& path, const MakeSegmentHandler& makeHandler,
                           const SegmentDone& done, const SegmentOptions& options,
                           std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ReadAt read = [fd](uint64_t offset, size_t n, std::string& out) {
    out.resize(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd, out.data() + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      if (r == 0) break;  // cut short since it was measured
      got += static_cast<size_t>(r);
    }
    out.resize(got);
    return true;
  };
  SegmentReader reader(std::move(read), static_cast<uint64_t>(st.st_size), makeHandler, done,
                       options);
  const int failed = reader.Run();
  ::close(fd);
  if (failed != 0) {
    if (error) *error = path + ": " + std::strerror(failed);
    return false;
  }
  return true;
}

void ReadLogBytesInSegments(std::string_view bytes, const MakeSegmentHandler& makeHandler,
                            const SegmentDone& done, const SegmentOptions& options) {
  ReadAt read = [bytes](uint64_t offset, size_t n, std::string& out) {
    out.assign(bytes.substr(static_cast<size_t>(offset), n));
    return true;
  };
  SegmentReader reader(std::move(read), bytes.size(), makeHandler, done, options);
  reader.Run();
}

}  // namespace dizez::logs
