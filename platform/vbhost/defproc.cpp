// The host operations on a control instance: the record's address, the
// default control procedure (the stores a control leaves to its host), and
// a property read for the control itself. A bad control handle is a fault
// with a safe result.
#include <cstring>

#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

// Host messages start here; below are the desktop's window messages.
constexpr USHORT kHostMessageBase = VBM_CREATED;
constexpr int kFailed = -1;
constexpr int16_t kTrue16 = -1;
constexpr size_t kLargestRecord = 0x10000;

// What a bad handle dereferences to: zeroes, cleared for every use.
void* Scratch() {
  static auto* scratch = new uint8_t[kLargestRecord];
  std::memset(scratch, 0, kLargestRecord);
  return scratch;
}

void Write16(void* value, int64_t number) {
  const auto field = static_cast<int16_t>(number);
  std::memcpy(value, &field, sizeof field);
}

void Write32(void* value, int64_t number) {
  const auto field = static_cast<uint32_t>(number);
  std::memcpy(value, &field, sizeof field);
}

}  // namespace
}  // namespace dizez::vbhost

using namespace dizez::vbhost;

extern "C" {

// VBDerefControl: the record's current address, valid until the next call
// that creates a string or fires an event.
void* VBDerefControl(HCTL control) {
  ControlImpl* found = FindControl(control, "VBDerefControl");
  return found != nullptr ? found->Record() : Scratch();
}

// VBDefControlProc: stores a property set (PF_fSetData, standard
// properties); window messages go on to the desktop; 0 for the rest.
LRESULT VBDefControlProc(HCTL control, HWND window, USHORT message, USHORT wParam, LPARAM lParam) {
  CountDefaultProcCall();
  ControlImpl* found = FindControl(control, "VBDefControlProc");
  if (found == nullptr) return 0;
  if (message == VBM_SETPROPERTY) {
    const auto& properties = found->Model().properties;
    if (wParam < properties.size()) found->StoreDefault(properties[wParam], lParam);
    return 0;
  }
  if (message < kHostMessageBase) return DefWindowProc(window, message, wParam, lParam);
  return 0;
}

// VBGetControlProperty: writes the value into *value: 16 bits for integer,
// boolean and enumeration types (the record's value; the standard Enabled
// as -1 or 0), 32 bits for long ones, and for string ones a new HSZ holding
// a copy, which the caller releases. Returns 0, or -1 (nothing written) for
// a bad handle or position.
int VBGetControlProperty(HCTL control, USHORT position, void* value) {
  ControlImpl* found = FindControl(control, "VBGetControlProperty");
  if (found == nullptr) return kFailed;
  const auto& properties = found->Model().properties;
  if (position >= properties.size() || value == nullptr) {
    RecordFault("VBGetControlProperty: " + found->Name() + " has no property at position " +
                std::to_string(position));
    return kFailed;
  }
  const PropertySlot& slot = properties[position];
  const dizez::Value current = found->GetProperty(slot, false);
  if (slot.info.type == dizez::PropertyType::String) {
    Write32(value, VBCreateHsz(ControlSegment(control), std::get<std::string>(current).c_str()));
  } else if (slot.info.standard) {
    const int64_t number = std::holds_alternative<bool>(current)
                               ? (std::get<bool>(current) ? kTrue16 : 0)
                               : std::get<int64_t>(current);
    if (slot.info.type == dizez::PropertyType::Long) {
      Write32(value, number);
    } else {
      Write16(value, number);
    }
  } else {
    // The control's own values as the record holds them.
    const int64_t raw = LoadField(found->Record(), slot.prop->offset, slot.dataType);
    if (slot.dataType == DT_LONG) {
      Write32(value, raw);
    } else {
      Write16(value, raw);
    }
  }
  return 0;
}

}  // extern "C"
