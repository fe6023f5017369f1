// The words of the user-interface seam that every face uses, on either
// desktop: the buttons of a box's style by name, its icon, and small text
// helpers. (Line input is our own desktop's: ui.cpp.)
#include <string>
#include <string_view>
#include <vector>

#include "ui_parts.h"

namespace win::ui {
namespace {

// Turns the bits of a message box style into buttons and words through small constant tables, and
// indents text of several lines. ButtonRowOf is the one place that maps a style to its buttons;
// the vector, the default button and the joined list all derive from it. A style it does not know
// gives an empty row, which the others pass on as an empty vector, 0 or an empty string.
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

// The order within each row matters: it is the order shown, and DefaultButtonOf picks by position.
ButtonRow ButtonRowOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK:
      return {{IDOK}, 1};
    case MB_OKCANCEL:
      return {{IDOK, IDCANCEL}, 2};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL:
      return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO:
      return {{IDYES, IDNO}, 2};
    case MB_RETRYCANCEL:
      return {{IDRETRY, IDCANCEL}, 2};
    default:
      return {{}, 0};
  }
}

bool ButtonRow::Has(int answer) const {
  for (int button : *this) {
    if (button == answer) return true;
  }
  return false;
}

std::vector<int> ButtonsOf(UINT style) {
  // Kept in a named row because begin and end must point into the same array.
  const ButtonRow row = ButtonRowOf(style);
  return std::vector<int>(row.begin(), row.end());
}

int DefaultButtonOf(UINT style) {
  const ButtonRow buttons = ButtonRowOf(style);
  if (buttons.empty()) return 0;
  // The default-button bits step by MB_DEFBUTTON2, so the division gives a zero-based position:
  // MB_DEFBUTTON3 gives 2. With MB_YESNO, which has two buttons, that lies past the end and the
  // first button, IDYES, is taken.
  const size_t index = (style & MB_DEFMASK) / MB_DEFBUTTON2;
  return index < buttons.count ? buttons.ids[index] : buttons.ids[0];
}

const char* ButtonName(int answer) {
  for (const ButtonWord& word : kButtonWords) {
    if (word.answer == answer) return word.name;
  }
  return "";
}

const char* IconName(UINT style) {
  for (const IconWord& word : kIconWords) {
    // Masked first, so button and default bits in the style do not disturb the match.
    if (word.icon == (style & MB_ICONMASK)) return word.name;
  }
  return kNoIcon;
}

namespace detail {

void AppendButtonList(std::string& out, UINT style) {
  bool first = true;
  for (int button : ButtonRowOf(style)) {
    if (!first) out += ", ";
    out += ButtonName(button);
    first = false;
  }
}

std::string ButtonList(UINT style) {
  std::string list;
  AppendButtonList(list, style);
  return list;
}

void AppendIndented(std::string& out, std::string_view text, size_t column) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      out.append(text, at);
      break;
    }
    // The newline is copied too, and the padding follows it: "a", newline, "b" at column 2 puts
    // two spaces before "b". Text that ends in a newline therefore ends in padding.
    out.append(text, at, end + 1 - at);
    out.append(column, ' ');
    at = end + 1;
  }
}

std::string Indented(const std::string& text, size_t column) {
  std::string out;
  AppendIndented(out, text, column);
  return out;
}

}  // namespace detail

}  // namespace win::ui
