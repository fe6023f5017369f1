// The follower's state file and the search, at a start, for the place where
// the last run stopped (see follow_state.h for the rule).
#include "follow_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "followed_file.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr char kStateHeader[] = "dizez-follow-state 1";
constexpr size_t kHashReadSize = 1 << 20;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

// Gives "." for "app.log", "/" for "/app.log" and "/var/log" for "/var/log/app.log".
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* FormatWord(const std::optional<logs::LogFormat>& format) {
  return format ? logs::FormatName(*format).data() : "unknown";
}

// The numbered siblings of the log (`log.1`, `log.2` ...) that exist, by
// their number.
std::vector<std::pair<long, std::string>> NumberedSiblings(const std::string& log) {
  std::vector<std::pair<long, std::string>> found;
  const std::string dir = DirectoryOf(log);
  const std::string prefix = BaseOf(log) + ".";
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return found;
  while (const dirent* item = ::readdir(listing)) {
    const std::string name = item->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    // Takes "log.12" but not "log.1.gz"; at most nine digits keep the number within a long.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    found.emplace_back(std::atol(digits.c_str()), dir + "/" + name);
  }
  ::closedir(listing);
  // readdir gives names in no useful order. Sorting by number puts log.2 before log.10, and
  // PlanResume relies on that for newest first.
  std::sort(found.begin(), found.end());
  return found;
}

