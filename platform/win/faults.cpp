// The fault switches: one table of named entries, one per desktop service
// that can fail, through which every such call passes (see fault_table.h).
#include <array>
#include <iterator>

#include "fault_table.h"

namespace win {
namespace {

using detail::g_faultCounts;
using detail::kServiceCount;

// A switch that is armed fails the call whose number (counted from the
// moment it was armed) is due, and every later one when sticky.
struct Switch {
  bool armed = false;
  unsigned counted = 0;  // calls seen since the switch was armed
  unsigned due = 0;      // the call that fails, 1 = the next one
  bool sticky = false;

  void Arm(unsigned n, bool stick) { *this = Switch{n != 0, 0, n, stick}; }
  // Counts one call; true when this call fails.
  bool Trips() {
    if (!armed) return false;
    ++counted;
    if (counted < due) return false;
    if (!sticky) armed = false;
    return true;
  }
};

struct Entry {
  const char* name = "";
  Switch fail;
};

// The services' names, in the order of fault::Service.
constexpr const char* kServiceNames[] = {
    "Open", "Read",       "Write",         "Seek",         "Close",  "Alloc",
    "Lock", "MessageBox", "RegisterClass", "CreateWindow", "Dialog", "ModuleFileName"};
static_assert(std::size(kServiceNames) == kServiceCount, "one name per service");

struct Table {
  Table() {
    for (size_t i = 0; i < kServiceCount; ++i) entries[i].name = kServiceNames[i];
  }
  std::array<Entry, kServiceCount> entries{};
  unsigned injected = 0;
  Switch anyService;
};

Table& TheTable() {
  static Table table;
  return table;
}

size_t IndexOf(fault::Service service) {
  return static_cast<size_t>(service) % kServiceCount;
}

Entry& EntryOf(fault::Service service) {
  return TheTable().entries[IndexOf(service)];
}

// Whether any switch is still armed, after one has come due.
bool AnyArmed(const Table& table) {
  if (table.anyService.armed) return true;
  for (const Entry& entry : table.entries) {
    if (entry.fail.armed) return true;
  }
  return false;
}

}  // namespace

namespace detail {

constinit FaultCounts g_faultCounts{};

bool Trips(fault::Service service) {
  Table& table = TheTable();
  // Both switches count this call, so that neither loses its place.
  const bool byService = EntryOf(service).fail.Trips();
  const bool byAny = table.anyService.Trips();
  if (!byService && !byAny) return false;
  ++table.injected;
  g_faultCounts.anyArmed = AnyArmed(table);
  return true;
}

}  // namespace detail

namespace fault {

void FailNth(Service service, unsigned n, bool sticky) {
  EntryOf(service).fail.Arm(n, sticky);
  g_faultCounts.anyArmed = AnyArmed(TheTable());
}

void FailNthAny(unsigned n, bool sticky) {
  TheTable().anyService.Arm(n, sticky);
  g_faultCounts.anyArmed = AnyArmed(TheTable());
}

void Reset() {
  Table& table = TheTable();
  for (Entry& entry : table.entries) entry.fail = Switch{};
  table.injected = 0;
  table.anyService = Switch{};
  g_faultCounts = detail::FaultCounts{};
}

unsigned Calls(Service service) {
  return g_faultCounts.calls[IndexOf(service)];
}

unsigned TotalCalls() {
  unsigned total = 0;
  for (const unsigned calls : g_faultCounts.calls) total += calls;
  return total;
}

unsigned Injected() {
  return TheTable().injected;
}

const char* NameOf(Service service) {
  return EntryOf(service).name;
}

}  // namespace fault
}  // namespace win
