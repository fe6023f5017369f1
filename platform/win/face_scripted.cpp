// The scripted face: answers boxes and dialogs from lists given in advance,
// hands over to a fallback face when a list is used up, and writes what it
// was shown to a trace.
#include <string>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "ui_parts.h"

namespace win::ui {
namespace {

// Actions are lowered before they are compared, so these words must stay in lower case.
constexpr const char* kActionOk = "ok";
constexpr const char* kActionClose = "close";

// Gives the lowered button name in quotes, or the bare number when ButtonName has none for it, so
// an error can still show the bad value.
std::string AnswerWord(int answer) {
  const std::string name = ButtonName(answer);
  return name.empty() ? std::to_string(answer) : '"' + ascii::Lowered(name) + '"';
}

// The box and its answer, written to the trace at once (one write on an
// unbuffered stream such as standard error). afterList: the face behind the
// list answered, the listed answers being used up.
void TraceBox(FILE* trace, const MessageBoxRequest& request, int answer, bool afterList) {
  constexpr std::string_view kTextLabel = "  text: ";
  const char* name = ButtonName(answer);
  std::string entry;
  entry.reserve(128 + request.caption.size() + request.text.size());
  entry += "message box \"";
  entry += request.caption;
  entry += "\"\n  icon: ";
  entry += IconName(request.style);
  entry += '\n';
  entry += kTextLabel;
  detail::AppendIndented(entry, request.text, kTextLabel.size());
  entry += "\n  buttons: ";
  detail::AppendButtonList(entry, request.style);
  entry += " (default ";
  entry += ButtonName(DefaultButtonOf(request.style));
  entry += ")\n  answer: ";
  // An answer of 0 reaches here when a listed answer was refused or nobody could answer.
  entry += *name ? name : "0 (none)";
  if (afterList) entry += ", after the listed answers";
  entry += '\n';
  std::fwrite(entry.data(), 1, entry.size(), trace);
  std::fflush(trace);
}

}  // namespace

ScriptedFace::ScriptedFace(std::vector<int> answers, std::vector<std::string> dialogActions,
                           std::shared_ptr<Face> fallback, FILE* trace)
    : answers_(std::move(answers)),
      dialogActions_(std::move(dialogActions)),
      fallback_(std::move(fallback)),
      trace_(trace) {}

// Takes one listed answer per box, even one the box doesn't offer: that box then returns 0 and the
// fallback isn't asked. With two listed answers, the third box is the first to reach the fallback.
int ScriptedFace::ShowMessageBox(const MessageBoxRequest& request) {
  int answer = 0;
  bool afterList = false;
  if (next_ < answers_.size()) {
    const int scripted = answers_[next_++];
    if (ButtonRowOf(request.style).Has(scripted)) {
      answer = scripted;
    } else if (error_.empty()) {
      // Only the first error is kept until TakeError collects it; later ones are dropped.
      error_ = "scripted answer " + AnswerWord(scripted) +
               " is not offered by the box; its buttons are " + detail::ButtonList(request.style);
    }
  } else if (fallback_) {
    answer = fallback_->ShowMessageBox(request);
    // With no answers listed from the start, the fallback's answer is traced without the "after
    // the listed answers" note.
    afterList = !answers_.empty();
  }
  if (trace_) TraceBox(trace_, request, answer, afterList);
  return answer;
}

// Silent while listed answers remain; a beep uses none of them up.
void ScriptedFace::Beep(UINT type) {
  if (next_ >= answers_.size() && fallback_) fallback_->Beep(type);
}

// nextAction_ carries over from one dialog to the next, and a single dialog may take several
// actions if its procedure doesn't end it at once.
bool ScriptedFace::RunDialog(DialogSession& session) {
  const DialogTemplate& dialog = session.Template();
  if (trace_) {
    std::fprintf(trace_, "dialog \"%s\"\n%s", dialog.caption ? dialog.caption : "",
                 RenderDialog(dialog).c_str());
  }
  while (!session.Ended()) {
    if (nextAction_ >= dialogActions_.size()) {
      if (fallback_) {
        if (trace_) std::fputs("  action: (fallback)\n", trace_);
        // The fallback takes over the same session midway, and its result is passed on, so a false
        // still reaches the caller.
        return fallback_->RunDialog(session);
      }
      if (trace_) std::fputs("  action: close (no action left)\n", trace_);
      session.Close();
      // The procedure may ignore WM_CLOSE and leave Ended() false; without the break this loop
      // would then never finish.
      break;
    }
    const std::string action = ascii::Lowered(dialogActions_[nextAction_++]);
    // Without a DefPushButton this is the first push button, so "ok" fails only in a dialog that
    // has none.
    const DialogItem* button = detail::DefaultPushButton(dialog);
    if (action == kActionOk && button) {
      if (trace_) std::fprintf(trace_, "  action: ok (command %d)\n", button->id);
      session.Command(button->id);
    } else if (action == kActionClose) {
      if (trace_) std::fputs("  action: close\n", trace_);
      session.Close();
    } else {
      if (error_.empty()) {
        error_ = "scripted dialog action \"" + action + "\" is not known" +
                 (action == kActionOk ? " here: the dialog has no push button" : "") +
                 "; the actions are ok and close";
      }
      if (trace_) std::fprintf(trace_, "  action: %s is not known; close\n", action.c_str());
      session.Close();
    }
  }
  if (trace_) std::fflush(trace_);
  return true;
}

std::string ScriptedFace::TakeError() {
  if (error_.empty()) return std::string();  // the usual case, after every property set
  // The exchange leaves error_ empty, which lets the next error be recorded.
  return std::exchange(error_, std::string());
}

}  // namespace win::ui
