// The processing pass of one error, the composition of its box text and the
// per-error reset.
#pragma once

#include <cstdint>

#include "host/vbapi.h"
#include "record/severity.h"

// Passes may nest (a handler that raises an error) to this depth.
constexpr int kMaxNestedPasses = 16;

// The whole run-time behaviour for one error; window owns the message box.
void ProcessError(HCTL hctl, HWND window);
// Replaces ErrorMessage by the composed box text and sets
// ErrorBoxParameters to the box style of level.
void ComposeMessage(HCTL hctl, int16_t level);
// Puts the per-error properties back to their starting values.
void ResetErrorProperties(HCTL hctl);
