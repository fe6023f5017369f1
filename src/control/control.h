// The control as the host sees it: its model (property list, events,
// instance record size), the per-error reset and the control procedure.
#pragma once

#include "control/errctl.h"
#include "host/vbapi.h"

// The model that VBINITCC registers with the host.
extern const MODEL kErrCtlModel;
// The 43 positions of the property list, ended by a zero entry.
extern const PROPLISTENTRY kErrCtlProperties[];
// ErrorTrap at index 0 and ErrorLogSet at index 1, ended by null.
extern const EVENTINFO* const kErrCtlEvents[];

enum : USHORT { kEventErrorTrap = 0, kEventErrorLogSet = 1 };

// Puts the per-error properties back to their starting values.
void ResetErrorProperties(HCTL hctl);

// ErrorResult after a trigger that nests deeper than kMaxNestedPasses.
constexpr int16_t kResultNestedTooDeep = -2;
// ErrorResult after a trigger while the host's standard property at
// position 5 reads 0.
constexpr int16_t kResultNotEnabled = -1;

extern "C" LRESULT JXERRCTLPROC(HCTL hctl, HWND window, USHORT message, USHORT wParam,
                                LPARAM lParam);
