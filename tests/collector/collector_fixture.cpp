// Background programs, the private rsyslogd and the collector's files read
// back (see collector_fixture.h).
#include "collector_fixture.h"

#include "dizez/logreader.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace collector_test {
namespace {

// Start launches the daemon at most this many times, each time waiting about kReadyMilliseconds
// for it to listen, so one that runs but never listens costs roughly 5 x 10 s.
constexpr int kStartTries = 5;
constexpr int kReadyMilliseconds = 10000;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that itself contains from is not
  // replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The value of "name":"value" in a JSON line of the collector's.
std::string Field(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  const size_t at = line.find(key);
  if (at == std::string::npos) return "";
  std::string value;
  // The value ends at the first unescaped quote. A backslash is dropped and the character after it
  // kept as it is: \" gives a quote, but \n gives the letter n.
  for (size_t k = at + key.size(); k < line.size() && line[k] != '"'; ++k) {
    if (line[k] == '\\' && k + 1 < line.size()) ++k;
    value += line[k];
  }
  return value;
}

// The paths of the files in dir whose names end in end.
std::vector<std::string> FilesEndingIn(const std::string& dir, const std::string& end) {
  std::vector<std::string> files;
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return files;
  while (const dirent* item = ::readdir(listing)) {
    const std::string name = item->d_name;
    // The comparison is strict, so a file named just ".csv" is left out, while an empty end
    // matches every entry, "." and ".." included.
    if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) {
      files.push_back(dir + "/" + name);
    }
  }
  ::closedir(listing);
  return files;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::string& output) {
  std::vector<char*> pointers;
  // execvp wants writable, null-terminated pointers; they point into this copy, which must stay
  // unchanged until the child has used them.
  std::vector<std::string> args = argv;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Appending keeps the output of earlier runs. A child that cannot be set up or executed leaves
    // through _exit with 127, without running the parent's exit handlers or flushing its copied
    // buffers.
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
      ::_exit(127);
    }
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
}

Process::~Process() {
  if (pid_ > 0) Kill(SIGKILL);
}

// The child has one owner: with pid_ at -1 the moved-from object's destructor kills nothing.
Process::Process(Process&& other) noexcept : pid_(other.pid_), status_(other.status_) {
  other.pid_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) Kill(SIGKILL);
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

bool Process::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // A child that has ended is reaped here, so its pid must not be used again. Death by signal is
  // kept as 128 plus its number: SIGKILL (9) gives 137.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
  }
  return true;
}

void Process::Kill(int signal) {
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  // Blocks until the child is gone, so a signal the child ignores would hold the caller here.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
}

// Returns -1 on timeout and leaves the child running; a child already reaped answers at once with
// its kept status.
int Process::Wait(int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Running()) {
    if (std::chrono::steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

// Binding to port 0 lets the kernel choose. The port is released again before it is returned, so
// another process can take it first.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

std::vector<std::string> InNamespace(const std::string& netns, std::vector<std::string> argv) {
  if (netns.empty()) return argv;
  argv.insert(argv.begin(), {"ip", "netns", "exec", netns});
  return argv;
}

Collector::Collector(const std::string& dir, const std::string& netns)
    : dir_(dir), netns_(netns) {}

Collector::~Collector() {
  Kill();
}

std::vector<std::string> Collector::Command(const std::vector<std::string>& argv) const {
  return InNamespace(netns_, argv);
}

bool Collector::Start() {
  for (int attempt = 0; attempt < kStartTries; ++attempt) {
    // Until a start has succeeded, each retry takes a new port, since the old one may be in use.
    // After that the port stays, so a restarted collector is found where it was.
    if (port_ == 0 || (starts_ == 0 && attempt > 0)) port_ = FreePort();
    const std::string conf = dizez_test::ReadFile(COLLECTOR_CONF);
    std::string ours = Replace(conf, "port=\"2514\"", "address=\"127.0.0.1\" port=\"" +
                                                          std::to_string(port_) + "\"");
    ours = Replace(ours, "/var/log/dizez", dir_ + "/out");
    ours = Replace(ours, "/usr/bin/dizez", DIZEZ_TOOL);
    ours = "global(workDirectory=\"" + dir_ + "\")\n" + ours;
    dizez_test::WriteFile(dir_ + "/rsyslog.conf", ours);
    ::mkdir((dir_ + "/out").c_str(), 0700);
    // With -n the daemon stays in the foreground, so process_ is the daemon itself and Running and
    // Kill act on it.
    process_ = Process(Command({RSYSLOGD, "-n", "-f", dir_ + "/rsyslog.conf", "-i",
                                dir_ + "/rsyslog.pid"}),
                       dir_ + "/rsyslog.log");
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyMilliseconds);
    while (process_.Running() && std::chrono::steady_clock::now() < until) {
      // Ready once it listens (ss inside the namespace sees its sockets).
      const std::string probe = dir_ + "/probe";
      // -H drops the heading, so no listener means empty output. Process appends to its output
      // file, hence the probe file is removed after each look.
      Process ss(Command({"ss", "-Htln", "sport = :" + std::to_string(port_)}), probe);
      ss.Wait(5000);
      std::ifstream in(probe);
      // The extra parentheses keep this from being parsed as a function declaration.
      std::string listening((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ::unlink(probe.c_str());
      if (listening.find("LISTEN") != std::string::npos) {
        ++starts_;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    process_.Kill(SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

void Collector::Kill() {
  // SIGKILL gives the daemon no chance to remove its pid file, which the next start could take for
  // a running instance.
  process_.Kill(SIGKILL);
  ::unlink((dir_ + "/rsyslog.pid").c_str());
}

std::string Collector::Log() const {
  std::ifstream in(dir_ + "/rsyslog.log");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<Arrived> ReadArrived(const std::string& dir) {
  std::vector<Arrived> arrived;
  for (const std::string& file : FilesEndingIn(dir + "/out", ".jsonl")) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      Arrived a;
      a.host = Field(line, "host");
      a.log = Field(line, "log");
      a.file = Field(line, "file");
      const std::string offset = Field(line, "offset");
      // -1 marks a missing offset, as 0 is a real one.
      a.offset = offset.empty() ? -1 : std::atoll(offset.c_str());
      std::sscanf(Field(line, "logtext").c_str(), "entry %d %d", &a.writer, &a.k);
      arrived.push_back(a);
    }
  }
  return arrived;
}


CommaArrived ReadCommaArrived(const std::string& dir) {
  CommaArrived arrived;
  for (const std::string& file : FilesEndingIn(dir + "/out", ".csv")) {
    std::string error;
    dizez::logs::ReadLogFile(
        file,
        [&arrived](const dizez::logs::Entry& entry) {
          int writer = 0, k = 0;
          // Both numbers must be read: "entry 3 17" gives writer 3 and k 17, while "entry 3"
          // counts as a problem.
          if (std::sscanf(entry.logText.c_str(), "entry %d %d", &writer, &k) == 2) {
            arrived.entries.emplace_back(writer, k);
          } else {
            ++arrived.problems;
          }
        },
        [&arrived](const dizez::logs::Problem&) { ++arrived.problems; }, &error);
  }
  return arrived;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  // The kernel lists children under the thread that created them, so every thread is read. The
  // empty end also lets "." and ".." through, which have no children file and add nothing.
  for (const std::string& task : FilesEndingIn("/proc/" + std::to_string(pid) + "/task", "")) {
    std::ifstream in(task + "/children");
    pid_t child = 0;
    while (in >> child) children.push_back(child);
  }
  return children;
}

}  // namespace collector_test
