// The follower's output to a collector (--to): a bounded queue of messages
// that the reading thread fills and a shipper thread sends, in order. An
// entry leaves the queue, and the state moves past it, only once the
// collector has acknowledged it; when the connection breaks, what was not
// acknowledged is sent again after the next connect, which is tried after
// 0.1 s, then twice as long each time up to 10 s. While the collector is
// away it says so once on standard error, and once when it is back. A full
// queue makes the reader wait: nothing is dropped.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "follow_output.h"
#include "rfc5424.h"
#include "ship_transport.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr int kFirstRetryMilliseconds = 100;
constexpr int kLastRetryMilliseconds = 10000;
constexpr int kPollMilliseconds = 20;
constexpr int kIdleMilliseconds = 100;

struct Item {
  std::string message;  // empty for bytes passed over (then only the mark counts)
  FollowMark after;
};

class ShipOutput : public FollowOutput {
 public:
  ShipOutput(const ShipOptions& options, std::unique_ptr<ShipTransport> transport,
             StateWriter state)
      : options_(options), transport_(std::move(transport)), state_(std::move(state)) {
    context_.host = options.host.empty() ? ThisHostName() : options.host;
    context_.file = options.log;
    // The shipper takes no signal: they stop the reader, which stops it.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this] { Ship(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  ~ShipOutput() override { Close(true); }

  void Put(const std::string& file, const logs::Entry& entry, const FollowMark& after) override {
    (void)file;
    context_.logId = after.logId;
    Add(Item{FormatRfc5424(entry, context_), after});
  }
  void Pass(const FollowMark& after) override { Add(Item{"", after}); }
  void Flush() override {}

  void Close(bool interrupted) override {
    {
      std::unique_lock lock(mutex_);
      if (!thread_.joinable()) return;
      // Unless interrupted, what is queued is shipped first.
      while (!interrupted && !queue_.empty() && !FollowStopped()) {
        changed_.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds));
      }
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  // Waits for space; an item not taken (stopped meanwhile) closes the
  // queue, so that no later mark moves the state past it.
  void Add(Item item) {
    std::unique_lock lock(mutex_);
    while (!closed_ && queue_.size() >= static_cast<size_t>(options_.queue)) {
      if (FollowStopped()) closed_ = true;
      changed_.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds));
    }
    if (closed_) return;
    queue_.push_back(std::move(item));
    changed_.notify_all();
  }

  void Ship() {
    int retry = kFirstRetryMilliseconds;
    bool connected = false;
    bool away = false;
    size_t sent = 0;  // items at the queue's front given to this connection
    std::string why;
    while (true) {
      std::unique_lock lock(mutex_);
      if (stop_) break;
      if (!connected) {
        lock.unlock();
        connected = transport_->Connect(why);
        lock.lock();
        sent = 0;
        if (!connected) {
          if (!away) Say("the collector is away (" + why + "); holding the entries");
          away = true;
          changed_.wait_for(lock, std::chrono::milliseconds(retry), [this] { return stop_; });
          retry = std::min(retry * 2, kLastRetryMilliseconds);
          continue;
        }
        if (away) Say("the collector is back");
        away = false;
        retry = kFirstRetryMilliseconds;
      }
      // Sends what the window lets through, the queue's order kept.
      std::vector<const std::string*> batch;
      size_t outstanding = 0;
      for (size_t k = 0; k < sent; ++k) outstanding += !queue_[k].message.empty();
      while (sent < queue_.size() && outstanding < transport_->Window()) {
        if (!queue_[sent].message.empty()) {
          batch.push_back(&queue_[sent].message);
          ++outstanding;
        }
        ++sent;
      }
      if (outstanding == 0 && sent == queue_.size()) {
        // Nothing to send or to hear of: wait for the reader's next entry.
        if (sent > 0 && Acknowledged(0, sent)) changed_.notify_all();
        changed_.wait_for(lock, std::chrono::milliseconds(kIdleMilliseconds),
                          [this, sent] { return stop_ || queue_.size() > sent; });
        continue;
      }
      lock.unlock();
      // Items are removed from the front only by this thread, and a deque
      // keeps its elements in place when others are added at its back.
      bool ok = true;
      for (const std::string* message : batch) {
        if (!(ok = transport_->Send(*message, why))) break;
      }
      const long acknowledged = ok ? transport_->Poll(kPollMilliseconds, why) : -1;
      lock.lock();
      if (acknowledged < 0) {
        connected = false;
        if (!away) Say("the collector is away (" + why + "); holding the entries");
        away = true;
        continue;
      }
      if (Acknowledged(static_cast<size_t>(acknowledged), sent)) changed_.notify_all();
    }
    transport_->Disconnect();
  }

  // Takes count acknowledged messages off the queue's front, with the
  // passed-over marks among and after them; saves the last mark. Called
  // with the lock held.
  bool Acknowledged(size_t count, size_t& sent) {
    const FollowMark* last = nullptr;
    FollowMark mark;
    size_t removed = 0;
    while (removed < sent && (count > 0 || queue_.front().message.empty())) {
      if (!queue_.front().message.empty()) --count;
      mark = std::move(queue_.front().after);
      last = &mark;
      queue_.pop_front();
      ++removed;
    }
    sent -= removed;
    if (last == nullptr) return false;
    state_.Save(*last);
    return true;
  }

  void Say(const std::string& what) {
    std::fprintf(stderr, "dizez: %s: %s\n", options_.target.c_str(), what.c_str());
  }

  ShipOptions options_;
  std::unique_ptr<ShipTransport> transport_;
  StateWriter state_;
  ShipContext context_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  bool stop_ = false;
  bool closed_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<FollowOutput> MakeShipOutput(const ShipOptions& options, StateWriter state) {
  const std::string host = options.host.empty() ? ThisHostName() : options.host;
  const std::string bad = CheckHostName(host);
  if (!bad.empty()) throw UsageError("--host: " + Shortened(host) + " cannot name a host: " + bad);
  std::string why;
  std::unique_ptr<ShipTransport> transport = MakeShipTransport(options.target, why);
  if (!transport) throw UsageError(why);
  return std::make_unique<ShipOutput>(options, std::move(transport), std::move(state));
}

}  // namespace dizez::tool
