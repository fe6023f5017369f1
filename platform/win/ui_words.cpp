// The words of the user-interface seam that every face uses, on either
// desktop: the buttons of a box's style by name, its icon, and small text
// helpers. (Line input is our own desktop's: ui.cpp.)
#include <string>

#include "ui_parts.h"

namespace win::ui {
namespace {

struct ButtonWord {
  int answer;
  const char* name;
};
constexpr ButtonWord kButtonWords[] = {{IDOK, "OK"},       {IDCANCEL, "Cancel"}, {IDABORT, "Abort"},
                                       {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}, {IDYES, "Yes"},
                                       {IDNO, "No"}};

struct IconWord {
  UINT icon;
  const char* name;
};
constexpr IconWord kIconWords[] = {{MB_ICONSTOP, "stop"},
                                   {MB_ICONQUESTION, "question"},
                                   {MB_ICONEXCLAMATION, "exclamation"},
                                   {MB_ICONINFORMATION, "information"}};
constexpr const char* kNoIcon = "none";

}  // namespace

std::vector<int> ButtonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK:
      return {IDOK};
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {};
  }
}

int DefaultButtonOf(UINT style) {
  const std::vector<int> buttons = ButtonsOf(style);
  if (buttons.empty()) return 0;
  const size_t index = (style & MB_DEFMASK) / MB_DEFBUTTON2;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

const char* ButtonName(int answer) {
  for (const ButtonWord& word : kButtonWords) {
    if (word.answer == answer) return word.name;
  }
  return "";
}

const char* IconName(UINT style) {
  for (const IconWord& word : kIconWords) {
    if (word.icon == (style & MB_ICONMASK)) return word.name;
  }
  return kNoIcon;
}

namespace detail {

std::string ButtonList(UINT style) {
  std::string list;
  for (int button : ButtonsOf(style)) {
    if (!list.empty()) list += ", ";
    list += ButtonName(button);
  }
  return list;
}

std::string Indented(const std::string& text, size_t column) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out.append(column, ' ');
  }
  return out;
}

}  // namespace detail

}  // namespace win::ui
