// `dizez log collect DIR`: the end of rsyslog's collector (omprog with
// confirmMessages, examples/rsyslog/collector.conf). Each line on standard
// input is one message, {"hostname":"...","raw":"..."}, the raw message as
// received; each is written once into DIR (collect_store.h) and then
// confirmed with a line "OK" on standard output, so that rsyslog, and so
// the sender's RELP session, counts it as taken only then. A message that
// cannot be written is answered with the reason instead, and rsyslog gives
// it again later. "OK" is also the first line, once the store is ready.
// Standard input's end (rsyslog stopped), TERM and INT end it after the
// message at hand; HUP reopens the files (after they were rotated).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "collect_host.h"
#include "json_fields.h"
#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Idle this long, the marks of what was written are saved.
constexpr int kIdleMilliseconds = 1000;
constexpr size_t kReadSize = 1 << 16;

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_reopen = 0;

void Stop(int) {
  g_stop = 1;
}

void Reopen(int) {
  g_reopen = 1;
}

// Standard output, a line at a time and unbuffered: rsyslog waits for it.
bool Answer(const std::string& line) {
  return WriteAll(STDOUT_FILENO, line + "\n");
}

// Copies dropped since the last said: said once the next entry is written,
// or when idle.
long g_dropped = 0;

void SayDropped() {
  if (g_dropped == 0) return;
  std::fprintf(stderr, "dizez: log collect: dropped %ld copies of entries written before\n",
               g_dropped);
  g_dropped = 0;
}

// The answer to one input line.
std::string Take(CollectStore& store, const std::string& line) {
  std::string hostname;
  std::string raw = line;
  if (const std::optional<JsonFields> fields = ParseJsonFields(line)) {
    if (const std::string* given = FindField(*fields, "raw")) raw = *given;
    if (const std::string* given = FindField(*fields, "hostname")) hostname = *given;
  }
  std::string why;
  const CollectStore::Outcome outcome = store.Put(hostname, raw, why);
  if (outcome == CollectStore::Outcome::Copy) {
    ++g_dropped;
  } else {
    SayDropped();
  }
  if (outcome != CollectStore::Outcome::Failed) return "OK";
  std::fprintf(stderr, "dizez: log collect: %s; the message is to come again\n", why.c_str());
  return "cannot write: " + why;
}

}  // namespace

int CollectLogs(const LogCollectOptions& options) {
  struct sigaction action {};
  action.sa_handler = Stop;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = Reopen;
  ::sigaction(SIGHUP, &action, nullptr);
  action.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &action, nullptr);
  CollectStore store(options.dir, options.sync);
  if (!Answer("OK")) return kExitFailure;
  std::string buffer;
  size_t used = 0;  // of buffer, answered
  std::string chunk(kReadSize, '\0');
  while (!g_stop) {
    const size_t newline = buffer.find('\n', used);
    if (newline != std::string::npos) {
      if (g_reopen) {
        g_reopen = 0;
        store.Reopen();
      }
      const std::string answer = Take(store, buffer.substr(used, newline - used));
      used = newline + 1;
      if (!Answer(answer)) return kExitFailure;  // rsyslog is gone
      continue;
    }
    buffer.erase(0, used);
    used = 0;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, kIdleMilliseconds);
    if (ready == 0) {
      SayDropped();
      store.Checkpoint();
    }
    if (ready <= 0) continue;
    const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // a last line without its newline is not a message
    buffer.append(chunk.data(), static_cast<size_t>(got));
  }
  SayDropped();
  return kExitOk;
}

}  // namespace dizez::tool
