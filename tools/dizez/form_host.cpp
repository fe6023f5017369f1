// Loading form files into the host and saving a form's controls.
#include "form_host.h"

#include "files.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Replays parsed controls on a host form and reads a form's controls back into the same records.
// Loading adds a control, sets its properties in file order, and calls Loaded only after the last
// control; the host's Error is rethrown as Failure with the place it belongs to.
constexpr char kNameProperty[] = "Name";
constexpr char kIndexProperty[] = "Index";

// The standard flag matters: a property called Name that is not a standard one is still saved.
bool LeftOut(const PropertyInfo& info) {
  return info.standard && (info.name == kNameProperty || info.name == kIndexProperty);
}

}  // namespace

void LoadForm(Form& form, const FormFile& file, const std::string& fileName) {
  for (const SavedControl& saved : file.controls) {
    Control* control = nullptr;
    try {
      control = &form.AddControl(saved.className, saved.name);
    } catch (const Error& error) {
      throw Failure(AtLine(fileName, saved.line, error.what()));
    }
    for (const SavedProperty& property : saved.properties) {
      try {
        form.SetSavedProperty(*control, property.name, property.value);
      } catch (const Error& error) {
        throw Failure(AtLine(fileName, property.line, error.what()));
      }
    }
  }
  try {
    form.Loaded();
  } catch (const Error& error) {
    throw Failure(Shortened(fileName) + ": " + error.what());
  }
}

void LoadFormFile(Form& form, const std::string& fileName) {
  // The whole file is parsed before LoadForm touches the form, so a syntax error leaves the form
  // unchanged.
  LoadForm(form, ParseForm(ReadWholeFile(fileName), fileName), fileName);
}

FormFile SaveForm(Form& form) {
  FormFile file;
  for (Control* control : form.Controls()) {
    SavedControl saved;
    saved.className = control->ClassName();
    saved.name = control->Name();
    for (const PropertyInfo& info : control->Properties()) {
      if (!info.saved || LeftOut(info)) continue;
      saved.properties.push_back({info.name, form.GetSavedProperty(*control, info.name), 0});
    }
    file.controls.push_back(std::move(saved));
  }
  return file;
}

}  // namespace dizez::tool
