// The live control instances of the process: their handles (each with a
// segment of its own in the high 16 bits), their windows, and their records,
// which the host moves to fresh memory whenever a string is created while a
// task checks record pointers, so that a control keeping a record pointer
// across such a call is caught.
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "vbhost/desktop.h"
#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

// Segment 0 is never given out, so no live control has the handle 0 and the first place of
// bySegment stays null.
constexpr uint32_t kFirstSegment = 1;
constexpr uint32_t kSegmentCount = 0x10000;  // segments 1 to 0xFFFF

// The three lookups point at controls without owning them; only removed owns its entries. A
// control must therefore leave the lookups before it is destroyed.
struct Registry {
  uint32_t nextSegment = kFirstSegment;
  std::map<HCTL, ControlImpl*> controls;  // ordered: relocation order is stable
  std::vector<ControlImpl*> bySegment;    // the same, indexed by segment
  std::unordered_map<HWND, ControlImpl*> windows;
  std::vector<std::unique_ptr<ControlImpl>> removed;  // removed while running
};

Registry& TheRegistry() {
  static auto* registry = new Registry();
  return *registry;
}

}  // namespace

// Starts at the segment after the last one given out, so the handle of a destroyed control is not
// reused until the numbering has come round. After 0xFFFF comes 1 again. Throws when every segment
// belongs to a live control.
HCTL RegisterControl(ControlImpl* control) {
  Registry& registry = TheRegistry();
  // Segments go round only after every one has been used, skipping live ones.
  for (uint32_t tries = 0; tries < kSegmentCount; ++tries) {
    const uint32_t segment = registry.nextSegment;
    registry.nextSegment = segment + 1 < kSegmentCount ? segment + 1 : kFirstSegment;
    const HCTL hctl = segment << kControlSegmentShift;
    if (registry.controls.count(hctl) == 0) {
      registry.controls.emplace(hctl, control);
      if (registry.bySegment.size() <= segment) {
        registry.bySegment.resize(segment + 1);
        // Growing the vector may move its storage, so the published pointer and size have to be
        // set anew each time.
        g_liveControls = {registry.bySegment.data(), registry.bySegment.size()};
      }
      registry.bySegment[segment] = control;
      return hctl;
    }
  }
  throw Error(ErrorKind::CreateFailed, "no free control segment is left");
}

void UnregisterControl(HCTL hctl) {
  Registry& registry = TheRegistry();
  if (registry.controls.erase(hctl) != 0) {
    // The place is cleared and the vector never shrinks, so g_liveControls stays valid. A handle
    // that is not registered changes nothing.
    registry.bySegment[hctl >> kControlSegmentShift] = nullptr;
  }
}

void MapWindow(HWND window, ControlImpl* control) {
  if (window != 0) TheRegistry().windows[window] = control;
}

void UnmapWindow(HWND window) {
  TheRegistry().windows.erase(window);
}

constinit LiveControls g_liveControls;

// Records the fault and returns null, so a failed lookup can return this call's result directly.
ControlImpl* UnknownControl(HCTL hctl, const char* caller) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", hctl);
  RecordFault(std::string(caller) + ": unknown control handle " + text);
  return nullptr;
}

ControlImpl* ControlOfWindow(HWND window) {
  const Registry& registry = TheRegistry();
  const auto found = registry.windows.find(window);
  return found != registry.windows.end() ? found->second : nullptr;
}

constinit int g_checkingTasks = 0;

void CountCheckingTask(int change) {
  g_checkingTasks += change;
}

void CountDurableTask(int change) {
  static int durableTasks = 0;
  durableTasks += change;
  // The setting is passed on at each change and stays on until the last durable task has been
  // counted off.
  desktop::SetDurableWrites(durableTasks > 0);
}

void RelocateEveryRecord() {
  // Relocate must not register or unregister a control, because this loop is walking that very
  // map.
  for (const auto& [hctl, control] : TheRegistry().controls) control->Relocate();
}

void Bury(std::unique_ptr<ControlImpl> control) {
  TheRegistry().removed.push_back(std::move(control));
}

// Disposes of a removed control once it no longer runs; before that it does nothing and has to be
// called again. If the control is found in the list, the pointer is dead when this returns.
void BuryIfDone(ControlImpl* control) {
  if (!control->removed || ControlIsRunning(control)) return;
  auto& removed = TheRegistry().removed;
  for (auto it = removed.begin(); it != removed.end(); ++it) {
    if (it->get() == control) {
      // The control is taken out of the list before Dispose, so the list is whole while Dispose
      // runs. The local pointer destroys it on return.
      std::unique_ptr<ControlImpl> done = std::move(*it);
      removed.erase(it);
      done->Dispose();
      return;
    }
  }
}

size_t FieldWidth(uint8_t dataType) {
  switch (dataType) {
    case DT_ENUM:
      return sizeof(uint8_t);
    case DT_SHORT:
    case DT_BOOL:
      return sizeof(int16_t);
    case DT_LONG:
      return sizeof(int32_t);
    case DT_HSZ:
      return sizeof(HSZ);
    default:
      // A width of 0 marks an unknown type, and callers must rule that out before they check
      // bounds with it.
      return 0;
  }
}

// The bytes are copied because a field may lie at an odd offset, where reading through a typed
// pointer would be undefined. Short, boolean and long fields keep their sign: the bytes FF FF read
// as -1, while an enumeration byte FF reads as 255.
int64_t LoadField(const void* record, uint16_t offset, uint8_t dataType) {
  const auto* at = static_cast<const uint8_t*>(record) + offset;
  switch (dataType) {
    case DT_ENUM:
      return *at;
    case DT_SHORT:
    case DT_BOOL: {
      int16_t value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    case DT_LONG: {
      int32_t value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    case DT_HSZ: {
      HSZ value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    default:
      return 0;
  }
}

// Cuts the value to the field's width without a range check, which is left to ToLParam: 65535
// stored as DT_SHORT reads back as -1, and 256 stored as DT_ENUM as 0. Only the field's own bytes
// change, and an unknown type stores nothing.
void StoreField(void* record, uint16_t offset, uint8_t dataType, int64_t value) {
  auto* at = static_cast<uint8_t*>(record) + offset;
  switch (dataType) {
    case DT_ENUM:
      *at = static_cast<uint8_t>(value);
      break;
    case DT_SHORT:
    case DT_BOOL: {
      const auto field = static_cast<int16_t>(value);
      std::memcpy(at, &field, sizeof field);
      break;
    }
    case DT_LONG: {
      const auto field = static_cast<int32_t>(value);
      std::memcpy(at, &field, sizeof field);
      break;
    }
    case DT_HSZ: {
      const auto field = static_cast<HSZ>(value);
      std::memcpy(at, &field, sizeof field);
      break;
    }
    default:
      break;
  }
}

}  // namespace dizez::vbhost
