// The processing pass of one error, and the composition of its box text.
#pragma once

#include <cstdint>

#include "host/vbapi.h"

// ErrorTrap's action values.
enum : int16_t { ActionCancel = 0, ActionDefault = 1, ActionLogOnly = 2, ActionNoLog = 3 };

// Passes may nest (a handler that raises an error) to this depth.
constexpr int kMaxNestedPasses = 16;
// Passes running right now, outer and nested.
int ActivePasses();

// The whole run-time behaviour for one error; window owns the message box.
void ProcessError(HCTL hctl, HWND window);
// Replaces ErrorMessage by the composed box text and sets
// ErrorBoxParameters to the box style of level.
void ComposeMessage(HCTL hctl, int16_t level);
// The box style of a level's band.
int16_t BoxStyleForLevel(int16_t level);
