// The control's properties and events as the host sees them.
#pragma once

#include "host/vbapi.h"

// The 43 positions of the property list, ended by a zero entry.
extern const PROPLISTENTRY kErrCtlProperties[];
// ErrorTrap at index 0 and ErrorLogSet at index 1, ended by null.
extern const EVENTINFO* const kErrCtlEvents[];

enum : USHORT { kEventErrorTrap = 0, kEventErrorLogSet = 1 };
