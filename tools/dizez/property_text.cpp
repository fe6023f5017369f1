// The text forms of property values: what NAME=VALUE and a property
// editor's text give a property, and how a properties window shows a value.
#include "property_text.h"

#include <charconv>

#include "common/ascii.h"
#include "form_file.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr char kEnumSeparator[] = " - ";
constexpr char kNameProperty[] = "Name";
// Less one for the terminating NUL that sizeof counts, which leaves 3.
constexpr size_t kEnumSeparatorSize = sizeof kEnumSeparator - 1;

// True only when the whole text is one integer that fits: "12x", " 12", "+12" and "" fail. *value
// may be changed even then ("12x" leaves 12), so it is to be used only after true.
bool ParseInteger(const std::string& text, int64_t* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return !text.empty() && error == std::errc() && stop == end;
}

}  // namespace

// The value that NAME=VALUE gives a property of this kind.
Value ParseSetting(const PropertyInfo& info, const std::string& text) {
  int64_t number = 0;
  switch (info.type) {
    case PropertyType::String:
      // A name that a form file could not keep would make the saved form
      // unreadable.
      if (info.standard && info.name == kNameProperty && !IsFormName(text)) {
        throw Failure(NotAFormName(text));
      }
      return text;
    case PropertyType::Bool:
      if (ascii::Lowered(text) == "true") return true;
      if (ascii::Lowered(text) == "false") return false;
      if (ParseInteger(text, &number)) return number;
      throw Failure(info.name + " takes True or False");
    case PropertyType::Enum:
      if (ParseInteger(text, &number)) return number;
      for (size_t i = 0; i < info.enumList.size(); ++i) {
        const std::string& entry = info.enumList[i];
        const size_t separator = entry.find(kEnumSeparator);
        const std::string label =
            separator == std::string::npos ? entry : entry.substr(separator + kEnumSeparatorSize);
        if (ascii::Lowered(text) == ascii::Lowered(entry) ||
            ascii::Lowered(text) == ascii::Lowered(label)) {
          return static_cast<int64_t>(i);
        }
      }
      {
        std::string texts;
        for (const std::string& entry : info.enumList) texts += (texts.empty() ? "" : ", ") + entry;
        throw Failure(info.name + " takes a number from 0 to " + std::to_string(info.enumMax) +
                      " or its list text (" + texts + ")");
      }
    case PropertyType::Short:
    case PropertyType::Long:
      break;
  }
  if (ParseInteger(text, &number)) return number;
  throw Failure(info.name + " takes an integer");
}

// A value as the properties window shows it.
std::string Shown(const PropertyInfo& info, const Value& value) {
  // The type held by the value decides, not info.type: a Bool property that holds an integer is
  // shown as a number.
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
  if (const auto* number = std::get_if<int64_t>(&value)) {
    // A number outside the list has no text to show and falls through to its digits.
    if (info.type == PropertyType::Enum && *number >= 0 &&
        static_cast<size_t>(*number) < info.enumList.size()) {
      return info.enumList[static_cast<size_t>(*number)];
    }
    return std::to_string(*number);
  }
  return std::get<std::string>(value);
}

}  // namespace dizez::tool
