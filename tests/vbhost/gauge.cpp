// The Gauge control: its model, its control procedure, its library shell,
// its pop-up window and dialog, and the host fixture the tests start from.
#include "vbhost/gauge.h"

#include <cstddef>
#include <cstring>

#include "support/harness.h"
#include "vbhost/testing.h"

namespace gauge {
namespace {

// What the plain properties share: a set is sent to the control procedure, and the default
// procedure then stores the value in the record field. Properties that spell out their own flags
// depart from one of these steps.
constexpr uint32_t kStored = PF_fSetMsg | PF_fSetData | PF_fGetData | PF_fSaveData;
constexpr size_t kPathBuffer = 260;
constexpr int kOkButton = 1;

Observed g_seen;
HINSTANCE g_instance = 0;
// True while the pop-up class is registered, so that several users of the library share one
// registration.
bool g_popupClass = false;

// The record is packed, so an offset is the plain sum of the sizes before it: FIELD(Label) is 2 +
// 4 + 2 + 1 = 9.
#define FIELD(name) static_cast<uint16_t>(offsetof(GaugeData, name))

const PROPINFO kCountInfo{"Count", DT_SHORT | kStored, FIELD(Count), 0, kCountDefault, nullptr, 0};
const PROPINFO kTotalInfo{"Total", DT_LONG | kStored, FIELD(Total), 0, 0, nullptr, 0};
const PROPINFO kFlagInfo{"Flag", DT_BOOL | kStored, FIELD(Flag), 0, 0, nullptr, 0};
// Each name ends in a zero byte, and the literal's own terminator after the last one closes the
// list. The 2 is the highest value accepted, which must keep step with the three names.
const PROPINFO kStyleInfo{"Style", DT_ENUM | kStored, FIELD(Style), 0, 0, "Off\0On\0Auto\0", 2};
const PROPINFO kLabelInfo{"Label", DT_HSZ | kStored, FIELD(Label), 0, 0, nullptr, 0};
const PROPINFO kSecretInfo{"Secret",
                           DT_HSZ | PF_fSetMsg | PF_fSetData | PF_fGetData | PF_fNoRuntimeR,
                           FIELD(Secret),
                           0,
                           0,
                           nullptr,
                           0};
const PROPINFO kOutputInfo{
    "Output", DT_SHORT | PF_fGetData | PF_fNoRuntimeW | PF_fNoShow, FIELD(Output), 0, 0, nullptr,
    0};
const PROPINFO kDirectInfo{
    "Direct", DT_SHORT | PF_fSetData | PF_fGetData | PF_fSaveData, FIELD(Direct), 0, 0, nullptr, 0};
const PROPINFO kHiddenInfo{
    "Hidden",
    DT_HSZ | PF_fSetMsg | PF_fSetData | PF_fGetData | PF_fNoShow | PF_fNoRuntimeR | PF_fNoRuntimeW,
    FIELD(Hidden),
    0,
    0,
    nullptr,
    0};
// There is no PF_fSetData here or on Path, because SetTrigger and SetPath write the field
// themselves and the default procedure is never reached for a set.
const PROPINFO kTriggerInfo{
    "Trigger", DT_SHORT | PF_fSetMsg | PF_fGetData, FIELD(Trigger), 0, 0, nullptr, 0};
const PROPINFO kPathInfo{"Path",
                         DT_HSZ | PF_fSetMsg | PF_fGetData | PF_fSaveData | PF_fNoRuntimeW,
                         FIELD(Path),
                         0,
                         0,
                         nullptr,
                         0};
const PROPINFO kModeInfo{
    "Mode", DT_SHORT | PF_fGetData | PF_fNoRuntimeW, FIELD(Mode), 0, 0, nullptr, 0};
const PROPINFO kBadInfo{"Bad", 9 | kStored, 0, 0, 0, nullptr, 0};

// The order is a contract with the Position enumeration: an entry's index is the wParam of its
// messages and the position the tests use. Six standard entries put Count at 6. A new property
// must be added at the same place in both, before the null entry that ends the list.
const PROPLISTENTRY kProperties[] = {
    {PROP_STD_NAME, nullptr},
    {PROP_STD_INDEX, nullptr},
    {PROP_STD_LEFT, nullptr},
    {PROP_STD_TOP, nullptr},
    {PROP_STD_TAG, nullptr},
    {PROP_STD_ENABLED, nullptr},
    {0, &kCountInfo},
    {0, &kTotalInfo},
    {0, &kFlagInfo},
    {0, &kStyleInfo},
    {0, &kLabelInfo},
    {0, &kSecretInfo},
    {0, &kOutputInfo},
    {0, &kDirectInfo},
    {0, &kHiddenInfo},
    {0, &kTriggerInfo},
    {0, &kPathInfo},
    {0, &kModeInfo},
    {0, nullptr},
};
const PROPLISTENTRY kBadProperties[] = {{0, &kBadInfo}, {0, nullptr}};

// Types stand in the order of the declared parameters, Value, Text, Action, while the argument
// block in SetTrigger runs the other way. The 6 in the event below is three parameters of 2 bytes
// each, as 2 * kWideCount is for Wide.
const int16_t kChangedTypes[] = {ET_I2, ET_SD, ET_I2};
const EVENTINFO kChangedEvent{
    "Changed", 3, 6, kChangedTypes, "Value As Integer, Text As String, Action As Integer", 0};
const EVENTINFO kPingEvent{"Ping", 0, 0, nullptr, nullptr, 0};
const int16_t kWideTypes[kWideCount] = {ET_I2, ET_I2, ET_I2, ET_I2, ET_I2, ET_SD,
                                        ET_I2, ET_I2, ET_I2, ET_I2, ET_I2};
static_assert(std::size(kWideTypes) == kWideCount);
const EVENTINFO kWideEvent{
    "Wide", kWideCount, 2 * kWideCount, kWideTypes, "A0, A1, A2, A3, A4, S5, A6, A7, A8, A9, A10",
    0};
// Indexed by the Event enumeration, so kChanged must stay first; the null pointer ends the list.
const EVENTINFO* const kEvents[] = {&kChangedEvent, &kPingEvent, &kWideEvent, nullptr};

LRESULT GaugeProc(HCTL hctl, HWND window, USHORT message, USHORT wParam, LPARAM lParam);

const MODEL kModel{0x0300, MODEL_fLoadMsg, GaugeProc, 0,       0,           sizeof(GaugeData),
                   8000,   "Gauge",        "Gauge",   nullptr, kProperties, kEvents,
                   kCount, kChanged,       kCount,    0};
// Registered in place of kModel when a test sets brokenModel. It keeps the procedure and record
// size of the good model, but lists only the Bad property and has no events.
const MODEL kBrokenModel{
    0x0300,  0, GaugeProc, 0, 0, sizeof(GaugeData), 0, "Broken", "Broken", nullptr, kBadProperties,
    nullptr, 0, 0,         0, 0};

// The pointer holds only until a host call moves the record, so callers fetch it again after
// making a string or firing an event instead of keeping it.
GaugeData* Data(HCTL hctl) {
  return static_cast<GaugeData*>(VBDerefControl(hctl));
}

// Stores the trigger, fires Changed with it, and keeps what the handler
// left in the by-reference arguments.
LRESULT SetTrigger(HCTL hctl, LPARAM lParam) {
  Data(hctl)->Trigger = static_cast<int16_t>(lParam);
  // Value and action are 16-bit locals because the handler writes to them through their addresses;
  // they match ET_I2 and must live until VBFireEvent returns.
  int16_t value = static_cast<int16_t>(lParam);
  int16_t action = 1;
  static const char kText[] = "before";
  const HLSTR text = VBCreateHlstr(kText, sizeof kText - 1);
  // Last parameter first: Action, Text, Value. The integers go by address and the string by its
  // handle.
  EVENTPARAM block[] = {reinterpret_cast<EVENTPARAM>(&action), static_cast<EVENTPARAM>(text),
                        reinterpret_cast<EVENTPARAM>(&value)};
  VBFireEvent(hctl, kChanged, block);
  // The string belongs to this function, and TearDown would count it as left over if it were not
  // destroyed here.
  VBDestroyHlstr(text);
  GaugeData* data = Data(hctl);  // afresh: the event may have moved it
  // After a set of 5 with a handler that changes nothing, Trigger and Output are 5 and Total is 1.
  // A handler's changes show in Output and Total but never in Trigger.
  data->Output = value;
  data->Total = action;
  g_seen.triggerValueSeen = value;
  g_seen.triggerActionSeen = action;
  ++g_seen.triggerEnds;
  return 0;
}

LRESULT SetPath(HCTL hctl) {
  const HSZ old = Data(hctl)->Path;
  // A record starts zeroed, so 0 means that no string is held yet.
  if (old != 0) VBDestroyHsz(old);
  HSZ fresh = 0;
  if (VBGetMode() != MODE_DESIGN) {
    char path[kPathBuffer];
    // A failed call gives an empty path instead of a string made from an unset buffer.
    if (win::GetModuleFileName(VBGetHInstance(), path, sizeof path) == 0) path[0] = '\0';
    fresh = VBCreateHsz(ControlSegment(hctl), path);
  }
  // The new handle waits in a local until now because making the string may move the record. In
  // design mode it is still 0, so Path holds no string.
  Data(hctl)->Path = fresh;
  return 0;
}

// Each message is noted before it is acted on, so the tests also see those answered here. Trigger,
// Path and the Label pop-up return early; everything else falls through to the default procedure,
// which does the storing.
LRESULT GaugeProc(HCTL hctl, HWND window, USHORT message, USHORT wParam, LPARAM lParam) {
  g_seen.messages.emplace_back(message, wParam);
  switch (message) {
    case VBM_CREATED: {
      // The scan must come before the first write to the record and makes no host call, so one
      // pointer serves for the whole loop.
      const auto* bytes = reinterpret_cast<const uint8_t*>(Data(hctl));
      for (size_t i = 0; i < sizeof(GaugeData); ++i) {
        if (bytes[i] != 0) g_seen.createdOnZeroRecord = false;
      }
      Data(hctl)->Mode = static_cast<int16_t>(VBGetMode());
      const HSZ label = VBCreateHsz(ControlSegment(hctl), kCreatedLabel);
      Data(hctl)->Label = label;
      break;
    }
    case VBM_LOADED:
      ++g_seen.loads;
      break;
    case VBM_SETPROPERTY:
      g_seen.lastSetParam = lParam;
      // For these string properties lParam is the address of the text, copied at once since the
      // control does not own it. For the others it is a number and must not be read as an address.
      if (wParam == kLabel || wParam == kSecret || wParam == kHidden || wParam == kName ||
          wParam == kTag) {
        g_seen.lastSetText = reinterpret_cast<const char*>(lParam);
      }
      if (wParam == kTrigger) return SetTrigger(hctl, lParam);
      if (wParam == kPath) return SetPath(hctl);
      break;
    case VBM_INITPROPPOPUP:
      if (wParam == kLabel) {
        g_seen.lastPopup = win::CreateWindow(kPopupClass, "", win::WS_POPUP, 0, 0, 0, 0, 0, 0,
                                             g_instance, nullptr);
        return g_seen.lastPopup;
      }
      break;
    default:
      break;
  }
  return VBDefControlProc(hctl, window, message, wParam, lParam);
}

INT_PTR CALLBACK GaugeDialogProc(HWND dialog, win::UINT message, win::WPARAM wParam,
                                 LPARAM lParam) {
  if (message == win::WM_INITDIALOG) g_seen.dialogParam = lParam;
  if (message == win::WM_COMMAND && wParam == kOkButton) return win::EndDialog(dialog, kDialogOk);
  if (message == win::WM_CLOSE) return win::EndDialog(dialog, kDialogClosed);
  return win::FALSE;
}

LRESULT PopupProc(HWND window, win::UINT message, win::WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case win::WM_SHOWWINDOW:
      // The dialog is started by a posted message so that the call showing the window can return
      // first. A hide, with wParam 0, starts nothing.
      if (wParam != 0) win::PostMessage(window, win::WM_USER, 0, 0);
      return 0;
    case win::WM_USER:
      g_seen.dialogResult =
          VBDialogBoxParam(g_instance, kDialogName, GaugeDialogProc, kDialogParam);
      // Without popupOnce the window is left for the host to destroy; either way WM_DESTROY counts
      // it once.
      if (g_seen.popupOnce) win::DestroyWindow(window);
      return 0;
    case win::WM_DESTROY:
      ++g_seen.popupsDestroyed;
      break;
    default:
      break;
  }
  return win::DefWindowProc(window, message, wParam, lParam);
}

const win::DialogItem kDialogItems[] = {
    {win::DialogItemKind::DefPushButton, kOkButton, 10, 30, 50, 14, "OK", 0},
    {win::DialogItemKind::StaticLeft, -1, 5, 5, 100, 8, "Gauge", 0},
};
const win::DialogTemplate kDialog{
    win::WS_POPUP | win::WS_CAPTION, 0, 0, 120, 50, "Gauge", "Sans", 8, kDialogItems, 2};
const win::Resource kResourceEntries[] = {
    {win::ResourceType::Dialog, kDialogName, 0, &kDialog, sizeof kDialog},
};
const win::ResourceTable kResources{kResourceEntries, 1};

int GaugeLibMain(uint16_t instance, uint16_t, uint16_t, const char*) {
  g_instance = instance;
  ++g_seen.libMains;
  return 1;
}

int GaugeInit(uint16_t version, int runtime) {
  ++g_seen.inits;
  g_seen.lastVersion = version;
  g_seen.lastRuntime = runtime;
  // A refusal leaves before the user count is raised, so it needs no matching GaugeTerm to balance
  // the count.
  if (g_seen.refuse) return 0;
  if (!g_popupClass) {
    win::WNDCLASS popup{};
    popup.lpfnWndProc = PopupProc;
    popup.hInstance = g_instance;
    popup.lpszClassName = kPopupClass;
    g_popupClass = win::RegisterClass(&popup) != 0;
  }
  ++g_seen.users;
  return VBRegisterModel(g_instance, g_seen.brokenModel ? &kBrokenModel : &kModel);
}

void GaugeTerm() {
  ++g_seen.terms;
  // With two users the first exit leaves the count at 1 and keeps the class; the second brings it
  // to 0 and unregisters it.
  if (--g_seen.users == 0 && g_popupClass) {
    win::UnregisterClass(kPopupClass, g_instance);
    g_popupClass = false;
  }
}

}  // namespace

