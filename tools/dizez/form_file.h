// Form files: the saved design-time configuration of a form's controls, as
// text in the BASIC host's style, one block per control:
//
//   ' comment
//   Begin DIzez DIzez1
//      ErrorTableName  =   "orders.tbl"
//      LogEnabled      =   -1
//   End
//
// Strings are quoted with doubled inner quotes, integers bare, and a
// boolean property -1 (true) or 0, as the host saves it. A line whose first non-blank character is ' is a comment,
// and a comment may follow a value. Saving over a form that was read keeps
// its lines but for the values that changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dizez/host.h"

namespace dizez::tool {

struct SavedProperty {
  std::string name;
  // int64_t for integers (-1 and 0 included), bool for True/False,
  // std::string for "...": the type the text gives, since the file does
  // not know its properties' types; the host types them when it sets them.
  Value value;
  int line = 0;
  size_t valueStart = 0, valueEnd = 0;  // the value's bytes in its line, as read
};

struct SavedControl {
  std::string className;
  std::string name;
  int line = 0;  // of its Begin line
  std::vector<SavedProperty> properties;
  int endLine = 0;                    // of its End line
  size_t nameStart = 0, nameEnd = 0;  // the name's bytes in its Begin line
};

struct FormFile {
  std::vector<SavedControl> controls;
  std::vector<std::string> lines;  // the text read, line by line, each with its line end
};

// The form format's rule for class, control and property names: a letter,
// then letters, digits, underscores and full stops ("About..."). Anything
// else would not survive a save and a new reading of the form.
bool IsFormName(std::string_view word);
// Why a control name is refused, for an error line.
std::string NotAFormName(const std::string& name);

// One control as it is to be saved over a form that was read: its block
// there (-1: a control placed since, written whole) and the properties to
// write: over a block, only those changed since it was read (each rewritten
// in its line, or added before End); else all of them.
struct ControlToSave {
  int block = -1;
  std::string className;
  std::string name;
  std::vector<SavedProperty> properties;
};

// The text of read with its controls as given, in the same order: the
// lines of a block whose control is not given are left out, every other
// line of read is kept as it was (comments, blanks, order, line ends);
// controls placed since follow, written whole. Throws Failure as
// FormatForm does.
std::string FormatFormOver(const FormFile& read, const std::vector<ControlToSave>& controls);

// Reads a form file's text. Throws Failure("file:line: message") at the
// first error; any bytes at all are safe to give it.
FormFile ParseForm(const std::string& text, const std::string& fileName);

// The text of a form file. Throws Failure naming the control and property
// whose text holds a line break, which a form file cannot keep.
std::string FormatForm(const FormFile& form);

// The form file's text of one value: "..." with doubled quotes, True or
// False, or the decimal integer; each reads back as the value it was.
std::string FormatFormValue(const Value& value);

// A boolean property's value as the host saves it with a form: the integer
// -1 (true) or 0, which reads back as that integer and sets the property
// to the same boolean.
Value SavedBoolean(bool flag);

}  // namespace dizez::tool
