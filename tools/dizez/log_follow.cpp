// `dizez log follow FILE`: prints each whole entry as it is appended, across
// rotation by rename (the name now leads to a new file) and by copy and
// truncate (the file got shorter, or the bytes just before where the reading
// stopped are no longer the ones read there: it was cut and written again
// past that point between two looks). An entry at the end is printed once the
// writer has closed the log (its lock is free), or once the next entry
// began; a partial one never is. A name that leads to no regular file (a
// device such as /dev/zero, a pipe, a directory) is not followed: it has no
// end to wait at, and is warned about once until a regular file is there.
// TERM and INT stop it between two reads, within milliseconds. With a state
// file, each run goes on where the last one stopped (follow_state.h).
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

#include "follow_output.h"
#include "followed_file.h"
#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Looked at this often even when no change is signalled.
constexpr int kPollMilliseconds = 50;
constexpr size_t kReadSize = 1 << 16;
constexpr int kEventReads = 4;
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
  Follower(const LogFollowOptions& options, const LogFilter& filter, FollowOutput& output)
      : options_(options),
        filter_(filter),
        output_(output),
        parser_(
            [this](const logs::Entry& entry) {
              if (done()) return;
              Settled(entry.offset + entry.size);
              if (mark_.logId.empty()) NameGeneration();
              pending_ = true;
              if (!filter_.Matches(entry)) {
                output_.Pass(mark_);
                return;
              }
              output_.Put(reading_, entry, mark_);
              ++printed_;
            },
            [this](const logs::Problem& problem) {
              ReportProblem(reading_, problem);
              if (done()) return;
              Settled(problem.offset + problem.size);
              output_.Pass(mark_);
              pending_ = true;
            }) {}

  ~Follower() {
    if (fd_ >= 0) ::close(fd_);
    if (notify_ >= 0) ::close(notify_);
  }

  // plan: where the last run stopped (--state), or nullopt to begin at the
  // log's end (its start with fromStart).
  int Run(std::optional<ResumePlan> plan) {
    notify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify_ >= 0) {
      ::inotify_add_watch(notify_, DirectoryOf(options_.file).c_str(),
                          IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                              IN_DELETE | IN_ATTRIB);
    }
    bool opened = false;
    if (plan) {
      for (const std::string& note : plan->notes) {
        std::fprintf(stderr, "dizez: %s: %s\n", options_.file.c_str(), note.c_str());
      }
      for (ResumeFile& file : plan->before) FinishRotated(file);
      opened = plan->logContinues ? OpenAt(plan->logFrom) : Open(true);
    } else {
      opened = Open(options_.fromStart);
    }
    if (!opened && !refused_) {
      std::fprintf(stderr, "dizez: cannot read %s: %s; waiting for it\n", options_.file.c_str(),
                   std::strerror(errno));
    }
    while (!g_stopped && !done() && !output_.Broken()) {
      Step();
      FlushBatch();
      // A signal that came during the step ends it now, not after a wait.
      if (done() || g_stopped) break;
      Wait();
    }
    output_.Flush();
    output_.Close(g_stopped != 0);
    return output_.Broken() ? kExitFailure : kExitOk;
  }

 private:
  bool done() const { return options_.count > 0 && printed_ >= options_.count; }

  void FlushBatch() {
    if (!pending_) return;
    output_.Flush();
    pending_ = false;
  }

  // Opens the log into fd_ when it is a regular file (without waiting for
  // a pipe's writer); anything else is refused, said once until a regular
  // file is there again.
  bool OpenRegular(struct stat& st) {
    fd_ = OpenFollowed(options_.file.c_str());
    if (fd_ < 0) return false;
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
    identity_ = IdentityOf(fd_).value_or(FileIdentity{});
    return true;
  }

  // Opens the log; at its end unless fromStart (then whole).
  bool Open(bool fromStart) {
    struct stat st {};
    if (!OpenRegular(st)) return false;
    const off_t end = fromStart ? 0 : ::lseek(fd_, 0, SEEK_END);
    FollowMark from;
    from.device = identity_.device;
    from.inode = identity_.inode;
    from.offset = static_cast<uint64_t>(end < 0 ? 0 : end);
    if (hashing_) from.hash = HashOfPrefix(fd_, from.offset).value_or(PrefixHash::kEmpty);
    Begin(options_.file, from);
    ::lseek(fd_, static_cast<off_t>(from.offset), SEEK_SET);
    return true;
  }

  // Opens the log to go on from a saved position.
  bool OpenAt(const FollowMark& from) {
    struct stat st {};
    if (!OpenRegular(st)) return false;
    Begin(options_.file, from);
    ::lseek(fd_, static_cast<off_t>(from.offset), SEEK_SET);
    return true;
  }

  // A file rotated away while the follower was stopped, read to its end.
  void FinishRotated(ResumeFile& file) {
    Begin(file.path, file.from);
    ::lseek(file.fd, static_cast<off_t>(file.from.offset), SEEK_SET);
    ReadAvailable(file.fd);
    // Stopped halfway, what is held is no entry: the next run reads on.
    if (!g_stopped) parser_.Finish();
    ::close(file.fd);
    file.fd = -1;
    FlushBatch();
  }

  // Reading starts at from in the file at path.
  void Begin(const std::string& path, const FollowMark& from) {
    reading_ = path;
    mark_ = from;
    hash_.Reset(from.hash);
    unhashed_.clear();
    unhashedHead_ = 0;
    parser_.Restart(from.offset, from.offset > 0 ? from.format : std::nullopt);
    tail_.clear();
  }

  // The bytes up to end are settled: the position and its hash move there.
  void Settled(uint64_t end) {
    if (end <= mark_.offset) return;
    mark_.format = parser_.format();
    if (!hashing_) {
      mark_.offset = end;
      return;
    }
    const size_t count = static_cast<size_t>(end - mark_.offset);
    hash_.Add(std::string_view(unhashed_).substr(unhashedHead_, count));
    unhashedHead_ += count;
    if (unhashedHead_ > kReadSize) {
      unhashed_.erase(0, unhashedHead_);
      unhashedHead_ = 0;
    }
    mark_.offset = end;
    mark_.hash = hash_.value();
  }

  // The generation's name, from the file and its first entry.
  void NameGeneration() {
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx-%016llx",
                  static_cast<unsigned long long>(mark_.device),
                  static_cast<unsigned long long>(mark_.inode),
                  static_cast<unsigned long long>(mark_.hash));
    mark_.logId = name;
  }

  void ReadAvailable() { ReadAvailable(fd_); }
  void ReadAvailable(int fd) {
    std::vector<char> chunk(kReadSize);
    while (!g_stopped && !done()) {
      const long got = ReadFollowed(fd, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      const std::string_view read(chunk.data(), static_cast<size_t>(got));
      if (hashing_) unhashed_.append(read);
      parser_.Feed(read);
      if (read.size() >= kMarkSize) {
        tail_.assign(read.substr(read.size() - kMarkSize));
      } else {
        tail_.append(read);
        if (tail_.size() > kMarkSize) tail_.erase(0, tail_.size() - kMarkSize);
      }
    }
  }

  // Whether the file was cut since the last read: it is shorter than what
  // was read, or the last bytes read are not at their place any more.
  bool Cut(const struct stat& st) {
    const uint64_t fed = parser_.fed();
    if (static_cast<uint64_t>(st.st_size) < fed) return true;
    if (tail_.empty() || tail_.size() > fed) return false;
    char there[kMarkSize];
    const ssize_t got = ::pread(fd_, there, tail_.size(), static_cast<off_t>(fed - tail_.size()));
    return got == static_cast<ssize_t>(tail_.size()) &&
           std::memcmp(there, tail_.data(), tail_.size()) != 0;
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
      FollowMark start;
      start.device = identity_.device;
      start.inode = identity_.inode;
      Begin(options_.file, start);
    }
    ReadAvailable();
    const bool writerDone = WriterDone(fd_);
    if (parser_.held() > 0 && writerDone) parser_.SettleTail();
    const bool replaced = IdentityOfName(options_.file.c_str()) != identity_;
    if (replaced && writerDone) {
      // Renamed or removed: the old file is read to its end, then the new
      // one from its start.
      ReadAvailable();
      // Stopped halfway, what is held is no entry: the next run reads on.
      if (!g_stopped) parser_.Finish();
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
      // The events are only a cue to look again: read a few times at most,
      // so that another file of the directory written without a pause
      // cannot hold the follower here.
      char events[4096];
      for (int k = 0; k < kEventReads && !g_stopped && ::read(notify_, events, sizeof events) > 0;
           ++k) {
      }
    }
  }

  const LogFollowOptions& options_;
  const LogFilter& filter_;
  FollowOutput& output_;
  logs::LogParser parser_;
  int fd_ = -1;
  int notify_ = -1;
  FileIdentity identity_;  // of the file fd_ reads
  std::string reading_;  // the file the entries come from
  FollowMark mark_;      // where the settled bytes end
  PrefixHash hash_;      // of the bytes before mark_.offset
  std::string unhashed_;  // bytes read from mark_.offset (after unhashedHead_) on
  size_t unhashedHead_ = 0;
  std::string tail_;  // the last bytes read, ending where the reading stopped
  long printed_ = 0;
  bool pending_ = false;
  // Whether the position's hash is kept: for a state file, and for the
  // generation's name that shipped messages carry.
  const bool hashing_ = !options_.state.empty() || !options_.to.empty();
  bool refused_ = false;  // the name led to no regular file, and that was said
};

}  // namespace

