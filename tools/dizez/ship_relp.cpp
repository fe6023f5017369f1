// The RELP client of `log follow --to relp://HOST:PORT`: each message is a
// "syslog" command with its transaction number, and counts as delivered
// only when the collector's "rsp" for that number says 200. Frames are
//
//   TXNR SP COMMAND SP DATALEN [SP DATA] LF
//
// The session opens with "open" (the offers: relp_version, relp_software,
// commands=syslog) and ends with "close". Many messages are outstanding at
// once (the window); a collector that answers none of them for a while is
// taken as gone, and the messages are sent again on the next session, so
// that a message may reach the collector twice but is never lost.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>

#include "ship_transport.h"

namespace dizez::tool {
namespace {

constexpr int kConnectMilliseconds = 3000;
// A collector that acknowledges nothing for this long while messages are
// outstanding is taken as gone (a cut link shows no error for minutes).
constexpr int kAnswerMilliseconds = 5000;
constexpr size_t kWindow = 1024;
// What is sent at once: frames are gathered up to this many bytes.
constexpr size_t kGather = 1 << 16;
constexpr int kMaxTxnr = 999999999;
constexpr char kOffers[] = "relp_version=0\nrelp_software=dizez\ncommands=syslog";

using Clock = std::chrono::steady_clock;

class RelpTransport : public ShipTransport {
 public:
  RelpTransport(std::string host, std::string port)
      : host_(std::move(host)), port_(std::move(port)) {}
  ~RelpTransport() override { Disconnect(); }

  bool Connect(std::string& why) override {
    Disconnect();
    fd_ = ConnectTcp(host_, port_, kConnectMilliseconds, why);
    if (fd_ < 0) return false;
    txnr_ = 1;
    Queue("open", kOffers);
    openTxnr_ = 1;
    opened_ = false;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kConnectMilliseconds);
    while (!opened_) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
      if (left <= 0) why = "the collector did not answer the session's opening";
      if (left <= 0 || Pump(left, why) < 0) {
        Disconnect();
        return false;
      }
    }
    return true;
  }

  bool Send(const std::string& message, std::string& why) override {
    if (fd_ < 0) {
      why = "not connected";
      return false;
    }
    if (outstanding_.empty()) lastProgress_ = Clock::now();
    outstanding_.push_back({Queue("syslog", message), false});
    return out_.size() < kGather || Pump(0, why) >= 0;
  }

  long Poll(int timeoutMs, std::string& why) override {
    if (Pump(timeoutMs, why) < 0) return -1;
    long acknowledged = 0;
    while (!outstanding_.empty() && outstanding_.front().acknowledged) {
      outstanding_.pop_front();
      ++acknowledged;
    }
    if (acknowledged > 0) lastProgress_ = Clock::now();
    if (!outstanding_.empty() &&
        Clock::now() - lastProgress_ > std::chrono::milliseconds(kAnswerMilliseconds)) {
      why = "the collector acknowledged nothing for " + std::to_string(kAnswerMilliseconds / 1000) +
            " s";
      Disconnect();
      return -1;
    }
    return acknowledged;
  }

  void Disconnect() override {
    if (fd_ >= 0) {
      // A polite close when nothing is outstanding; the collector may be
      // gone already, so it is not waited for.
      if (outstanding_.empty() && out_.empty()) {
        const std::string close = std::to_string(txnr_) + " close 0\n";
        (void)::send(fd_, close.data(), close.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      ::close(fd_);
    }
    fd_ = -1;
    out_.clear();
    in_.clear();
    outstanding_.clear();
  }

  size_t Window() const override { return kWindow; }

 private:
  struct Outstanding {
    int txnr;
    bool acknowledged;
  };

  // Appends a frame to what is to be sent; returns its number.
  int Queue(const char* command, const std::string& data) {
    const int txnr = txnr_;
    txnr_ = txnr_ == kMaxTxnr ? 1 : txnr_ + 1;
    out_ += std::to_string(txnr);
    out_ += ' ';
    out_ += command;
    out_ += ' ';
    out_ += std::to_string(data.size());
    if (!data.empty()) {
      out_ += ' ';
      out_ += data;
    }
    out_ += '\n';
    return txnr;
  }

  // Sends what it can and reads the answers, waiting up to timeoutMs for
  // the socket; -1 with why set when the session broke.
  int Pump(int timeoutMs, std::string& why) {
    pollfd watch{fd_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
    const int ready = ::poll(&watch, 1, timeoutMs);
    if (ready < 0 && errno != EINTR) return Broke(why, std::string("poll: ") + std::strerror(errno));
    if (!out_.empty()) {
      const ssize_t put = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put < 0 && errno != EAGAIN && errno != EINTR) {
        return Broke(why, std::string("send: ") + std::strerror(errno));
      }
      if (put > 0) out_.erase(0, static_cast<size_t>(put));
    }
    if (ready > 0 && (watch.revents & (POLLIN | POLLHUP | POLLERR))) {
      char chunk[4096];
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got == 0) return Broke(why, "the collector closed the session");
      if (got < 0 && errno != EAGAIN && errno != EINTR) {
        return Broke(why, std::string("recv: ") + std::strerror(errno));
      }
      if (got > 0) in_.append(chunk, static_cast<size_t>(got));
    }
    return Answers(why);
  }

  // Takes the whole frames received.
  int Answers(std::string& why) {
    while (true) {
      const size_t first = in_.find(' ');
      const size_t second = first == std::string::npos ? first : in_.find(' ', first + 1);
      if (second == std::string::npos) return in_.size() > 64 ? Broke(why, "a frame it cannot read") : 0;
      size_t end = second + 1;
      while (end < in_.size() && in_[end] >= '0' && in_[end] <= '9') ++end;
      if (end == in_.size()) return 0;
      const long length = std::strtol(in_.c_str() + second + 1, nullptr, 10);
      const size_t dataAt = length > 0 ? end + 1 : end;
      if (in_.size() < dataAt + static_cast<size_t>(length) + 1) return 0;
      const int txnr = std::atoi(in_.c_str());
      const std::string command = in_.substr(first + 1, second - first - 1);
      const std::string data = in_.substr(dataAt, static_cast<size_t>(length));
      in_.erase(0, dataAt + static_cast<size_t>(length) + 1);
      if (command == "serverclose") return Broke(why, "the collector closed the session");
      if (command != "rsp") continue;
      if (data.compare(0, 3, "200") != 0) {
        return Broke(why, "the collector refused a message: " + data.substr(0, data.find('\n')));
      }
      if (txnr == openTxnr_ && !opened_) {
        opened_ = true;
        continue;
      }
      for (Outstanding& message : outstanding_) {
        if (message.txnr == txnr) message.acknowledged = true;
      }
    }
  }

  std::string host_;
  std::string port_;
  int fd_ = -1;
  int txnr_ = 1;
  int openTxnr_ = 1;
  bool opened_ = false;
  std::string out_;
  std::string in_;
  std::deque<Outstanding> outstanding_;
  Clock::time_point lastProgress_;
};

}  // namespace

std::unique_ptr<ShipTransport> MakeRelpTransport(const std::string& host, const std::string& port) {
  return std::make_unique<RelpTransport>(host, port);
}

}  // namespace dizez::tool
