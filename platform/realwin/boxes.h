// The host's choice of who answers the control's message boxes on the real
// desktop (boxes.cpp): the desktop's own windows, or a face of our own
// desktop that needs no window.
#pragma once

#include <memory>

#include "dizez/host.h"
#include "win/ui.h"

namespace dizez::realwin {

// The face that answers after the listed answers, and the one that answers
// boxes without a window (null: the desktop's own windows answer them).
struct BoxFace {
  FaceKind kind;  // None, Terminal or Window
  std::shared_ptr<win::ui::Face> face;
};
// The faces that options ask for. Auto: the face DIZEZ_FACE names; else
// the text face on the console when standard input is one; else the
// desktop's windows where it can show one; else none. Terminal: the text
// face on the console, else on standard input and output. Throws Error
// (LoadFailed) when Window is asked for and the desktop shows no window.
BoxFace ChooseBoxFace(const FaceOptions& options);
// Makes face the one that answers boxes (null: the desktop's windows), with
// the listed answers and the trace of options in front of it.
void UseBoxFace(const FaceOptions& options, std::shared_ptr<win::ui::Face> face);
// The listed answers in front of the face that answers boxes; null when
// there are none (or the desktop's windows answer).
win::ui::ScriptedFace* BoxScript();
// While set, the text face reads no answer (its box answers 0).
void SetBoxInputInterrupted(bool interrupted);

}  // namespace dizez::realwin
