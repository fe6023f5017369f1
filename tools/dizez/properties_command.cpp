// `dizez properties`: a control's design-time property list with its
// values, as a properties window shows it, after the --set assignments;
// --save writes the form with them, over the form read.
#include <algorithm>
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "common/ascii.h"
#include "files.h"
#include "form_host.h"
#include "property_text.h"
#include "tool_command.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Lists one control's properties from a design-mode host that lives for a single command. The
// shape of the --set texts is checked first; then the library is loaded, a form is filled with one
// new control or from a file, and one control is chosen from it. The assignments change that
// control before its listing is built, and after that the form is saved and the listing printed. A
// malformed --set leaves as UsageError, while a failed assignment or choice of control leaves as
// Failure.
constexpr size_t kColumnGap = 2;
constexpr char kIndent[] = "  ";

void ApplySetting(Control& control, const std::string& setting) {
  // The first = splits the setting, so the value may hold more of them: Caption=a=b sets Caption
  // to a=b.
  const size_t assign = setting.find('=');
  if (assign == std::string::npos || assign == 0) {
    throw UsageError("--set: expected NAME=VALUE, found \"" + Shortened(setting) + "\"");
  }
  const std::string name = setting.substr(0, assign);
  try {
    // The property's own description decides how the text is read: True becomes a boolean for a
    // Bool property but stays text for a String one.
    control.Set(name, ParseSetting(control.Property(name), setting.substr(assign + 1)));
  } catch (const std::exception& error) {
    throw Failure("--set " + Shortened(setting) + ": " + error.what());
  }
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
    // With a longest name of 9 bytes, a name of 4 gets 9 - 4 + 2 = 7 spaces. The width is the
    // maximum over this same list, so the unsigned subtraction cannot wrap.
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
  if (controls.empty()) throw Failure(Shortened(options.form) + ": the form holds no control");
  if (controls.size() > 1) {
    // Their names, the first few of a long list.
    constexpr size_t kNamesShown = 8;
    std::string names;
    for (size_t i = 0; i < controls.size() && i < kNamesShown; ++i) {
      names += (i == 0 ? "" : ", ") + Shortened(controls[i]->Name());
    }
    if (controls.size() > kNamesShown) names += ", ...";
    throw Failure(Shortened(options.form) + ": the form holds " + std::to_string(controls.size()) +
                  " controls (" + names + "); name the one to list");
  }
  return *controls.front();
}

}  // namespace

int ListProperties(const PropertiesOptions& options) {
  // ApplySetting repeats this check, but here it runs before the library is loaded. front() is
  // reached only when a = was found, hence not on an empty string.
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
  FormSource source;
  try {
    host.Use(library);
    Form& form = host.CreateForm(kFormName);
    // Without a file the form gets one control named by the CONTROL argument; ChosenControl then
    // finds it by that name, or as the form's only control when no name was given.
    if (options.form.empty()) {
      source.Placed(form.AddControl(kControlClass, options.control), false);
    } else {
      source.LoadFile(form, options.form);
    }
    control = &ChosenControl(form, options);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
  // Applied in the order given, so the last of several values for one property stays. A failure
  // throws here, before the save.
  for (const std::string& setting : options.sets) ApplySetting(*control, setting);
  const std::string listing = Listing(*control);
  // Saved before anything is printed: a failed save shows only its error.
  if (!options.save.empty()) {
    WriteFileAtomically(options.save, source.Text(control->Parent()));
  }
  std::fputs(listing.c_str(), stdout);
  return kExitOk;
}

std::unique_ptr<ToolCommand> PropertiesCommandLine(CLI::App& app, UsageFormatter& usage) {
  auto properties = std::make_unique<OptionsCommand<PropertiesOptions>>(ListProperties);
  // CLI11 writes into these options while parsing, so the returned object must outlive the parse.
  PropertiesOptions& options = properties->options;
  CLI::App* command = app.add_subcommand("properties", "List a control's design-time properties");
  command->add_option("--form", options.form, "Load the controls of this form file")
      ->type_name("FILE");
  command
      ->add_option("CONTROL", options.control,
                   "The control to list (the form's only one by default)")
      ->type_name("");
  // Each --set takes one value; otherwise the vector option would also swallow the words after it,
  // such as CONTROL.
  command->add_option("--set", options.sets, "Set a design-time property first (repeatable)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  command->add_option("--save", options.save, "Save the form to this file")->type_name("FILE");
  usage.SetUsage(command,
                 "dizez properties [--form FILE] [CONTROL] [--set NAME=VALUE ...] "
                 "[--save FILE]");
  properties->command = command;
  return properties;
}

}  // namespace dizez::tool
