// What the tests, the benchmarks and the fuzz targets share to run the
// control: the control library linked into the program, a host task with a
// form and a control placed on it, and message tables built in memory.
// Needs no test framework.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dizez/host.h"
#include "host/vbapi.h"

namespace dizez_test {

// The control linked into the program, registered as "RAZIZ100" once per
// process and kept for the life of the process, so that no exit routine
// runs during the static destruction of the desktop's state.
std::shared_ptr<dizez::Library> ControlLibrary();

struct TaskSettings {
  dizez::Mode mode = dizez::Mode::Run;
  std::string applicationPath;  // "" for the host's own
  // Every record moves whenever it may, so that a record pointer kept too
  // long is caught; the benchmarks time the control without it.
  bool checkRecordPointers = true;
  std::string formName = "Form1";
  std::string controlClass = "DIzez";  // "" places no control
  std::string controlName = "DIzez1";  // "" for the host's default name
};

// A host task that uses library, with no form yet.
std::unique_ptr<dizez::Host> StartHost(std::shared_ptr<dizez::Library> library,
                                       const TaskSettings& settings);

// A host task with its form and, unless the settings say none, one control.
class HostTask {
 public:
  explicit HostTask(const TaskSettings& settings = {},
                    std::shared_ptr<dizez::Library> library = ControlLibrary());
  ~HostTask();
  HostTask(const HostTask&) = delete;
  HostTask& operator=(const HostTask&) = delete;

  dizez::Host& host() { return *host_; }
  dizez::Form& form() { return *form_; }
  dizez::Control& ctl() { return *ctl_; }
  HCTL hctl() const { return ctl_->Handle(); }

 private:
  std::unique_ptr<dizez::Host> host_;
  dizez::Form* form_ = nullptr;
  dizez::Control* ctl_ = nullptr;
};

// One message of a table file.
struct TableRow {
  int16_t number;
  int16_t level;
  std::string text;  // at most 200 bytes; exactly 200 fill the field
};
// The bytes of a message table: the header record "JX DIZ entry." (or, when
// validHeader is false, a header that fails the check), then one 204-byte
// record per row, little-endian, each text padded with pad.
std::string TableBytes(const std::vector<TableRow>& rows, bool validHeader = true, char pad = '\0');

}  // namespace dizez_test
