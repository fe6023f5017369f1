// The window face on the real desktop: its message boxes and dialogs are the
// desktop's own windows (face.cpp), so there is no module of windows to
// start and no display to name; the desktop always has one.
#include <memory>
#include <string>

namespace win::ui {

// As win/window_face.h names them, whose face interface is our own
// desktop's (its resources are the stand-in's records).
class WindowFace;
bool DisplayNamed();
std::shared_ptr<WindowFace> StartWindowFace(std::string* error);

bool DisplayNamed() {
  return true;
}

std::shared_ptr<WindowFace> StartWindowFace(std::string* error) {
  if (error != nullptr) *error = "the desktop's own windows show the boxes; no face module starts";
  return nullptr;
}

}  // namespace win::ui
