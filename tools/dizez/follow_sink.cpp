// The follower's output through a sink (standard output or SQLite), and the
// state writer every output shares: the state moves past an entry once the
// sink's flush has returned and the stream reports no error.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "follow_output.h"

namespace dizez::tool {

StateWriter::StateWriter(std::string statePath, std::string log)
    : statePath_(std::move(statePath)), log_(std::move(log)) {}

void StateWriter::Save(const FollowMark& mark) {
  if (statePath_.empty()) return;
  if (SaveState(statePath_, SavedState{log_, mark})) {
    if (failing_) std::fprintf(stderr, "dizez: %s: the state is saved again\n", statePath_.c_str());
    failing_ = false;
    return;
  }
  // failing_ turns a run of failed saves into one message: three failures and then a success print
  // one complaint and one notice that saving works again. errno is still the one SaveState left,
  // so no call may come in between.
  if (!failing_) {
    std::fprintf(stderr, "dizez: %s: cannot save the state: %s\n", statePath_.c_str(),
                 std::strerror(errno));
  }
  failing_ = true;
}

namespace {

class SinkOutput : public FollowOutput {
 public:
  SinkOutput(std::unique_ptr<LogSink> sink, FILE* stream, StateWriter state)
      : sink_(std::move(sink)), stream_(stream), state_(std::move(state)) {}

  // The mark moves only after the sink has taken the entry, so a throw from the sink leaves last_
  // before it.
  void Put(const std::string& file, const logs::Entry& entry, const FollowMark& after) override {
    sink_->Put(file, entry);
    Moved(after);
  }
  void Pass(const FollowMark& after) override { Moved(after); }
  void Flush() override {
    sink_->Flush();
    // The stream is checked after the sink's flush, since buffered output may fail only then.
    // Returning early leaves the state file at the last good flush, so a restart reads the
    // unconfirmed entries again.
    if (stream_ != nullptr && std::ferror(stream_)) {
      if (!broken_) std::fprintf(stderr, "dizez: cannot write the entries: %s\n", std::strerror(errno));
      broken_ = true;
      return;
    }
    if (moved_) state_.Save(last_);
    // Cleared even when the save failed; the next mark to arrive brings another try.
    moved_ = false;
  }
  bool Broken() const override { return broken_; }

 private:
  void Moved(const FollowMark& after) {
    last_ = after;
    moved_ = true;
  }
  std::unique_ptr<LogSink> sink_;
  FILE* stream_;
  StateWriter state_;
  FollowMark last_;
  bool moved_ = false;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<FollowOutput> MakeSinkOutput(std::unique_ptr<LogSink> sink, FILE* stream,
                                             StateWriter state) {
  return std::make_unique<SinkOutput>(std::move(sink), stream, std::move(state));
}

}  // namespace dizez::tool
