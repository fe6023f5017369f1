// Choosing the face that shows a command's boxes and dialogs: --face, else
// DIZEZ_FACE in the environment, else auto.
#pragma once

#include <string>

#include "dizez/host.h"

namespace CLI {
class App;
}

namespace dizez::tool {

// Adds --face auto|window|terminal|scripted|none to command; scripted says
// what the scripted face does for this command ("the --answers only").
void AddFaceOption(CLI::App* command, std::string* face, const char* scripted);

// The face that --face (its text, "" when not given) or DIZEZ_FACE names;
// Auto when neither does. Throws UsageError for a name that is no face.
FaceKind ChosenFace(const std::string& option);

// Makes options' face current, answering Failure for a window face that
// cannot start. Returns the face that answers after the scripted answers.
FaceKind UseFace(const FaceOptions& options);

}  // namespace dizez::tool
