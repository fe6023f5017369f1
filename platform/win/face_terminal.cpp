// The terminal face: shows boxes and dialogs as text on one stream and reads
// the user's answers, line by line, from another.
#include <cstdlib>
#include <string>

#include "common/ascii.h"
#include "ui_parts.h"

namespace win::ui {
namespace {

constexpr const char* kCloseWords[] = {"close", "q"};

// The button that a line names: by name, first letter or code, any case; 0
// when it names none of them.
int ButtonNamed(const std::string& line, UINT style) {
  const std::string word = ascii::Lowered(line);
  for (int button : ButtonsOf(style)) {
    const std::string name = ascii::Lowered(ButtonName(button));
    if (word == name || (word.size() == 1 && word[0] == name[0]) ||
        word == std::to_string(button)) {
      return button;
    }
  }
  return 0;
}

// The push button that a line names, by its text or first letter; Enter
// names the default one.
const DialogItem* PushButtonNamed(const std::string& line, const DialogTemplate& dialog) {
  if (line.empty()) return detail::DefaultPushButton(dialog);
  const std::string word = ascii::Lowered(line);
  for (size_t i = 0; i < dialog.itemCount; ++i) {
    const DialogItem& item = dialog.items[i];
    if (!detail::IsPushButton(item)) continue;
    const std::string text = ascii::Lowered(detail::PlainText(item.text));
    if (!text.empty() && (word == text || (word.size() == 1 && word[0] == text[0]))) return &item;
  }
  return nullptr;
}

bool IsCloseWord(const std::string& line) {
  const std::string word = ascii::Lowered(line);
  for (const char* close : kCloseWords) {
    if (word == close) return true;
  }
  return false;
}

class TerminalFace : public Face {
 public:
  TerminalFace(FILE* in, FILE* out) : in_(in), out_(out) {}

  int ShowMessageBox(const MessageBoxRequest& request) override {
    const int fallback = DefaultButtonOf(request.style);
    std::fprintf(out_, "=== %s ===\nicon: %s\n%s\nbuttons: %s (Enter: %s)\n",
                 request.caption.c_str(), IconName(request.style), request.text.c_str(),
                 detail::ButtonList(request.style).c_str(), ButtonName(fallback));
    for (;;) {
      std::fputs("answer> ", out_);
      std::fflush(out_);
      std::string line;
      if (!detail::ReadLine(in_, &line)) {
        std::fputs("\n", out_);
        return 0;
      }
      line = std::string(ascii::Trimmed(line));
      if (line.empty()) return fallback;
      if (const int button = ButtonNamed(line, request.style)) return button;
      std::fprintf(out_, "please answer one of: %s\n", detail::ButtonList(request.style).c_str());
    }
  }

  void Beep(UINT) override {
    std::fputc('\a', out_);
    std::fflush(out_);
  }

  bool RunDialog(DialogSession& session) override {
    const DialogTemplate& dialog = session.Template();
    std::fputs(RenderDialog(dialog).c_str(), out_);
    const DialogItem* enter = detail::DefaultPushButton(dialog);
    const std::string enterText = enter ? detail::PlainText(enter->text) : "";
    while (!session.Ended()) {
      if (enter) {
        std::fprintf(out_, "Enter or %c: %s; close or q: close> ",
                     enterText.empty() ? '?' : enterText[0], enterText.c_str());
      } else {
        std::fputs("close or q: close> ", out_);
      }
      std::fflush(out_);
      std::string line;
      if (!detail::ReadLine(in_, &line)) {
        std::fputs("\n", out_);
        session.Close();
        return true;  // the end of the input ends the dialog as far as it can be
      }
      line = std::string(ascii::Trimmed(line));
      if (IsCloseWord(line)) {
        session.Close();
      } else if (const DialogItem* button = PushButtonNamed(line, dialog)) {
        session.Command(button->id);
      } else {
        std::fputs("no such button\n", out_);
      }
    }
    return true;
  }

 private:
  FILE* in_;
  FILE* out_;
};

}  // namespace

std::shared_ptr<Face> MakeTerminalFace(FILE* in, FILE* out) {
  if (in == nullptr || out == nullptr) return MakeNoFace();
  return std::make_shared<TerminalFace>(in, out);
}

}  // namespace win::ui
