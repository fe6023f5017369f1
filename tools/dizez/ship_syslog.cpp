// The plain ways to a collector: TCP with octet counting (RFC 6587: "LEN SP
// MESSAGE", no acknowledgement of its own, so a message counts once the
// collector's system has acknowledged every byte of it: the bytes left in
// the socket's queue say how many are not), and a local datagram socket
// (/dev/log, a message each), where a message counts once the socket took
// it. Also the choice of transport from the --to target.
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "ship_transport.h"
#include "tool_error.h"

namespace dizez::tool {

// Turns a --to target into a transport and moves messages over it. MakeShipTransport only parses
// the target; the shipper thread later calls Connect, then rounds of Send followed by Poll.
// TcpTransport keeps unsent bytes and the byte offset where each message ends, so Poll can turn
// acknowledged bytes into a count of messages; DatagramTransport passes its count through taken_.
// Disconnect clears this state in both, so no count carries over to the next connection.
std::unique_ptr<ShipTransport> MakeRelpTransport(const std::string& host, const std::string& port);

namespace {

constexpr int kConnectMilliseconds = 3000;
constexpr size_t kTcpWindow = 1024;
constexpr size_t kDatagramBuffer = 1 << 20;
constexpr int kDatagramWaitMilliseconds = 100;

// Reads errno when called, so it must run before any call that may change it. In Broke(why,
// Errno(...)) the text is built before Broke closes the socket.
std::string Errno(const char* call) {
  return std::string(call) + ": " + std::strerror(errno);
}

class TcpTransport : public ShipTransport {
 public:
  TcpTransport(std::string host, std::string port) : host_(std::move(host)), port_(std::move(port)) {}
  ~TcpTransport() override { Disconnect(); }

  bool Connect(std::string& why) override {
    Disconnect();
    fd_ = ConnectTcp(host_, port_, kConnectMilliseconds, why);
    return fd_ >= 0;
  }
  // True means the frame is in out_, not that the socket took it: Pump(0) writes what fits without
  // waiting, and later calls write the rest.
  bool Send(const std::string& message, std::string& why) override {
    out_ += std::to_string(message.size());
    out_ += ' ';
    out_ += message;
    // Counts the digits and the space too: "hello" goes out as "5 hello", 7 bytes, so it ends at
    // 7. A 10-byte message after it takes 13 bytes and ends at 20.
    sent_ += message.size() + std::to_string(message.size()).size() + 1;
    ends_.push_back(sent_);
    return Pump(0, why) >= 0;
  }
  long Poll(int timeoutMs, std::string& why) override {
    if (Pump(timeoutMs, why) < 0) return -1;
    int queued = 0;
    if (::ioctl(fd_, SIOCOUTQ, &queued) != 0) queued = 0;
    // Bytes given to the socket less those it still holds unacknowledged. With ends 7 and 20, 3
    // bytes in out_ and 8 queued, 20 - 3 - 8 = 9: the first message counts, the second waits.
    const uint64_t acknowledged = sent_ - out_.size() - static_cast<uint64_t>(queued);
    long count = 0;
    while (!ends_.empty() && ends_.front() <= acknowledged) {
      ends_.pop_front();
      ++count;
    }
    return count;
  }
  void Disconnect() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    out_.clear();
    ends_.clear();
    sent_ = 0;
  }
  size_t Window() const override { return kTcpWindow; }

 private:
  int Pump(int timeoutMs, std::string& why) {
    if (fd_ < 0) {
      why = "not connected";
      return -1;
    }
    pollfd watch{fd_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
    // An acknowledgement by TCP itself does not wake poll, so while a message is uncounted the
    // wait is cut to 5 ms and Poll soon asks SIOCOUTQ again. With nothing pending, the full
    // timeoutMs applies.
    const int ready = ::poll(&watch, 1, out_.empty() && ends_.empty() ? timeoutMs
                                                                      : std::min(timeoutMs, 5));
    if (!out_.empty()) {
      const ssize_t put = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put < 0 && errno != EAGAIN && errno != EINTR) return Broke(why, Errno("send"));
      if (put > 0) out_.erase(0, static_cast<size_t>(put));
    }
    if (ready > 0 && (watch.revents & (POLLIN | POLLHUP | POLLERR))) {
      char chunk[512];
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      // Reading serves to notice the end of the connection; bytes the collector does send are
      // dropped.
      if (got == 0) return Broke(why, "the collector closed the connection");
      if (got < 0 && errno != EAGAIN && errno != EINTR) return Broke(why, Errno("recv"));
    }
    return 0;
  }

