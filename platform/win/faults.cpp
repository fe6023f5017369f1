// The fault switches: one table of named entries, one per desktop service
// that can fail, through which every such call passes (see fault_table.h).
#include <array>
#include <iterator>

#include "fault_table.h"

namespace win {
namespace {

constexpr size_t kServiceCount = static_cast<size_t>(fault::Service::kCount);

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
  unsigned calls = 0;
  Switch fail;
};

// The services' names, in the order of fault::Service.
constexpr const char* kServiceNames[] = {
    "Open", "Read",       "Write",         "Seek",         "Close",  "FileLength",    "Alloc",
    "Lock", "MessageBox", "RegisterClass", "CreateWindow", "Dialog", "ModuleFileName"};
static_assert(std::size(kServiceNames) == kServiceCount, "one name per service");

struct Table {
  Table() {
    for (size_t i = 0; i < kServiceCount; ++i) entries[i].name = kServiceNames[i];
  }
  std::array<Entry, kServiceCount> entries{};
  unsigned totalCalls = 0;
  unsigned injected = 0;
  Switch anyService;
};

Table& TheTable() {
  static Table table;
  return table;
}

Entry& EntryOf(fault::Service service) {
  return TheTable().entries[static_cast<size_t>(service) % kServiceCount];
}

}  // namespace

namespace detail {

bool Fails(fault::Service service) {
  Table& table = TheTable();
  Entry& entry = EntryOf(service);
  ++entry.calls;
  ++table.totalCalls;
  // Both switches count this call, so that neither loses its place.
  const bool byService = entry.fail.Trips();
  const bool byAny = table.anyService.Trips();
  if (!byService && !byAny) return false;
  ++table.injected;
  return true;
}

}  // namespace detail

namespace fault {

void FailNth(Service service, unsigned n, bool sticky) {
  EntryOf(service).fail.Arm(n, sticky);
}

void FailNthAny(unsigned n, bool sticky) {
  TheTable().anyService.Arm(n, sticky);
}

void Reset() {
  Table& table = TheTable();
  for (Entry& entry : table.entries) {
    entry.calls = 0;
    entry.fail = Switch{};
  }
  table.totalCalls = 0;
  table.injected = 0;
  table.anyService = Switch{};
}

unsigned Calls(Service service) {
  return EntryOf(service).calls;
}

unsigned TotalCalls() {
  return TheTable().totalCalls;
}

unsigned Injected() {
  return TheTable().injected;
}

const char* NameOf(Service service) {
  return EntryOf(service).name;
}

}  // namespace fault
}  // namespace win
