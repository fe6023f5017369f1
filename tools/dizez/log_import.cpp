// `dizez log show --sqlite DB FILE...`: each log read into the database
// once. A log is known again by its file (device and inode) and by the bytes
// it had when last read; only what it gained since is added. A log replaced
// or cut under the same name is read as a new log, from its start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "collected_file.h"
#include "followed_file.h"
#include "log_database.h"
#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

#ifdef _WIN32
constexpr int kReadFlags = O_RDONLY | O_BINARY;
// The desktop's C library: a 64-bit position by a call of its own.
bool SeekTo(int fd, uint64_t at) {
  return _lseeki64(fd, static_cast<__int64>(at), SEEK_SET) >= 0;
}
#else
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
bool SeekTo(int fd, uint64_t at) {
  return ::lseek(fd, static_cast<off_t>(at), SEEK_SET) >= 0;
}
#endif
constexpr size_t kReadSize = size_t{1} << 20;
// The bytes of a log that its hash covers: its first and the last before
// the offset read to, enough to tell a log from another one written over it.
constexpr uint64_t kHashedBytes = 4096;
constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
// The format a collector's JSON Lines file has in the table "logs".
constexpr char kCollectedFormat[] = "jsonl";

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), kReadFlags)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }

  // n bytes (fewer at the end) from offset into out; false on an error.
  bool ReadAt(uint64_t offset, size_t n, std::vector<char>& out) const {
    out.resize(n);
    if (!SeekTo(fd_, offset)) return false;
    size_t got = 0;
    while (got < n) {
      const auto r = ::read(fd_, out.data() + got, static_cast<unsigned>(n - got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    out.resize(got);
    return true;
  }

 private:
  int fd_;
};

uint64_t Fnv(uint64_t hash, const std::vector<char>& bytes) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
  return hash;
}

// The hash of a log read to offset: FNV-1a over its first kHashedBytes and
// the kHashedBytes before offset (once where they meet). nullopt when the
// file cannot be read there or is shorter.
std::optional<uint64_t> CheckHash(const File& file, uint64_t offset) {
  std::vector<char> bytes;
  const uint64_t head = std::min(offset, kHashedBytes);
  if (!file.ReadAt(0, static_cast<size_t>(head), bytes) || bytes.size() != head) return {};
  uint64_t hash = Fnv(kFnvOffsetBasis, bytes);
  const uint64_t tailFrom = std::max(head, offset > kHashedBytes ? offset - kHashedBytes : 0);
  const uint64_t tail = offset - tailFrom;
  if (!file.ReadAt(tailFrom, static_cast<size_t>(tail), bytes) || bytes.size() != tail) return {};
  return Fnv(hash, bytes);
}

}  // namespace

std::optional<uint64_t> LogCheckHash(const std::string& path, uint64_t offset, uint64_t device,
                                     uint64_t inode) {
  const File in(path);
  if (in.fd() < 0 || IdentityOf(in.fd()) != FileIdentity{device, inode}) return std::nullopt;
  return CheckHash(in, offset);
}

namespace {

const char* FormatWord(std::optional<logs::LogFormat> format) {
  return format ? logs::FormatName(*format).data() : "";
}

class Importer {
 public:
  Importer(const LogShowOptions& options, const LogFilter& filter)
      : options_(options), filter_(filter), db_(options.sqlite) {}

  int Run() {
    int status = kExitOk;
    if (options_.replace) db_.Clear();
    for (const std::string& file : options_.files) {
      std::string error;
      if (!Import(file, error)) {
        std::fprintf(stderr, "dizez: cannot read %s: %s\n", Shortened(file).c_str(),
                     error.c_str());
        status = kExitFailure;
      }
      // --replace is one transaction: the old rows go only with the new in.
      if (!options_.replace) db_.Commit();
    }
    db_.Commit();
    return status;
  }

