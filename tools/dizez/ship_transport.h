// The ways to a collector that `log follow --to` ships through: RELP
// (each message acknowledged by the collector), TCP with octet counting
// (RFC 6587; a message counts once the collector's system has acknowledged
// its bytes) and a local datagram socket (a message counts once the socket
// took it). Each is used by one thread, the shipper's.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace dizez::tool {

class ShipTransport {
 public:
  virtual ~ShipTransport() = default;
  // Opens the way; false with why set when the collector cannot be reached.
  // Waits at most a few seconds.
  virtual bool Connect(std::string& why) = 0;
  // Sends a message after those sent since Connect; false with why set
  // when the connection broke (then every message not acknowledged is
  // lost to this connection and must be sent again after the next Connect).
  virtual bool Send(const std::string& message, std::string& why) = 0;
  // Waits up to timeoutMs for progress; returns how many of the oldest
  // messages not yet counted are now acknowledged (in the order sent), or
  // -1 with why set when the connection broke or the collector stopped
  // answering.
  virtual long Poll(int timeoutMs, std::string& why) = 0;
  virtual void Disconnect() = 0;
  // Messages sent and not yet acknowledged that may be outstanding at once.
  virtual size_t Window() const = 0;

 protected:
  // A connection that broke: why says why, the way is closed; -1, what Poll
  // answers then.
  int Broke(std::string& why, const std::string& reason) {
    why = reason;
    Disconnect();
    return -1;
  }
};

// The transport for relp://HOST:PORT, tcp://HOST:PORT, syslog (/dev/log)
// or unix:PATH; nullptr with why set for a target it does not know.
std::unique_ptr<ShipTransport> MakeShipTransport(const std::string& target, std::string& why);

// Connects a TCP socket to host:port within timeoutMs (non-blocking,
// close-on-exec, no delay); -1 with why set when it cannot.
int ConnectTcp(const std::string& host, const std::string& port, int timeoutMs, std::string& why);

}  // namespace dizez::tool
