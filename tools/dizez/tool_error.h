// How the tool's commands fail: a failure (exit 1) with a one-line message
// that names the file and line or the option, or a usage error (exit 2).
#pragma once

#include <stdexcept>
#include <string>

#include "dizez/host.h"

namespace dizez::tool {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// The run was interrupted (SIGINT), as a shell reports it.
constexpr int kExitInterrupted = 130;

// A command failed; what() is the whole line to show ("orders.msg:3: ...").
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// The command line itself is wrong; what() names the option or the item.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// The user interrupted the run; the host has shut down in order.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

// A name, a word or a file name as an error quotes it: a long one shortened.
using dizez::Shortened;

// "file:line: message", the form of every error found in a file.
inline std::string AtLine(const std::string& file, int line, const std::string& message) {
  return Shortened(file) + ":" + std::to_string(line) + ": " + message;
}

}  // namespace dizez::tool
