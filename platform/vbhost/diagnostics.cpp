// What the host counts for tests and diagnostics: the faults it caught (a
// control misusing a handle, a model it cannot use) and the calls of the
// default control procedure.
#include <cstdio>
#include <utility>

#include "vbhost/internal.h"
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

namespace {

// Names are ASCII: letters fold to lower case, whatever the locale.
unsigned char Folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

std::string NameKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = static_cast<char>(Folded(c));
  return key;
}

size_t NameHash::operator()(const std::string& name) const {
  constexpr size_t kBasis = 14695981039346656037ull;  // 64-bit FNV-1a
  constexpr size_t kPrime = 1099511628211ull;
  size_t hash = kBasis;
  for (const char c : name) {
    hash ^= Folded(c);
    hash *= kPrime;
  }
  return hash;
}

bool NameEqual::operator()(const std::string& a, const std::string& b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

int DefaultNameNumber(const std::string& name, const std::string& base) {
  constexpr size_t kMostDigits = 9;  // any number of controls fits
  if (name.size() <= base.size() || name.size() - base.size() > kMostDigits) return 0;
  for (size_t i = 0; i < base.size(); ++i) {
    if (Folded(name[i]) != Folded(base[i])) return 0;
  }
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
  constexpr size_t kWhole = 64;  // shown whole up to this
  constexpr size_t kShown = 60;  // else this much of it, then its length
  if (text.size() <= kWhole) return std::string(text);
  return std::string(text.substr(0, kShown)) + "... (" + std::to_string(text.size()) + " bytes)";
}

size_t Host::Faults() {
  return vbhost::TheCounters().faults;
}

std::string Host::LastFault() {
  return vbhost::TheCounters().lastFault;
}

size_t Host::DefaultProcCalls() {
  return vbhost::TheCounters().defaultProcCalls;
}

void SetWarningHandler(WarningHandler handler) {
  win::diag::SetWarningSink(std::move(handler));
}

}  // namespace dizez
