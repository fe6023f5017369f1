// `dizez log follow FILE`: prints each whole entry as it is appended, across
// rotation by rename (the name now leads to a new file) and by copy and
// truncate (the file got shorter, or the bytes just before where the reading
// stopped are no longer the ones read there: it was cut and written again
// past that point between two looks). An entry at the end is printed once the
// writer has closed the log (its lock is free), or once the next entry
// began; a partial one never is. A name that leads to no regular file (a
// device such as /dev/zero, a pipe, a directory) is not followed: it has no
// end to wait at, and is warned about once until a regular file is there.
// TERM and INT stop it between two reads, within milliseconds.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Looked at this often even when no change is signalled.
constexpr int kPollMilliseconds = 50;
constexpr size_t kReadSize = 1 << 16;
// The last bytes read, looked for again at their place before reading on:
// enough to hold the last entry or two, which tell one log's bytes from
// another's (their numbers, times and texts) where their endings agree.
constexpr size_t kMarkSize = 4096;

volatile std::sig_atomic_t g_stopped = 0;

void Stop(int) {
  g_stopped = 1;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether no writer holds the log's lock.
bool WriterDone(int fd) {
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
    return true;
  }
  return errno != EWOULDBLOCK;
}

class Follower {
 public:
  Follower(const LogFollowOptions& options, const LogFilter& filter, LogSink& sink)
      : options_(options),
        filter_(filter),
        sink_(sink),
        parser_(
            [this](const logs::Entry& entry) {
              if (done() || !filter_.Matches(entry)) return;
              sink_.Put(options_.file, entry);
              ++printed_;
              pending_ = true;
            },
            [this](const logs::Problem& problem) { ReportProblem(options_.file, problem); }) {}

  ~Follower() {
    if (fd_ >= 0) ::close(fd_);
    if (notify_ >= 0) ::close(notify_);
  }

  int Run() {
    notify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify_ >= 0) {
      ::inotify_add_watch(notify_, DirectoryOf(options_.file).c_str(),
                          IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                              IN_DELETE | IN_ATTRIB);
    }
    if (!Open(options_.fromStart) && !refused_) {
      std::fprintf(stderr, "dizez: cannot read %s: %s; waiting for it\n", options_.file.c_str(),
                   std::strerror(errno));
    }
    while (!g_stopped && !done()) {
      Step();
      if (pending_) {
        sink_.Flush();
        pending_ = false;
      }
      if (done()) break;
      Wait();
    }
    sink_.Flush();
    return kExitOk;
  }

 private:
  bool done() const { return options_.count > 0 && printed_ >= options_.count; }

  // Opens the log; at its end unless fromStart (then whole). Without
  // waiting for a pipe's writer: what is not a regular file is refused.
  bool Open(bool fromStart) {
    fd_ = ::open(options_.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (!refused_) {
        std::fprintf(stderr, "dizez: %s: not a regular file; waiting for a log there\n",
                     options_.file.c_str());
      }
      refused_ = true;
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    refused_ = false;
    inode_ = st.st_ino;
    device_ = st.st_dev;
    const off_t start = fromStart ? 0 : ::lseek(fd_, 0, SEEK_END);
    parser_.Restart(static_cast<uint64_t>(start < 0 ? 0 : start));
    mark_.clear();
    return true;
  }

  void ReadAvailable() {
    std::vector<char> chunk(kReadSize);
    while (!g_stopped) {
      const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      const std::string_view read(chunk.data(), static_cast<size_t>(got));
      parser_.Feed(read);
      if (read.size() >= kMarkSize) {
        mark_.assign(read.substr(read.size() - kMarkSize));
      } else {
        mark_.append(read);
        if (mark_.size() > kMarkSize) mark_.erase(0, mark_.size() - kMarkSize);
      }
    }
  }

  // Whether the file was cut since the last read: it is shorter than what
  // was read, or the last bytes read are not at their place any more.
  bool Cut(const struct stat& st) {
    const uint64_t fed = parser_.fed();
    if (static_cast<uint64_t>(st.st_size) < fed) return true;
    if (mark_.empty() || mark_.size() > fed) return false;
    char there[kMarkSize];
    const ssize_t got = ::pread(fd_, there, mark_.size(), static_cast<off_t>(fed - mark_.size()));
    return got == static_cast<ssize_t>(mark_.size()) &&
           std::memcmp(there, mark_.data(), mark_.size()) != 0;
  }

  void Step() {
    if (fd_ < 0) {
      Open(true);
      if (fd_ < 0) return;
    }
    // Looked at before reading on, so that bytes written after a cut are
    // not read as the rest of what was there before it.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && Cut(st)) {
      // Truncated (copy and truncate): what was held will not be completed.
      std::fprintf(stderr, "dizez: %s: truncated; reading it from its start\n",
                   options_.file.c_str());
      parser_.Finish();
      ::lseek(fd_, 0, SEEK_SET);
      parser_.Restart(0);
      mark_.clear();
    }
    ReadAvailable();
    const bool writerDone = WriterDone(fd_);
    if (parser_.held() > 0 && writerDone) parser_.SettleTail();
    struct stat named {};
    const bool replaced = ::stat(options_.file.c_str(), &named) != 0 || named.st_ino != inode_ ||
                          named.st_dev != device_;
    if (replaced && writerDone) {
      // Renamed or removed: the old file is read to its end, then the new
      // one from its start.
      ReadAvailable();
      parser_.Finish();
      ::close(fd_);
      fd_ = -1;
      std::fprintf(stderr, "dizez: %s: replaced; reading the new file from its start\n",
                   options_.file.c_str());
      if (Open(true)) ReadAvailable();
    }
  }

  void Wait() {
    if (notify_ < 0) {
      ::poll(nullptr, 0, kPollMilliseconds);
      return;
    }
    pollfd watch{notify_, POLLIN, 0};
    if (::poll(&watch, 1, kPollMilliseconds) > 0) {
      char events[4096];
      while (::read(notify_, events, sizeof events) > 0) {
      }
    }
  }

  const LogFollowOptions& options_;
  const LogFilter& filter_;
  LogSink& sink_;
  logs::LogParser parser_;
  int fd_ = -1;
  int notify_ = -1;
  ino_t inode_ = 0;
  dev_t device_ = 0;
  std::string mark_;  // the last bytes read, ending where the reading stopped
  long printed_ = 0;
  bool pending_ = false;
  bool refused_ = false;  // the name led to no regular file, and that was said
};

}  // namespace

int FollowLog(const LogFollowOptions& options) {
  const LogFilter filter(options.filter);
  const LogOutputFormat format = ParseOutputFormat(options.format);
  std::unique_ptr<LogSink> sink =
      options.sqlite.empty() ? MakeStreamSink(format, stdout) : MakeSqliteSink(options.sqlite);
  struct sigaction action {};
  action.sa_handler = Stop;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  Follower follower(options, filter, *sink);
  return follower.Run();
}

}  // namespace dizez::tool
