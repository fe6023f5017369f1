// The desktop's warning sink on the real desktop: what the control gives
// OutputDebugString, passed to whoever watches, each text once a scope. The
// desktop delivers a debug string as a continuable exception that a
// debugger would take; a vectored handler of the process sees it first and
// hands the text on, while a debugger (when one is attached) still gets it.
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "win/ui.h"

namespace win {
namespace {

struct Warnings {
  std::mutex lock;
  diag::WarningSink sink;
  std::set<std::string> given;  // in this scope
  PVOID handler = nullptr;
};

Warnings& TheWarnings() {
  static auto* warnings = new Warnings();  // outlives every static destructor
  return *warnings;
}

// The text of a narrow debug string: its length (with the terminating
// zero) and its address.
LONG CALLBACK SeeDebugString(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info != nullptr ? info->ExceptionRecord : nullptr;
  if (record == nullptr || record->ExceptionCode != DBG_PRINTEXCEPTION_C ||
      record->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
  const size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
  if (text == nullptr || length == 0) return EXCEPTION_CONTINUE_SEARCH;
  std::string line(text, length - 1);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  diag::WarningSink sink;
  {
    Warnings& warnings = TheWarnings();
    std::lock_guard<std::mutex> hold(warnings.lock);
    if (!warnings.sink || !warnings.given.insert(line).second) return EXCEPTION_CONTINUE_SEARCH;
    sink = warnings.sink;
  }
  sink(line);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

namespace diag {

void SetWarningSink(WarningSink sink) {
  Warnings& warnings = TheWarnings();
  std::lock_guard<std::mutex> hold(warnings.lock);
  warnings.sink = std::move(sink);
  warnings.given.clear();
  if (warnings.sink && warnings.handler == nullptr) {
    warnings.handler = AddVectoredExceptionHandler(1, SeeDebugString);
  }
}

void NewWarningScope() {
  Warnings& warnings = TheWarnings();
  std::lock_guard<std::mutex> hold(warnings.lock);
  warnings.given.clear();
}

}  // namespace diag
}  // namespace win