// A file of the directory with this device and inode, other than the log.
std::string FindByInode(const std::string& log, uint64_t device, uint64_t inode) {
  const std::string dir = DirectoryOf(log);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return "";
  std::string found;
  while (const dirent* item = ::readdir(listing)) {
    const std::string path = dir + "/" + item->d_name;
    struct stat st {};
    // Skips hidden names with "." and "..", and the log itself, which PlanResume has compared by
    // then.
    if (item->d_name[0] == '.' || path == log || ::stat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode) &&
        IdentityOfName(path.c_str()) == FileIdentity{device, inode}) {
      found = path;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

// Opens path when its first mark.offset bytes hash to mark.hash; -1 if not.
int OpenIfHolds(const std::string& path, const FollowMark& mark) {
  const int fd = OpenFollowed(path.c_str());
  if (fd < 0) return -1;
  // Equal hashes mean the file still begins with the bytes already read, whatever its name or
  // inode is now.
  const std::optional<uint64_t> hash = HashOfPrefix(fd, mark.offset);
  if (hash && *hash == mark.hash) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

void PrefixHash::Add(std::string_view bytes) {
  // Feeding "ab" and then "c" gives the same value as "abc", so the pieces may be cut anywhere.
  uint64_t value = value_;
  for (const char c : bytes) {
    // Without the cast a byte above 127 could be negative and, widened, flip the upper bits too.
    // The xor must come before the multiplication, or saved hashes no longer match.
    value ^= static_cast<unsigned char>(c);
    value *= kFnvPrime;
  }
  value_ = value;
}

std::optional<uint64_t> HashOfPrefix(int fd, uint64_t size) {
  PrefixHash hash;
  std::vector<char> chunk(kHashReadSize);
  uint64_t at = 0;
  while (at < size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - at));
    // pread leaves the descriptor's own position alone, so a file opened by OpenIfHolds still
    // stands at 0 afterwards, not at the mark.
    const ssize_t got = ::pread(fd, chunk.data(), want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // An end before size means the file is shorter than what was read of it, as after a cut; that
    // is no match rather than the hash of a shorter prefix. A size of 0 never gets here and gives
    // kEmpty.
    if (got <= 0) return std::nullopt;
    hash.Add(std::string_view(chunk.data(), static_cast<size_t>(got)));
    at += static_cast<uint64_t>(got);
  }
  return hash.value();
}

std::string AbsoluteLogPath(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  // Only the directory is resolved: the log may not exist yet, and if its name is a link, that
  // name is kept.
  char* real = ::realpath(dir.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string absolute = real;
  std::free(real);
  return (absolute == "/" ? "" : absolute) + "/" + BaseOf(path);
}

std::optional<SavedState> LoadState(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    // A missing file is the normal first start; other errors throw, so that an unreadable state is
    // not taken for none.
    if (errno == ENOENT) return std::nullopt;
    throw Failure(Shortened(path) + ": cannot read the state: " + std::strerror(errno));
  }
  std::string line;
  if (!std::getline(in, line) || line != kStateHeader) {
    throw Failure(Shortened(path) + ": not a follower's state (it begins with \"" + kStateHeader +
                  "\")");
  }
  SavedState state;
  bool offset = false;
  bool hash = false;
  while (std::getline(in, line)) {
    // Split at the first space only, so a log path with spaces stays whole.
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "log") state.log = value;
    if (key == "id") state.mark.logId = value;
    if (key == "device") state.mark.device = std::strtoull(value.c_str(), nullptr, 10);
    if (key == "inode") state.mark.inode = std::strtoull(value.c_str(), nullptr, 10);
    if (key == "offset") offset = true, state.mark.offset = std::strtoull(value.c_str(), nullptr, 10);
    if (key == "hash") hash = true, state.mark.hash = std::strtoull(value.c_str(), nullptr, 16);
    if (key == "format") {
      if (const auto named = logs::FormatNamed(value)) state.mark.format = named;
    }
  }
  // Flags tell whether offset and hash were given, since an offset of 0 is a valid position.
  // Device and inode may be absent: they stay 0, and the search can still go by hash.
  if (state.log.empty() || !offset || !hash) {
    throw Failure(Shortened(path) + ": the state is incomplete (log, offset and hash are needed)");
  }
  return state;
}

bool SaveState(const std::string& path, const SavedState& state) {
  // Only fields of bounded length go through this buffer; the id and the path, which can be long,
  // are appended to the string below.
  char text[512];
  const int size = std::snprintf(
      text, sizeof text, "%s\ndevice %" PRIu64 "\ninode %" PRIu64 "\noffset %" PRIu64
      "\nhash %016" PRIx64 "\nformat %s\n",
      kStateHeader, state.mark.device, state.mark.inode, state.mark.offset, state.mark.hash,
      FormatWord(state.mark.format));
  const std::string body = std::string(text, static_cast<size_t>(size)) + "id " +
                           state.mark.logId + "\nlog " + state.log + "\n";
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < body.size()) {
    const ssize_t put = ::write(fd, body.data() + done, body.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // close may change errno, which the caller prints as the reason.
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) return false;
  // The rename comes after the sync, so the state's name never leads to bytes not yet written out;
  // until then the previous state stays in place.
  if (::rename(temporary.c_str(), path.c_str()) != 0) return false;
  // Syncing the directory makes the rename itself last through a crash. The new state is already
  // in place, so a failure here does not fail the save.
  const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

ResumePlan PlanResume(const std::string& log, const FollowMark& mark) {
  ResumePlan plan;
  const bool sameFile = IdentityOfName(log.c_str()) == FileIdentity{mark.device, mark.inode};
  if (sameFile) {
    // The same inode is not enough: a log cut and written anew keeps it, but its first bytes no
    // longer hash to mark.hash. The search then goes on among the numbered copies.
    const int fd = OpenIfHolds(log, mark);
    if (fd >= 0) {
      ::close(fd);
      plan.logContinues = true;
      plan.logFrom = mark;
      return plan;
    }
  }
  // Renamed (its inode elsewhere in the directory), or copied and cut.
  std::string found;
  int fd = -1;
  // When the log still has the saved inode, looking for that inode under another name would find
  // at most a second link to the same file.
  if (!sameFile) {
    found = FindByInode(log, mark.device, mark.inode);
    if (!found.empty()) fd = OpenIfHolds(found, mark);
  }
  const auto siblings = NumberedSiblings(log);
  for (const auto& [number, path] : siblings) {
    if (fd >= 0) break;
    if ((fd = OpenIfHolds(path, mark)) >= 0) found = path;
  }
  if (fd < 0) {
    // With an offset of 0 nothing had been read, so there is no loss to report.
    if (mark.offset > 0) {
      plan.notes.push_back(
          "the file it was reading is gone, or was changed before where it stopped; "
          "reading the log from its start");
    }
    return plan;
  }
  // The descriptor that passed the hash check is handed on still open, so a rotation from now on
  // cannot put another file in its place. The caller closes it.
  plan.before.push_back({found, fd, mark});
  plan.notes.push_back("finishing " + found + " from offset " + std::to_string(mark.offset) +
                       " first");
  // The numbered siblings rotated after the one found, newest last.
  long foundNumber = 0;
  for (const auto& [number, path] : siblings) {
    if (path == found) foundNumber = number;
  }
  // Goes from high numbers to low, oldest first: after log.3 come log.2 and then log.1, so entries
  // keep their order.
  for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
    if (foundNumber == 0 || it->first >= foundNumber) continue;
    const int next = OpenFollowed(it->second.c_str());
    if (next < 0) continue;
    // Taken from the descriptor, not the name, which may lead to another file by now.
    const FileIdentity identity = IdentityOf(next).value_or(FileIdentity{});
    // The default offset of 0 and the hash of no bytes make this file be read whole.
    FollowMark start;
    start.device = identity.device;
    start.inode = identity.inode;
    plan.before.push_back({it->second, next, start});
    plan.notes.push_back("then " + it->second + " whole");
  }
  return plan;
}

}  // namespace dizez::tool