 private:
  // Adds what file holds past where it was read to; false with error set
  // when it cannot be opened or read (what was read before stays added).
  bool Import(const std::string& file, std::string& error) {
    const File in(file);
    struct stat st {};
    if (in.fd() < 0 || ::fstat(in.fd(), &st) != 0) {
      error = std::strerror(errno);
      return false;
    }
    const std::optional<std::string> host = options_.hosts.HostOf(file);
    // Where the log was read to is looked up inside the import's own
    // transaction: another import of the same log waits for this one.
    db_.Begin();
    std::optional<ImportedLog> log;
    uint64_t start = 0;
    if (S_ISREG(st.st_mode)) {
      const FileIdentity identity = IdentityOf(in.fd()).value_or(FileIdentity{});
      const uint64_t device = identity.device;
      const uint64_t inode = identity.inode;
      log = db_.FindLog(device, inode, file);
      const auto size = static_cast<uint64_t>(st.st_size);
      if (log && (log->offset > size || CheckHash(in, log->offset) != log->hash)) log.reset();
      if (log) {
        start = log->offset;
      } else {
        log = ImportedLog{0, file, host, device, inode, "", 0, 0};
      }
      log->file = file;
      log->host = host;
      db_.SaveLog(*log);
    }
    // A pipe or a device: read whole each time, as it cannot be known again.
    const std::optional<int64_t> logId =
        log ? std::optional<int64_t>(log->id) : std::nullopt;
    if (log && (log->format == kCollectedFormat || (start == 0 && IsCollectedFile(file)))) {
      return ImportCollected(in, file, host, *log, error);
    }
    uint64_t end = start;
    logs::LogParser parser(
        [&](const logs::Entry& e) {
          end = std::max(end, e.offset + e.size);
          if (filter_.Matches(e)) db_.Put(file, host, logId, e);
        },
        [&](const logs::Problem& p) {
          end = std::max(end, p.offset + p.size);
          ReportProblem(file, p);
        });
    if (start > 0) parser.Restart(start, logs::FormatNamed(log->format));
    const bool read = Feed(in, log ? std::optional<uint64_t>(start) : std::nullopt, parser, error);
    if (log) {
      // Only whole entries count as read: one still being written (or torn
      // and not yet fenced) is read with the bytes that come after it.
      parser.SettleTail();
      log->format = FormatWord(parser.format());
      log->offset = end;
      log->hash = CheckHash(in, end).value_or(0);
      db_.SaveLog(*log);
    } else if (read) {
      parser.Finish();
    }
    return read;
  }

  // A collector's JSON Lines file: each entry with the host its line names
  // and its key, which the database takes once.
  bool ImportCollected(const File& in, const std::string& file,
                       const std::optional<std::string>& host, ImportedLog& log,
                       std::string& error) {
    uint64_t end = log.offset;
    const bool read = ReadCollectedFile(
        file, log.offset,
        [&](const CollectedEntry& c) {
          if (!filter_.Matches(c.entry)) return;
          db_.Put(file, c.host.empty() ? host : std::optional<std::string>(c.host), log.id,
                  c.entry, EntryOrigin{c.log, c.origin});
        },
        [&](const logs::Problem& p) { ReportProblem(file, p); }, &error, &end);
    log.format = kCollectedFormat;
    log.offset = end;
    log.hash = CheckHash(in, end).value_or(0);
    db_.SaveLog(log);
    return read;
  }

  // Feeds parser the bytes from start on (from where the file is, for one
  // that cannot seek).
  static bool Feed(const File& in, std::optional<uint64_t> start, logs::LogParser& parser,
                   std::string& error) {
    if (start && !SeekTo(in.fd(), *start)) {
      error = std::strerror(errno);
      return false;
    }
    std::vector<char> chunk(kReadSize);
    while (true) {
      const auto got = ::read(in.fd(), chunk.data(), static_cast<unsigned>(chunk.size()));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = std::strerror(errno);
        return false;
      }
      if (got == 0) return true;
      parser.Feed(std::string_view(chunk.data(), static_cast<size_t>(got)));
    }
  }

  const LogShowOptions& options_;
  const LogFilter& filter_;
  LogDatabase db_;
};

}  // namespace

std::optional<std::string> LogHostOptions::HostOf(const std::string& file) const {
  if (!name.empty()) return name;
  if (fromFileName) {
    const std::string base = std::filesystem::path(file).filename().string();
    const std::string host = base.substr(0, base.find('.'));
    return host.empty() ? std::nullopt : std::optional<std::string>(host);
  }
  if (!fromDirectory) return std::nullopt;
  std::error_code failed;
  const std::filesystem::path path = std::filesystem::absolute(file, failed);
  const std::string directory = path.parent_path().filename().string();
  return directory.empty() ? std::nullopt : std::optional<std::string>(directory);
}

int ImportLogs(const LogShowOptions& options, const LogFilter& filter) {
  return Importer(options, filter).Run();
}

}  // namespace dizez::tool