Observed& Seen() {
  return g_seen;
}

std::shared_ptr<dizez::Library> Library() {
  // Held through a pointer that is never deleted, so the registration lasts until the program ends
  // and no destructor runs at exit.
  static auto* library = new std::shared_ptr<dizez::Library>(dizez::RegisterStaticLibrary(
      kModuleName,
      dizez::StaticEntryPoints{GaugeLibMain, GaugeInit, GaugeTerm, nullptr, &kResources}));
  return *library;
}

void HostTest::SetUp() {
  win::fault::Reset();
  Library();
  // These two counts outlive a test: the library is registered once for the whole program, and the
  // user count must stay paired with g_popupClass. All else starts afresh.
  const int libMains = g_seen.libMains;
  const int users = g_seen.users;
  g_seen = Observed{};
  g_seen.libMains = libMains;
  g_seen.users = users;
  faultsAtStart = dizez::diag::Faults();
  stringsAtStart = dizez::diag::LiveStrings() + dizez::diag::LiveLanguageStrings();
  dizez::SetUserInterface({dizez::FaceKind::Scripted, {}, {"ok"}, false, nullptr});
  Remake(dizez::Mode::Run);
}

void HostTest::TearDown() {
  form_ = nullptr;
  // The host must go before the strings are counted, or those of its live controls would appear as
  // left over.
  host_.reset();
  win::fault::Reset();
  dizez::SetUserInterface({});
  EXPECT_EQ(dizez::diag::LiveStrings() + dizez::diag::LiveLanguageStrings(), stringsAtStart)
      << "host strings outlived the host task";
}

std::unique_ptr<dizez::Host> HostTest::MakeHost(dizez::Mode mode, const std::string& path) {
  dizez_test::TaskSettings settings;
  settings.mode = mode;
  settings.applicationPath = path;
  return dizez_test::StartHost(Library(), settings);
}

void HostTest::DropHost() {
  form_ = nullptr;
  host_.reset();
}

void HostTest::Remake(dizez::Mode mode) {
  // The form belongs to the host, so the pointer is cleared first; the old task then ends before
  // the new one starts, and the two never overlap.
  form_ = nullptr;
  host_.reset();
  host_ = MakeHost(mode);
  form_ = &host_->CreateForm("Form1");
}

GaugeData HostTest::Record(const dizez::Control& control) {
  GaugeData copy;
  // The string handles in the copy are still the record's own: read them, but do not destroy them,
  // and expect them to be stale after the next set.
  std::memcpy(&copy, VBDerefControl(control.Handle()), sizeof copy);
  return copy;
}

}  // namespace gauge
