// Property sets: each position from 6 to 42 stores its value into the record
// (or ignores it), and the two trigger properties start the processing pass.
#include "control/setprop.h"

#include <cstring>
#include <string>

#include "control/control.h"
#include "processing/processing.h"
#include "record/errctl.h"
#include "record/hoststr.h"
#include "record/model.h"
#include "record/properties.h"
#include "table/table.h"
#include "win/desktop.h"

namespace {

enum class SetAction : uint8_t {
  kIgnore,          // output properties: nothing is stored
  kStoreShort,      // the low 16 bits
  kStoreLong,       // all 32 bits
  kStoreByte,       // the low 8 bits (an enumeration)
  kReplaceString,   // a new handle from the text lParam points to
  kModuleFileName,  // ErrorEXEName: the running application's path
  kErrorNumber,     // the low 16 bits, then the trigger
  kLogOnly,         // the low 16 bits; when true, ErrorNumber 0 and the trigger
};

struct SetRow {
  SetAction action;
  uint16_t offset;  // of the value in ErrCtlData
};

// By position, from 6 to 42.
#define DIZEZ_SET_ROW(position, name, field, type, access, set, log) {SetAction::k##set, kOff##field},
constexpr SetRow kSetRows[] = {DIZEZ_OWN_PROPERTIES(DIZEZ_SET_ROW)};
#undef DIZEZ_SET_ROW
static_assert(sizeof kSetRows / sizeof kSetRows[0] == kLastOwnPosition - kFirstOwnPosition + 1);

// The buffer GetModuleFileName is first given; a longer path grows it.
constexpr int kModuleNameBuffer = 260;
// Past this a path is taken as one that cannot be obtained, never cut.
constexpr int kModuleNameLimit = 1 << 20;
// Position 5 before the host has answered: true, so that a host that cannot
// supply the value leaves the control enabled.
constexpr int16_t kEnabledUnknown = -1;

void StoreAt(HCTL hctl, uint16_t offset, const void* value, size_t size) {
  std::memcpy(reinterpret_cast<char*>(ErrCtl(hctl)) + offset, value, size);
}

int16_t Low16(LPARAM value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uintptr_t>(value) & 0xFFFF));
}

// The full path of the running application; "" when it cannot be obtained.
// A result equal to the buffer size means the path was cut: grow and retry.
std::string ApplicationFileName() {
  const HINSTANCE application = VBGetHInstance();
  std::string buffer;
  for (int size = kModuleNameBuffer; size <= kModuleNameLimit; size *= 2) {
    buffer.assign(static_cast<size_t>(size), '\0');
    const int length = GetModuleFileName(application, buffer.data(), size);
    if (length <= 0) return std::string();
    if (length < size) {
      buffer.resize(static_cast<size_t>(length));
      return buffer;
    }
  }
  return std::string();
}

void SetModuleFileName(HCTL hctl) {
  ReleaseStringProperty(hctl, kOffErrorEXEName);
  if (VBGetMode() == MODE_DESIGN) return;  // left without a handle
  const std::string path = ApplicationFileName();
  ReplaceStringProperty(hctl, kOffErrorEXEName, path.c_str());
}

// A text this long or shorter is copied on the stack.
constexpr size_t kShortText = 256;

// The text is copied before the old handle goes, so that a host that hands
// over the text of the very handle being replaced is still read safely.
void SetString(HCTL hctl, uint16_t offset, LPARAM value) {
  const char* source = reinterpret_cast<const char*>(value);
  if (source == nullptr) source = "";
  const size_t length = std::strlen(source);
  if (length < kShortText) {
    char text[kShortText];
    std::memcpy(text, source, length + 1);
    ReplaceStringProperty(hctl, offset, text);
    return;
  }
  const std::string text(source, length);
  ReplaceStringProperty(hctl, offset, text.c_str());
}

}  // namespace

LRESULT TriggerError(HCTL hctl, HWND window) {
  ErrCtl(hctl)->ErrorResult = 0;
  if (ErrCtl(hctl)->ErrorNumber == 0 && ErrCtl(hctl)->LogOnly == 0) return 0;
  if (VBGetMode() == MODE_DESIGN) return 0;
  int16_t enabled = kEnabledUnknown;
  VBGetControlProperty(hctl, kPosEnabled, &enabled);
  if (enabled == 0) {
    ErrCtl(hctl)->ErrorResult = kResultNotEnabled;
    return 0;
  }
  // A failed cache load is not examined: the pass then reads the table file.
  RefreshTableCache(hctl);
  // The nesting bound of passes started from event handlers is kept there.
  ProcessError(hctl, window);
  return 0;
}

LRESULT SetErrCtlProperty(HCTL hctl, HWND window, USHORT position, LPARAM value) {
  const SetRow& row = kSetRows[position - kFirstOwnPosition];
  switch (row.action) {
    case SetAction::kIgnore:
      break;
    case SetAction::kStoreShort: {
      const int16_t low = Low16(value);
      StoreAt(hctl, row.offset, &low, sizeof low);
      break;
    }
    case SetAction::kStoreLong: {
      const auto all = static_cast<int32_t>(static_cast<uint32_t>(value));
      StoreAt(hctl, row.offset, &all, sizeof all);
      break;
    }
    case SetAction::kStoreByte: {
      const auto low = static_cast<uint8_t>(static_cast<uintptr_t>(value) & 0xFF);
      StoreAt(hctl, row.offset, &low, sizeof low);
      break;
    }
    case SetAction::kReplaceString:
      SetString(hctl, row.offset, value);
      break;
    case SetAction::kModuleFileName:
      SetModuleFileName(hctl);
      break;
    case SetAction::kErrorNumber:
      ErrCtl(hctl)->ErrorNumber = Low16(value);
      return TriggerError(hctl, window);
    case SetAction::kLogOnly:
      ErrCtl(hctl)->LogOnly = Low16(value);
      if (ErrCtl(hctl)->LogOnly == 0) break;
      ErrCtl(hctl)->ErrorNumber = 0;
      return TriggerError(hctl, window);
  }
  return 0;
}
