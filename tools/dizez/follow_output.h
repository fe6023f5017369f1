// Where `dizez log follow` hands its entries on, and when they count as
// handed on: printed and flushed (standard output, SQLite), or acknowledged
// by a collector (--to). Only then does the state file (--state) move past
// them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "follow_state.h"
#include "log_tools.h"

namespace dizez::tool {

// Saves the follower's state when given (--state); warns once when it
// cannot, and once again when it can again.
class StateWriter {
 public:
  StateWriter(std::string statePath, std::string log);
  void Save(const FollowMark& mark);
  bool enabled() const { return !statePath_.empty(); }

 private:
  std::string statePath_;
  std::string log_;
  bool failing_ = false;
};

class FollowOutput {
 public:
  virtual ~FollowOutput() = default;
  // An entry, settled, which ends at after.offset. May wait for space (a
  // shipper's queue that is full): reading pauses, nothing is dropped.
  virtual void Put(const std::string& file, const logs::Entry& entry, const FollowMark& after) = 0;
  // Bytes settled but not handed on (an entry filtered out, a torn entry,
  // stray bytes): the position moves past them with the entries around.
  virtual void Pass(const FollowMark& after) = 0;
  // After a batch: makes what was put visible, and saves the state of an
  // output that hands on at once.
  virtual void Flush() = 0;
  // At the end. Unless interrupted, waits until what was put is handed on.
  virtual void Close(bool interrupted) { (void)interrupted; }
  // Whether handing on has failed for good (standard output closed).
  virtual bool Broken() const { return false; }
};

// Whether the follower was told to stop (SIGINT, SIGTERM).
bool FollowStopped();

// Through a sink (standard output): an entry is handed on once the
// sink's Flush returned with the stream in order.
std::unique_ptr<FollowOutput> MakeSinkOutput(std::unique_ptr<LogSink> sink, FILE* stream,
                                             StateWriter state);

// Into the SQLite database at path (--sqlite), each entry once, with host
// in its host column ("" for this machine's name). Throws Failure.
std::unique_ptr<FollowOutput> MakeSqliteOutput(const std::string& path, const std::string& host,
                                               StateWriter state);

// To a collector: target is relp://HOST:PORT, tcp://HOST:PORT or syslog.
struct ShipOptions {
  std::string target;
  std::string log;   // the followed log's absolute path, named in each message
  std::string host;  // HOSTNAME of the messages; "" for this machine's name
  long queue = 1000;  // entries held at most, sent or not yet acknowledged
};
// Throws UsageError for a target it does not know or was not built with.
std::unique_ptr<FollowOutput> MakeShipOutput(const ShipOptions& options, StateWriter state);

}  // namespace dizez::tool
