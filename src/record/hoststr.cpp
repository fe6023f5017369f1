// Host strings owned by the control's record: read and replace them with the
// record fetched afresh for every access.
#include "record/hoststr.h"

#include <cstring>

namespace {

// Reads and replaces string handles by byte offset: the old handle is read from one fetch of the
// record, and the new one is stored through another, made after the host calls.
HSZ LoadHsz(const void* record, uint16_t offset) {
  HSZ value = 0;
  // Copied bytewise because an offset such as 73 is not aligned for a handle.
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
  return value;
}

void StoreHsz(void* record, uint16_t offset, HSZ value) {
  std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

}  // namespace

HSZ ReadHszAt(HCTL hctl, uint16_t offset) {
  return LoadHsz(VBDerefControl(hctl), offset);
}

const char* StringPropertyText(HCTL hctl, uint16_t offset) {
  return HszText(ReadHszAt(hctl, offset));
}

void ReleaseStringProperty(HCTL hctl, uint16_t offset) {
  const HSZ old = ReadHszAt(hctl, offset);
  if (old != 0) VBDestroyHsz(old);
  StoreHsz(VBDerefControl(hctl), offset, 0);
}

void ReplaceStringProperty(HCTL hctl, uint16_t offset, const char* text) {
  const HSZ old = ReadHszAt(hctl, offset);
  // The old string goes before text is read, so text must not point into this property's current
  // string.
  if (old != 0) VBDestroyHsz(old);
  const HSZ fresh = VBCreateHsz(ControlSegment(hctl), text);
  StoreHsz(VBDerefControl(hctl), offset, fresh);
}