bool FollowStopped() {
  return g_stopped != 0;
}

int FollowLog(const LogFollowOptions& options) {
  const LogFilter filter(options.filter);
  const LogOutputFormat format = ParseOutputFormat(options.format);
  const std::string log = AbsoluteLogPath(options.file);
  std::optional<ResumePlan> plan;
  if (!options.state.empty()) {
    if (const std::optional<SavedState> saved = LoadState(options.state)) {
      if (saved->log != log) {
        throw Failure(Shortened(options.state) + ": the state of " + Shortened(saved->log) +
                      ", not of " + Shortened(log));
      }
      plan = PlanResume(log, saved->mark);
    }
  }
  StateWriter state(options.state, log);
  if (!options.host.empty() && options.to.empty() && options.sqlite.empty()) {
    throw UsageError("--host requires --to or --sqlite");
  }
  std::unique_ptr<FollowOutput> output;
  if (!options.to.empty()) {
    if (!options.sqlite.empty()) throw UsageError("--to and --sqlite: choose one");
    output = MakeShipOutput(ShipOptions{options.to, log, options.host, options.queue},
                            std::move(state));
  } else if (options.sqlite.empty()) {
    output = MakeSinkOutput(MakeStreamSink(format, stdout), stdout, std::move(state));
  } else {
    output = MakeSqliteOutput(options.sqlite, options.host, std::move(state));
  }
  struct sigaction action {};
  action.sa_handler = Stop;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  Follower follower(options, filter, *output);
  return follower.Run(std::move(plan));
}

}  // namespace dizez::tool
