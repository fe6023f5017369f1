// The pieces of the collector tests: programs run in the background (a
// private rsyslogd with the shipped collector configuration, the followers,
// the writers), each ended by its own process id, and the collector's JSON
// file read back entry by entry.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace collector_test {

// A program in the background, its output to a file; optionally inside a
// network namespace (ip netns exec).
class Process {
 public:
  Process() = default;
  Process(const std::vector<std::string>& argv, const std::string& output);
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  bool Running();
  void Kill(int signal);  // and waits
  // Waits up to timeoutMs for it to end; its exit status, or -1.
  int Wait(int timeoutMs);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// A private rsyslogd: its own configuration (examples/rsyslog/collector.conf
// with its port and directory moved into the scratch directory), pid file
// and work directory, no system socket. The port stays across restarts.
class Collector {
 public:
  // netns: the namespace to run in, "" for none.
  Collector(const std::string& dir, const std::string& netns = "");
  ~Collector();
  // Starts it and waits until it accepts; false when it would not.
  bool Start();
  void Kill();  // SIGKILL
  int port() const { return port_; }
  pid_t pid() const { return process_.pid(); }
  std::string Log() const;  // what rsyslogd said

 private:
  std::vector<std::string> Command(const std::vector<std::string>& argv) const;
  std::string dir_;
  std::string netns_;
  int port_ = 0;
  Process process_;
  int starts_ = 0;
};

// One entry as the collector wrote it.
struct Arrived {
  std::string host;
  std::string log;     // the log's generation
  std::string file;    // the followed log's path
  long long offset = -1;
  int writer = 0;      // from its application text, "entry W K ..."
  int k = 0;
};
// The entries in the collector's JSON files of dir (every HOST.jsonl), in
// the order written.
std::vector<Arrived> ReadArrived(const std::string& dir);

// The writers' entries in the collector's comma files of dir (every
// HOST.csv), as (writer, k), in the order written; problems counted.
struct CommaArrived {
  std::vector<std::pair<int, int>> entries;
  size_t problems = 0;
};
CommaArrived ReadCommaArrived(const std::string& dir);

// The process ids of pid's children (/proc), such as the program rsyslogd
// runs for its omprog action.
std::vector<pid_t> ChildrenOf(pid_t pid);

// A free TCP port on the loopback address (bound once and let go).
int FreePort();

// The command in the network namespace, or as it stands for "".
std::vector<std::string> InNamespace(const std::string& netns, std::vector<std::string> argv);

}  // namespace collector_test