  std::string host_;
  std::string port_;
  int fd_ = -1;
  std::string out_;            // bytes not yet given to the socket
  uint64_t sent_ = 0;          // bytes of every message since Connect
  std::deque<uint64_t> ends_;  // where each message not yet counted ends
};

class DatagramTransport : public ShipTransport {
 public:
  explicit DatagramTransport(std::string path) : path_(std::move(path)) {}
  ~DatagramTransport() override { Disconnect(); }

  bool Connect(std::string& why) override {
    Disconnect();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy below includes the closing zero byte, so the path must be shorter than sun_path: at
    // most 107 bytes where that array has 108.
    if (path_.size() >= sizeof address.sun_path) {
      why = "the socket's name is too long";
      return false;
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      why = Errno("socket");
      return false;
    }
    const int size = static_cast<int>(kDatagramBuffer);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      why = Shortened(path_) + ": " + std::strerror(errno);
      Disconnect();
      return false;
    }
    return true;
  }
  // Returns only once the socket has taken the datagram or failed with another error; a full queue
  // is waited out in steps of at most 100 ms.
  bool Send(const std::string& message, std::string& why) override {
    while (true) {
      if (::send(fd_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) {
        ++taken_;
        return true;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != ENOBUFS) {
        why = Errno("send");
        Disconnect();
        return false;
      }
      // The reader is behind: its queue is full.
      pollfd watch{fd_, POLLOUT, 0};
      ::poll(&watch, 1, kDatagramWaitMilliseconds);
    }
  }
  long Poll(int timeoutMs, std::string& why) override {
    (void)why;
    // With nothing taken there is nothing to report, so this just sleeps for timeoutMs. Otherwise
    // Poll answers at once; failures come from Send, never from here.
    if (taken_ == 0) ::poll(nullptr, 0, timeoutMs);
    const long count = taken_;
    taken_ = 0;
    return count;
  }
  void Disconnect() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    taken_ = 0;
  }
  // With one message at a time, the shipper's Poll counts each datagram before the next Send. With
  // a larger window, a failed Send would clear the count of datagrams already taken, and they
  // would be sent again.
  size_t Window() const override { return 1; }

 private:
  std::string path_;
  int fd_ = -1;
  long taken_ = 0;
};

// "HOST:PORT" (or "[HOST]:PORT") after a scheme.
bool SplitHostPort(const std::string& rest, std::string& host, std::string& port) {
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) return false;
  host = rest.substr(0, colon);
  port = rest.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return port.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

int ConnectTcp(const std::string& host, const std::string& port, int timeoutMs, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    why = Shortened(host) + ": " + ::gai_strerror(status);
    return -1;
  }
  int fd = -1;
  for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (fd < 0) continue;
    // The socket is non-blocking, so EINPROGRESS is a normal answer and the poll below sets the
    // time limit.
    if (::connect(fd, at->ai_addr, at->ai_addrlen) != 0 && errno != EINPROGRESS) {
      why = Errno("connect");
      ::close(fd);
      fd = -1;
      continue;
    }
    pollfd watch{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    // A failed connect also ends the poll, so SO_ERROR has to tell success from failure.
    if (::poll(&watch, 1, timeoutMs) != 1 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      why = error != 0 ? std::string("connect: ") + std::strerror(error) : "connect: timed out";
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd >= 0) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return fd;
}

std::unique_ptr<ShipTransport> MakeShipTransport(const std::string& target, std::string& why) {
  std::string host;
  std::string port;
  if (target.rfind("relp://", 0) == 0 && SplitHostPort(target.substr(7), host, port)) {
    return MakeRelpTransport(host, port);
  }
  if (target.rfind("tcp://", 0) == 0 && SplitHostPort(target.substr(6), host, port)) {
    return std::make_unique<TcpTransport>(host, port);
  }
  if (target == "syslog") return std::make_unique<DatagramTransport>("/dev/log");
  if (target.rfind("unix:", 0) == 0 && target.size() > 5) {
    return std::make_unique<DatagramTransport>(target.substr(5));
  }
  why = "--to: " + Shortened(target) +
        " is not a collector (relp://HOST:PORT, tcp://HOST:PORT, syslog or unix:PATH)";
  return nullptr;
}

}  // namespace dizez::tool
