// Helpers shared by the user-interface faces: the words of a box, the push
// buttons of a dialog, and line input.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "win/ui.h"

namespace win::ui::detail {

// "Yes, No": the buttons of a style, by name, in order.
std::string ButtonList(UINT style);
// The same, appended to out.
void AppendButtonList(std::string& out, UINT style);
// The text of a push button without its mnemonic marks ("&OK" -> "OK").
std::string PlainText(const char* text);
// The push button that Enter presses: the default one, else the first push
// button; null when the dialog has none.
const DialogItem* DefaultPushButton(const DialogTemplate& dialog);
bool IsPushButton(const DialogItem& item);
// The text with every line after the first indented to column.
std::string Indented(const std::string& text, size_t column);
// The same, appended to out.
void AppendIndented(std::string& out, std::string_view text, size_t column);
// One line from in, without its line end; false at the end of the input
// when nothing was read.
bool ReadLine(FILE* in, std::string* line);

}  // namespace win::ui::detail
