// The window face: message boxes, dialogs and the design-time window as real
// windows on the desktop. It lives in a module of its own
// (dizez-face-gtk3.so), loaded at run time only when it is chosen, so that
// nothing else links a GUI library. This header is the contract between
// the module and the programs that load it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win/ui.h"

namespace win::ui {

// One property of a design-time property list, as the window edits it.
struct DesignProperty {
  enum class Kind { Text, Choice };
  std::string name;
  Kind kind = Kind::Text;
  std::vector<std::string> choices;  // Choice: the list texts, in order
  std::string value;                 // Text: the text; Choice: the chosen list text
  bool popup = false;                // opens a pop-up ("About...") instead of being edited
};

// One control on the form of a design-time window.
struct DesignControl {
  std::string name;
  int left = 0, top = 0;  // pixels on the form
};

// What a design-time window shows and changes: the form's controls, the
// property list of the chosen control, its toolbox image, the pop-ups,
// placing, moving and removing controls, and saving. Every call runs on the
// window's thread, between its events.
class DesignSession {
 public:
  virtual ~DesignSession() = default;
  // The form and its file, marked while it holds changes not saved.
  virtual std::string Title() const = 0;
  // Whether the form holds changes that are not saved.
  virtual bool Modified() const = 0;
  virtual std::vector<DesignControl> Controls() const = 0;
  // Places a new control of the toolbox's class at left, top (pixels on
  // the form). "" when done, with its name in *name; else why not.
  virtual std::string AddControl(int left, int top, std::string* name) = 0;
  // Removes a control. "" when done, else why not.
  virtual std::string RemoveControl(const std::string& control) = 0;
  // Moves a control to left, top (pixels on the form), through its Left
  // and Top. "" when done, else why not (nothing moved then).
  virtual std::string MoveControl(const std::string& control, int left, int top) = 0;
  // The class a toolbox button places.
  virtual std::string ToolboxClass() const = 0;
  // The control's design-listed properties, in list order, with the values
  // they hold now.
  virtual std::vector<DesignProperty> Properties(const std::string& control) const = 0;
  // Sets a property from its text or list text. "" when done, else the
  // reason it was refused (nothing changed then).
  virtual std::string SetProperty(const std::string& control, const std::string& name,
                                  const std::string& value) = 0;
  // Opens the property's pop-up (runs it to its end). "" when done, else why not.
  virtual std::string OpenPopup(const std::string& control, const std::string& name) = 0;
  // Saves the form to its file; "" when done, else the reason (nothing
  // written then). The file the form was read from, "" when it has none.
  virtual std::string Save(const std::string& fileName) = 0;
  virtual std::string FileName() const = 0;
  // The control's toolbox image ("": the toolbox class's): the module's
  // bitmap resource of this id (the model's toolbox id plus 0 placed, 1
  // pressed, 3 monochrome, 6 low resolution); null when the module has none.
  virtual const Resource* ToolboxBitmap(const std::string& control, int offset) const = 0;
};

// The toolbox image variants, added to the model's toolbox bitmap id.
constexpr int kToolboxPlaced = 0;
constexpr int kToolboxPressed = 1;
constexpr int kToolboxMonochrome = 3;
constexpr int kToolboxLowResolution = 6;
// A display with at most this many lines is of low resolution.
constexpr int kLowResolutionLines = 350;

// The variant a display asks for: monochrome with one bit a pixel, low
// resolution with few lines (where the pressed image is the placed one),
// else placed or pressed.
int ToolboxVariant(int depth, int screenLines, bool pressed);

// Called once a window of the face is on the screen, with a description of
// it, one "key: value" line each: kind (box, dialog, design), title, icon,
// text, the buttons and items with their places in pixels (x y width
// height, on the screen), the dialog's base units, and the number of the
// face's windows alive. The answer presses a button: a box answer or a
// dialog command id; -1 closes the window as its close button does; 0
// leaves it to the user.
using ShownHook = int (*)(void* context, const char* description);

// The face that the module makes: a Face, and the design-time window.
class WindowFace : public Face {
 public:
  // Runs the design-time window until it is closed.
  virtual void RunDesign(DesignSession& session) = 0;
  // For tests and benchmarks: the hook (null: none).
  virtual void SetShownHook(ShownHook hook, void* context) = 0;
  // The face's windows alive now.
  virtual int LiveWindows() const = 0;
  // For tests, from any thread: ends every window of the face as if
  // unanswered (a box answers 0, a dialog cannot be shown, the design
  // window closes), so that a test that lost its way does not hang.
  virtual void AbandonAll() = 0;
};

// The module's one entry point, by this C name: starts the face on the
// display, or answers null with the reason in *error.
constexpr const char* kWindowFaceModule = "dizez-face-gtk3.so";
constexpr const char* kStartWindowFaceSymbol = "DizezStartWindowFace";
using StartWindowFaceProc = WindowFace* (*)(std::string* error);

// Whether a display is named in the environment (DISPLAY or WAYLAND_DISPLAY).
bool DisplayNamed();

// Loads the module and starts the face, once per process: later calls give
// the same face, or null with the same reason. The module is looked for
// beside the platform library, then in its dizez/ directory. Without a
// display named, it is not loaded.
std::shared_ptr<WindowFace> StartWindowFace(std::string* error);

// The terminal face on the controlling terminal (/dev/tty) when standard
// input is a terminal; null otherwise.
std::shared_ptr<Face> MakeControllingTerminalFace();

}  // namespace win::ui
