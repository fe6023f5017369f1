// How the control reads and replaces the host strings its record owns. Each
// helper fetches the record afresh through the host, as the host's rules
// require: a record pointer is never kept across a call that creates a string.
#pragma once

#include <cstdint>

#include "host/vbapi.h"

// The text of a host string; "" for the handle 0. Valid until the next host
// call that creates or releases a string.
inline const char* HszText(HSZ string) {
  if (string == 0) return "";
  const char* text = VBDerefHsz(string);
  return text != nullptr ? text : "";
}

// The handle stored at offset in the control's record.
HSZ ReadHszAt(HCTL hctl, uint16_t offset);
// The text of the string property at offset; "" when it holds no handle.
// Valid until the next host call that creates or releases a string.
const char* StringPropertyText(HCTL hctl, uint16_t offset);
// Releases the handle the property holds (if any), creates a new one from
// text (segment: the high 16 bits of hctl), fetches the record again and
// stores it.
void ReplaceStringProperty(HCTL hctl, uint16_t offset, const char* text);
// Releases the handle the property holds (if any) and stores 0.
void ReleaseStringProperty(HCTL hctl, uint16_t offset);
