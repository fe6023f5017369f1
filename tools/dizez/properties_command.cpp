// `dizez properties`: a control's design-time property list with its
// values, as a properties window shows it, after the --set assignments;
// --save writes the form with them.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "commands.h"
#include "common/ascii.h"
#include "files.h"
#include "form_host.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr char kEnumSeparator[] = " - ";
constexpr size_t kColumnGap = 2;
constexpr char kIndent[] = "  ";

bool ParseInteger(const std::string& text, int64_t* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return !text.empty() && error == std::errc() && stop == end;
}

// The value that NAME=VALUE gives a property of this kind.
Value ParseSetting(const PropertyInfo& info, const std::string& text) {
  int64_t number = 0;
  switch (info.type) {
    case PropertyType::String:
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
            separator == std::string::npos ? entry : entry.substr(separator + 3);
        if (ascii::Lowered(text) == ascii::Lowered(entry) ||
            ascii::Lowered(text) == ascii::Lowered(label)) {
          return static_cast<int64_t>(i);
        }
      }
      throw Failure(info.name + " takes a number from 0 to " + std::to_string(info.enumMax) +
                    " or its list text");
    case PropertyType::Short:
    case PropertyType::Long:
      break;
  }
  if (ParseInteger(text, &number)) return number;
  throw Failure(info.name + " takes an integer");
}

void ApplySetting(Control& control, const std::string& setting) {
  const size_t assign = setting.find('=');
  if (assign == std::string::npos || assign == 0) {
    throw UsageError("--set: expected NAME=VALUE, found \"" + Shortened(setting) + "\"");
  }
  const std::string name = setting.substr(0, assign);
  try {
    control.Set(name, ParseSetting(control.Property(name), setting.substr(assign + 1)));
  } catch (const std::exception& error) {
    throw Failure("--set " + Shortened(setting) + ": " + error.what());
  }
}

// A value as the properties window shows it.
std::string Shown(const PropertyInfo& info, const Value& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
  if (const auto* number = std::get_if<int64_t>(&value)) {
    if (info.type == PropertyType::Enum && *number >= 0 &&
        static_cast<size_t>(*number) < info.enumList.size()) {
      return info.enumList[static_cast<size_t>(*number)];
    }
    return std::to_string(*number);
  }
  return std::get<std::string>(value);
}

// The listing of the design-time properties, sorted by name as a
// properties window sorts them.
std::string Listing(Control& control) {
  std::vector<PropertyInfo> listed;
  for (const PropertyInfo& info : control.Properties()) {
    if (info.inDesignList) listed.push_back(info);
  }
  std::sort(listed.begin(), listed.end(), [](const PropertyInfo& a, const PropertyInfo& b) {
    return ascii::Lowered(a.name) < ascii::Lowered(b.name);
  });
  size_t width = 0;
  for (const PropertyInfo& info : listed) width = std::max(width, info.name.size());
  std::string out = control.Name() + " (" + control.ClassName() + ")\n";
  for (const PropertyInfo& info : listed) {
    out += kIndent + info.name + std::string(width - info.name.size() + kColumnGap, ' ') +
           Shown(info, control.Get(info.name)) + "\n";
  }
  return out;
}

Control& ChosenControl(Form& form, const PropertiesOptions& options) {
  if (!options.control.empty()) {
    Control* found = form.Find(options.control);
    if (found == nullptr) {
      throw Failure(Shortened(options.form) + ": the form has no control named " +
                    Shortened(options.control));
    }
    return *found;
  }
  const std::vector<Control*> controls = form.Controls();
  if (controls.size() != 1) {
    throw Failure(Shortened(options.form) + ": the form holds " + std::to_string(controls.size()) +
                  " controls; name the one to list");
  }
  return *controls.front();
}

}  // namespace

int ListProperties(const PropertiesOptions& options) {
  for (const std::string& setting : options.sets) {
    if (setting.find('=') == std::string::npos || setting.front() == '=') {
      throw UsageError("--set: expected NAME=VALUE, found \"" + Shortened(setting) + "\"");
    }
  }
  const std::shared_ptr<Library> library = LoadControlLibrary();
  HostOptions hostOptions;
  hostOptions.mode = Mode::Design;
  Host host(hostOptions);
  Control* control = nullptr;
  try {
    host.Use(library);
    Form& form = host.CreateForm(kFormName);
    if (options.form.empty()) {
      form.AddControl(kControlClass, options.control);
    } else {
      LoadFormFile(form, options.form);
    }
    control = &ChosenControl(form, options);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
  for (const std::string& setting : options.sets) ApplySetting(*control, setting);
  const std::string listing = Listing(*control);
  // Saved before anything is printed: a failed save shows only its error.
  if (!options.save.empty()) {
    WriteFileAtomically(options.save, FormatForm(SaveForm(control->Parent())));
  }
  std::fputs(listing.c_str(), stdout);
  return kExitOk;
}

}  // namespace dizez::tool
