// The property-set half of the control procedure: storing a value the host
// sets, the module file name of ErrorEXEName and the error trigger.
#pragma once

#include "host/vbapi.h"

// VBM_SETPROPERTY for a position from 6 to 42. Always 0.
LRESULT SetErrCtlProperty(HCTL hctl, HWND window, USHORT position, LPARAM value);
// Starts a pass when the control is set up for one; ErrorResult tells the
// application why not. Always 0.
LRESULT TriggerError(HCTL hctl, HWND window);
