// The desktop's warning sink: what the file services could not do and what
// OutputDebugString gives, passed to whoever watches, each text once a scope.
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "common/quoted.h"
#include "warning_sink.h"
#include "win/ui.h"

namespace win {
namespace {

struct Warnings {
  diag::WarningSink sink;
  std::set<std::string> given;  // in this scope
};

Warnings& TheWarnings() {
  static auto* warnings = new Warnings();  // outlives every static destructor
  return *warnings;
}

}  // namespace

namespace detail {

bool Watched() {
  return static_cast<bool>(TheWarnings().sink);
}

void Warn(const std::string& text) {
  Warnings& warnings = TheWarnings();
  if (!warnings.sink || !warnings.given.insert(text).second) return;
  // The sink may not call back; a copy keeps it alive if it replaces itself.
  const diag::WarningSink sink = warnings.sink;
  sink(text);
}

void WarnAboutFile(const char* verb, const char* name, int fd, int error, const char* purpose) {
  if (!Watched()) return;
  std::string file;
  if (name != nullptr) {
    file = *name != '\0' ? name : "\"\"";
  } else {
    // The open file's path as the system knows it.
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    file =
        length > 0 ? std::string(path, static_cast<size_t>(length)) : "file " + std::to_string(fd);
  }
  Warn(std::string("cannot ") + verb + " " + ascii::Quoted(file) + purpose + ": " +
       (error != 0 ? std::strerror(error) : "it failed"));
}

}  // namespace detail

// Gives a line to the warning sink, without its trailing line end.
void OutputDebugString(const char* text) {
  if (text == nullptr || !detail::Watched()) return;
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  detail::Warn(line);
}

namespace diag {

void SetWarningSink(WarningSink sink) {
  TheWarnings().sink = std::move(sink);
  TheWarnings().given.clear();
}

void NewWarningScope() {
  TheWarnings().given.clear();
}

}  // namespace diag
}  // namespace win
