// The text forms of property values, shared by `dizez properties` and the
// design-time window.
#pragma once

#include <string>

#include "dizez/host.h"

namespace dizez::tool {

// The value that a text gives a property of this kind: strings as they
// are; booleans True or False (any case) or an integer; enumerations their
// number or list text (with or without its "N - "); integers in decimal.
// Throws Failure naming the property and what it takes.
Value ParseSetting(const PropertyInfo& info, const std::string& text);

// A value as a properties window shows it: True or False, an
// enumeration's list text, a number, or the text.
std::string Shown(const PropertyInfo& info, const Value& value);

}  // namespace dizez::tool
