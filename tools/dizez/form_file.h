// Form files: the saved design-time configuration of a form's controls, as
// text in the BASIC host's style, one block per control:
//
//   ' comment
//   Begin DIzez DIzez1
//      ErrorTableName  =   "orders.tbl"
//      LogEnabled      =   -1
//   End
//
// Strings are quoted with doubled inner quotes, integers bare, booleans
// -1 (true) or 0. A line whose first non-blank character is ' is a comment,
// and a comment may follow a value.
#pragma once

#include <string>
#include <vector>

#include "dizez/host.h"

namespace dizez::tool {

struct SavedProperty {
  std::string name;
  Value value;  // int64_t for integers, bool for True/False, std::string for "..."
  int line = 0;
};

struct SavedControl {
  std::string className;
  std::string name;
  int line = 0;  // of its Begin line
  std::vector<SavedProperty> properties;
};

struct FormFile {
  std::vector<SavedControl> controls;
};

// Reads a form file's text. Throws Failure("file:line: message") at the
// first error; any bytes at all are safe to give it.
FormFile ParseForm(const std::string& text, const std::string& fileName);

// The text of a form file. Throws Failure naming the control and property
// whose text holds a line break, which a form file cannot keep.
std::string FormatForm(const FormFile& form);

// The form file's text of one value: "..." with doubled quotes, -1 or 0,
// or the decimal integer.
std::string FormatFormValue(const Value& value);

}  // namespace dizez::tool
