// Message texts in a table source: the escapes (\r \n \t \\ \" \xHH), the
// bare form (the rest of the line) and the quoted form ("...").
#pragma once

#include <string>
#include <string_view>

namespace dizez::tool {

// Reads the text that starts at `in` (leading blanks already skipped): the
// quoted form when it starts with a double quote, else the bare form up to
// the end, trailing blanks dropped. False with *error set when it is
// malformed (an unknown escape, a missing closing quote, words after it).
bool ReadSourceText(std::string_view in, std::string* out, std::string* error);

// The source form of bytes that ReadSourceText reads back as the same
// bytes: bare when that is plain, else quoted. Well-formed UTF-8 characters
// are written as they are; other bytes outside printable ASCII as escapes.
std::string WriteSourceText(std::string_view bytes);

}  // namespace dizez::tool
