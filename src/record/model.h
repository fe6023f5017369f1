// The control's properties and events as the host sees them, and the
// result values the control gives of itself.
#pragma once

#include "host/vbapi.h"

// The 43 positions of the property list, ended by a zero entry.
extern const PROPLISTENTRY kErrCtlProperties[];
// ErrorTrap at index 0 and ErrorLogSet at index 1, ended by null.
extern const EVENTINFO* const kErrCtlEvents[];

enum : USHORT { kEventErrorTrap = 0, kEventErrorLogSet = 1 };

// ErrorResult after a trigger that nests deeper than the passes may.
constexpr int16_t kResultNestedTooDeep = -2;
// ErrorResult after a trigger while the host's standard property at
// position 5 reads 0.
constexpr int16_t kResultNotEnabled = -1;
