// The design-time window's view of a form: the host's property list with
// the access rules of design mode, values in the text a properties window
// shows, and the form file that `dizez properties --save` writes.
#include "design_session.h"

#include <exception>

#include "files.h"
#include "form_host.h"
#include "property_text.h"

namespace dizez::tool {
namespace {

// Answers the design-time window's questions about one form by reading the live controls on each
// call, so no copy of their values can go stale. Controls are addressed by name and looked up
// again every time. Edits, pop-ups and saving report failure as text, with an empty string for
// success, and turn standard exceptions into that text. The session itself keeps just a reference
// to the form and the current file name.
constexpr int kTwipsPerPixel = 15;  // the host's positions are in twips
constexpr const char* kTrue = "True";
constexpr const char* kFalse = "False";

}  // namespace

// The form is held by reference and must outlive the session.
FormDesignSession::FormDesignSession(Form& form, std::string fileName)
    : form_(form), fileName_(std::move(fileName)) {}

Control* FormDesignSession::Find(const std::string& name) const {
  return form_.Find(name);
}

std::string FormDesignSession::Title() const {
  return form_.Name() + " - " + (fileName_.empty() ? std::string("new form") : fileName_);
}

std::vector<win::ui::DesignControl> FormDesignSession::Controls() const {
  std::vector<win::ui::DesignControl> controls;
  for (Control* control : form_.Controls()) {
    const auto position = [&](const char* name) {
      const Value value = control->Get(name);
      const auto* number = std::get_if<int64_t>(&value);
      // Division drops the fraction: 1510 twips give 100 pixels. A value that is not held as a
      // 64-bit integer puts the control at 0.
      return number ? static_cast<int>(*number / kTwipsPerPixel) : 0;
    };
    controls.push_back({control->Name(), position("Left"), position("Top")});
  }
  return controls;
}

// A design-only string property (neither read nor set by application code)
// is edited through the control's pop-up, not as text.
std::vector<win::ui::DesignProperty> FormDesignSession::Properties(const std::string& name) const {
  std::vector<win::ui::DesignProperty> properties;
  Control* control = Find(name);
  if (control == nullptr) return properties;
  for (const PropertyInfo& info : control->Properties()) {
    // Properties outside the design list are skipped before their values are read.
    if (!info.inDesignList) continue;
    win::ui::DesignProperty property;
    property.name = info.name;
    property.value = Shown(info, control->Get(info.name));
    if (info.type == PropertyType::Bool) {
      property.kind = win::ui::DesignProperty::Kind::Choice;
      property.choices = {kTrue, kFalse};
    } else if (info.type == PropertyType::Enum) {
      property.kind = win::ui::DesignProperty::Kind::Choice;
      property.choices = info.enumList;
    }
    // A standard string property is still edited as text, even when application code can neither
    // read nor set it.
    property.popup = info.type == PropertyType::String && !info.standard && !info.runtimeReadable &&
                     !info.runtimeWritable;
    properties.push_back(std::move(property));
  }
  return properties;
}

std::string FormDesignSession::SetProperty(const std::string& name, const std::string& property,
                                           const std::string& value) {
  Control* control = Find(name);
  if (control == nullptr) return "the form has no control named " + name;
  try {
    // The text is parsed by the property's own description before Set is called, so text that
    // fails to parse leaves the control unchanged.
    control->Set(property, ParseSetting(control->Property(property), value));
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

std::string FormDesignSession::OpenPopup(const std::string& name, const std::string& property) {
  Control* control = Find(name);
  if (control == nullptr) return "the form has no control named " + name;
  try {
    // A pop-up that did not open and one that threw both come back as text, so the caller has one
    // result to test.
    if (!control->OpenPropertyPopup(property)) return name + "." + property + " gave no pop-up";
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

std::string FormDesignSession::Save(const std::string& fileName) {
  try {
    // The form is turned into text before the write begins, so an error in that step leaves the
    // file alone.
    WriteFileAtomically(fileName, FormatForm(SaveForm(form_)));
  } catch (const std::exception& error) {
    return error.what();
  }
  // Reached only after a successful write; a failed save keeps the old name in the title and in
  // FileName().
  fileName_ = fileName;
  return "";
}

const win::Resource* FormDesignSession::ToolboxBitmap(const std::string& name, int offset) const {
  Control* control = Find(name);
  if (control == nullptr) return nullptr;
  const Control::ToolboxImage image = control->Toolbox();
  // The offset is added to the control's base bitmap number: base 100 with offset 2 looks up
  // bitmap 102.
  return win::FindResource(image.library, win::ResourceType::Bitmap, image.bitmapId + offset);
}

}  // namespace dizez::tool
