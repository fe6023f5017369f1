// Test hooks of the desktop stand-in: the fault switches that make a
// desktop service fail, and the live counters of what is open right now.
// Tests and the stand-in itself include it. Production code never includes
// this header.
#pragma once

#include <cstddef>

namespace win {

// Fault switches: make a desktop service fail, for tests. A failing call
// behaves as the desktop reports that failure (HFILE_ERROR, 0, null, ...)
// and has no other effect.
namespace fault {

enum class Service {
  Open,
  Read,
  Write,
  Seek,
  Close,
  Alloc,
  Lock,
  MessageBox,
  RegisterClass,
  CreateWindow,
  Dialog,
  ModuleFileName,
  kCount
};

// The n-th call of service from now fails (1: the next one); sticky: that
// call and every later one.
void FailNth(Service service, unsigned n, bool sticky = false);
// The n-th call of any service from now fails.
void FailNthAny(unsigned n, bool sticky = false);
// No faults armed; every counter back to 0.
void Reset();
unsigned Calls(Service service);  // calls since the last Reset
unsigned TotalCalls();
unsigned Injected();                  // failures injected since the last Reset
const char* NameOf(Service service);  // "Open", "Read", ...

}  // namespace fault

// Diagnostics for tests: what is alive right now.
namespace diag {
size_t OpenFiles();
size_t LiveBlocks();
size_t LiveWindows();
size_t RegisteredClasses();
size_t QueuedMessages();  // posted and not yet taken from the queue
}  // namespace diag

}  // namespace win
