// The seams through which the desktop reaches the person at the machine:
// every message box and dialog goes through the current face, and every
// warning to the warning sink. The application that hosts the control
// chooses both; a face of its own (a graphical one) implements Face.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/desktop.h"
#include "win/dialog_layout.h"

namespace win::ui {

struct MessageBoxRequest {
  HWND owner;
  std::string text;
  std::string caption;  // "Error" when the caller gave none
  UINT style;
};

// The buttons a style offers, left to right, and the default one.
std::vector<int> ButtonsOf(UINT style);
int DefaultButtonOf(UINT style);
// The same buttons without an allocation, for the paths every box takes.
struct ButtonRow {
  int ids[3];
  size_t count;
  const int* begin() const { return ids; }
  const int* end() const { return ids + count; }
  bool empty() const { return count == 0; }
  // Whether answer is one of the buttons.
  bool Has(int answer) const;
};
ButtonRow ButtonRowOf(UINT style);
const char* ButtonName(int answer);  // "OK", "Cancel", ..., "" for others
const char* IconName(UINT style);    // "stop", "question", "exclamation", "information", "none"

// A dialog while it runs, as a face sees it.
class DialogSession {
 public:
  virtual ~DialogSession() = default;
  virtual const DialogTemplate& Template() const = 0;
  virtual HINSTANCE Module() const = 0;
  virtual void Command(int id) = 0;  // WM_COMMAND with wParam id
  virtual void Close() = 0;          // WM_CLOSE
  virtual bool Ended() const = 0;
};

class Face {
 public:
  virtual ~Face() = default;
  // The answer, one of the offered buttons, or 0: the box cannot be shown.
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
  virtual void Beep(UINT type) { (void)type; }
  // Runs the dialog until it has ended. false: it cannot be shown.
  virtual bool RunDialog(DialogSession& session) = 0;
};

// The dialog drawn as text: a character grid laid out from dialog units (4
// across a column, 8 down a row), the frame with the caption in its title
// bar ("[x]" for a system menu), static texts at their places (centred ones
// centred in their rectangle, right ones to its right edge, long ones
// wrapped within it), icons as "[*]", bitmaps as "[#]", black frames as
// boxes, push buttons as "[ OK ]" and the default one as
// "[> OK <]". Lines end in '\n'.
std::string RenderDialog(const DialogTemplate& dialog);

// The face in use; at start the "none" face.
void SetFace(std::shared_ptr<Face> face);
std::shared_ptr<Face> CurrentFace();
// Whether face is the one in use, without taking a share of it (asked
// after every property set, so read in place; null until a face is set).
extern constinit const Face* g_currentFace;
inline bool IsCurrentFace(const Face* face) {
  return face != nullptr && g_currentFace == face;
}

// Interrupted input: while set, a terminal face that waits for a line, or
// is about to, reads none (its box answers 0, its dialog closes). Safe to
// call from a signal handler, so that an interrupt that comes just before
// the read starts cannot leave it waiting.
void SetInputInterrupted(bool interrupted);

// None: no box or dialog can be shown (answer 0, dialog result -1).
std::shared_ptr<Face> MakeNoFace();
// Terminal: shows boxes and dialogs on out and reads the answers from in.
std::shared_ptr<Face> MakeTerminalFace(FILE* in, FILE* out);

// Scripted: answers boxes from a list, in order; dialogs from a list of
// actions ("ok" presses the default push button, "close" closes). When the
// list is used up, the fallback face answers. Each box and dialog is also
// written to trace (when not null). An answer the box does not offer is an
// error: the box answers 0, and the error is kept for the application.
class ScriptedFace : public Face {
 public:
  ScriptedFace(std::vector<int> answers, std::vector<std::string> dialogActions,
               std::shared_ptr<Face> fallback, FILE* trace);
  int ShowMessageBox(const MessageBoxRequest& request) override;
  void Beep(UINT type) override;
  bool RunDialog(DialogSession& session) override;
  // The first error since the last call, or "" for none; clears it.
  std::string TakeError();
  bool HasError() const { return !error_.empty(); }
  // The answers that no box has taken yet.
  size_t UnusedAnswers() const { return answers_.size() - next_; }

 private:
  std::vector<int> answers_;
  size_t next_ = 0;
  std::vector<std::string> dialogActions_;
  size_t nextAction_ = 0;
  std::shared_ptr<Face> fallback_;
  FILE* trace_;
  std::string error_;
};

}  // namespace win::ui

namespace win::diag {

// Where the desktop's warnings go: a file that could not be opened, read or
// written (named, with the reason), and what OutputDebugString gives. A
// text repeated within one scope is given once; NewWarningScope starts the
// next scope. No sink (the default): warnings are dropped.
using WarningSink = std::function<void(const std::string& text)>;
void SetWarningSink(WarningSink sink);
void NewWarningScope();

}  // namespace win::diag
