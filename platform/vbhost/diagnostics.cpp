// What the host counts for tests and diagnostics: the faults it caught (a
// control misusing a handle, a model it cannot use) and the calls of the
// default control procedure.
#include <cstdint>
#include <cstdio>
#include <utility>

#include "common/ascii.h"
#include "common/quoted.h"
#include "vbhost/internal.h"
#include "vbhost/testing.h"
#include "win/ui.h"

namespace dizez::vbhost {
namespace {

struct Counters {
  size_t faults = 0;
  std::string lastFault;
  size_t defaultProcCalls = 0;
};

Counters& TheCounters() {
  static auto* counters = new Counters();  // outlives every static destructor
  return *counters;
}

}  // namespace

void RecordFault(const std::string& text) {
  Counters& counters = TheCounters();
  ++counters.faults;
  counters.lastFault = text;
}

void CountDefaultProcCall() {
  ++TheCounters().defaultProcCalls;
}

std::string NameKey(const std::string& name) {
  return ascii::Lowered(name);
}

size_t NameHash::operator()(const std::string& name) const {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t hash = name.size();
  for (const char c : name) {
    hash = (hash ^ static_cast<unsigned char>(ascii::Folded(c))) * kMultiplier;
    hash ^= hash >> 29;
  }
  return static_cast<size_t>(hash);
}

bool NameEqual::operator()(const std::string& a, const std::string& b) const {
  return ascii::EqualFolded(a, b);
}

int DefaultNameNumber(const std::string& name, const std::string& base) {
  constexpr size_t kMostDigits = 9;  // any number of controls fits
  if (name.size() <= base.size() || name.size() - base.size() > kMostDigits) return 0;
  if (!ascii::StartsWithFolded(name, base)) return 0;
  if (name[base.size()] == '0') return 0;
  int number = 0;
  for (size_t i = base.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

}  // namespace dizez::vbhost

namespace dizez {

std::string Shortened(std::string_view text) {
  return ascii::Quoted(text);
}

size_t diag::Faults() {
  return vbhost::TheCounters().faults;
}

std::string diag::LastFault() {
  return vbhost::TheCounters().lastFault;
}

size_t diag::DefaultProcCalls() {
  return vbhost::TheCounters().defaultProcCalls;
}

void SetWarningHandler(WarningHandler handler) {
  win::diag::SetWarningSink(std::move(handler));
}

}  // namespace dizez
