// A small control of the tests' own, "Gauge", used to try the host: a record
// with one field of each host type, access flags of every kind, an event with
// by-reference integer and string parameters, a property pop-up that runs a
// dialog, and a library shell whose start-up the tests can watch and refuse.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dizez/host.h"
#include "host/vbapi.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace gauge {

#pragma pack(push, 1)
struct GaugeData {
  int16_t Count;    // 0: short, saved, default 7
  int32_t Total;    // 2: long
  int16_t Flag;     // 6: boolean
  uint8_t Style;    // 8: enumeration 0 to 2
  HSZ Label;        // 9: string; its pop-up runs the dialog
  HSZ Secret;       // 13: string, write-only at run time
  int16_t Output;   // 17: read-only at run time, not in the design list
  int16_t Direct;   // 19: stored by the host without a message
  HSZ Hidden;       // 21: no access at all
  int16_t Trigger;  // 25: the procedure stores it and fires Changed
  HSZ Path;         // 27: set at load: the application's file name at run time
  int16_t Mode;     // 31: VBGetMode at creation
};
#pragma pack(pop)
static_assert(sizeof(GaugeData) == 33);

enum Position : USHORT {
  kName = 0,
  kIndex,
  kLeft,
  kTop,
  kTag,
  kEnabled,
  kCount,
  kTotal,
  kFlag,
  kStyle,
  kLabel,
  kSecret,
  kOutput,
  kDirect,
  kHidden,
  kTrigger,
  kPath,
  kMode,
};

enum Event : USHORT { kChanged = 0, kPing = 1, kWide = 2 };
// Wide's parameters: ten integers A0 to A10 with the string S5 at 5, more
// than most events have.
constexpr size_t kWideCount = 11;

constexpr int16_t kCountDefault = 7;
constexpr int kDialogOk = 9;
constexpr int kDialogClosed = 2;
constexpr LPARAM kDialogParam = 77;
constexpr char kModuleName[] = "GAUGE100";
constexpr char kCreatedLabel[] = "new gauge";  // Label as creation leaves it
constexpr char kDialogName[] = "GAUGEDLG";
constexpr char kPopupClass[] = "GaugePopup";

// What the control and its library saw, for the tests to examine.
struct Observed {
  std::vector<std::pair<USHORT, USHORT>> messages;  // (message, wParam)
  LPARAM lastSetParam = 0;                          // lParam of the last VBM_SETPROPERTY
  std::string lastSetText;                          // its text, for a string property
  int libMains = 0;
  int inits = 0;
  int terms = 0;
  USHORT lastVersion = 0;
  int lastRuntime = -1;
  bool refuse = false;       // VBINITCC answers 0
  bool brokenModel = false;  // VBINITCC registers a model the host must refuse
  bool createdOnZeroRecord = true;
  int triggerEnds = 0;           // Trigger sets that ran to their end
  int16_t triggerValueSeen = 0;  // Value after the event, as the procedure read it
  int16_t triggerActionSeen = 0;
  int users = 0;
  bool popupOnce = false;  // the pop-up destroys itself when the dialog ends
  int dialogResult = 0;
  LPARAM dialogParam = 0;
  int popupsDestroyed = 0;
  HWND lastPopup = 0;
  int loads = 0;
};
Observed& Seen();

// The Gauge library linked into the test program, registered once.
std::shared_ptr<dizez::Library> Library();

// A run-mode host task using the Gauge library, with form "Form1".
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  dizez::Host& host() { return *host_; }
  dizez::Form& form() { return *form_; }
  std::unique_ptr<dizez::Host> MakeHost(dizez::Mode mode, const std::string& path = "");
  void Remake(dizez::Mode mode);
  void DropHost();
  // A copy of the record of a control as the host holds it now.
  static GaugeData Record(const dizez::Control& control);

  size_t faultsAtStart = 0;
  size_t stringsAtStart = 0;

 private:
  std::unique_ptr<dizez::Host> host_;
  dizez::Form* form_ = nullptr;
};

}  // namespace gauge
