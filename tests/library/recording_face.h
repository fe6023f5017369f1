// A user-interface face that remembers every box, beep and dialog it was
// asked for and hands dialogs on to a scripted face.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace errctl_test {

class RecordingFace : public win::ui::Face {
 public:
  struct Dialog {
    std::string caption;
    bool ended;
  };

  explicit RecordingFace(std::vector<std::string> dialogActions = {})
      : scripted_(std::make_shared<win::ui::ScriptedFace>(
            std::vector<int>{}, std::move(dialogActions), win::ui::MakeNoFace(), nullptr)) {}

  int ShowMessageBox(const win::ui::MessageBoxRequest& request) override {
    boxes.push_back(request);
    return 0;
  }
  void Beep(win::UINT type) override { beeps.push_back(type); }
  bool RunDialog(win::ui::DialogSession& session) override {
    const bool shown = scripted_->RunDialog(session);
    dialogs.push_back({session.Template().caption, session.Ended()});
    return shown;
  }

  std::vector<win::ui::MessageBoxRequest> boxes;
  std::vector<win::UINT> beeps;
  std::vector<Dialog> dialogs;

 private:
  std::shared_ptr<win::ui::ScriptedFace> scripted_;
};

// Installs a recording face for one test.
inline std::shared_ptr<RecordingFace> RecordUserInterface(std::vector<std::string> actions = {}) {
  auto face = std::make_shared<RecordingFace>(std::move(actions));
  win::ui::SetFace(face);
  return face;
}

}  // namespace errctl_test
