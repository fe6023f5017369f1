// What the host counts for tests and diagnostics: the faults it caught (a
// control misusing a handle, a model it cannot use) and the calls of the
// default control procedure.
#include <cctype>
#include <cstdio>

#include "vbhost/internal.h"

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
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace dizez::vbhost

namespace dizez {

size_t Host::Faults() {
  return vbhost::TheCounters().faults;
}

std::string Host::LastFault() {
  return vbhost::TheCounters().lastFault;
}

size_t Host::DefaultProcCalls() {
  return vbhost::TheCounters().defaultProcCalls;
}

}  // namespace dizez
