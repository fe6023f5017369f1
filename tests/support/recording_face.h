// A user-interface face that remembers every box, beep and dialog it was
// asked for, in order, and then lets a scripted face answer: boxes from a
// list of answers (an answer the box does not offer answers 0 and is kept
// as the scripted face's error; once the list is used up, 0), dialogs from a
// list of actions ("ok", "close").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/desktop.h"
#include "win/ui.h"

namespace dizez_test {

class RecordingFace : public win::ui::Face {
 public:
  struct Dialog {
    std::string caption;
    bool ended;  // when RunDialog returned
  };

  explicit RecordingFace(std::vector<int> answers = {}, std::vector<std::string> dialogActions = {})
      : scripted_(std::make_shared<win::ui::ScriptedFace>(
            std::move(answers), std::move(dialogActions), win::ui::MakeNoFace(), nullptr)) {}

  // A face that answers every box with answer as it is, offered or not, and
  // shows no dialog: for what the desktop itself makes of a face's answer.
  static std::shared_ptr<RecordingFace> Answering(int answer) {
    auto face = std::make_shared<RecordingFace>();
    face->fixedAnswer_ = answer;
    return face;
  }

  int ShowMessageBox(const win::ui::MessageBoxRequest& request) override {
    boxes.push_back(request);
    sequence.push_back("box");
    return fixedAnswer_ ? *fixedAnswer_ : scripted_->ShowMessageBox(request);
  }
  void Beep(win::UINT type) override {
    beeps.push_back(type);
    sequence.push_back("beep " + std::to_string(type));
    scripted_->Beep(type);
  }
  bool RunDialog(win::ui::DialogSession& session) override {
    const char* caption = session.Template().caption;
    const std::string shownCaption = caption != nullptr ? caption : "";
    sequence.push_back("dialog " + shownCaption);
    const bool shown = !fixedAnswer_ && scripted_->RunDialog(session);
    dialogs.push_back({shownCaption, session.Ended()});
    return shown;
  }

  // The scripted face's first error since the last call ("" for none).
  std::string TakeError() { return scripted_->TakeError(); }

  std::vector<win::ui::MessageBoxRequest> boxes;
  std::vector<win::UINT> beeps;
  std::vector<Dialog> dialogs;
  // "box", "beep <type>" and "dialog <caption>", in the order they came.
  std::vector<std::string> sequence;

 private:
  std::shared_ptr<win::ui::ScriptedFace> scripted_;
  std::optional<int> fixedAnswer_;
};

// Makes a recording face the current face, for one test.
inline std::shared_ptr<RecordingFace> RecordUserInterface(
    std::vector<int> answers = {}, std::vector<std::string> dialogActions = {}) {
  auto face = std::make_shared<RecordingFace>(std::move(answers), std::move(dialogActions));
  win::ui::SetFace(face);
  return face;
}

}  // namespace dizez_test
