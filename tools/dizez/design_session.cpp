// The design-time window's view of a form: the host's property list with
// the access rules of design mode, values in the text a properties window
// shows, controls placed, moved and removed, and the form file saved over
// the one read as `dizez properties --save` saves it.
#include "design_session.h"

#include <exception>

#include "commands.h"
#include "files.h"
#include "property_text.h"

namespace dizez::tool {
namespace {

constexpr int kTwipsPerPixel = 15;  // the host's positions are in twips
constexpr const char* kTrue = "True";
constexpr const char* kFalse = "False";
constexpr char kLeft[] = "Left";
constexpr char kTop[] = "Top";
constexpr char kModifiedMark[] = "*";

}  // namespace

FormDesignSession::FormDesignSession(Form& form, std::string fileName, FormSource source)
    : form_(form), fileName_(std::move(fileName)), source_(std::move(source)) {
  source_.Adopt(form_);
  const std::vector<Control*> controls = form_.Controls();
  toolboxClass_ = controls.empty() ? kControlClass : controls.front()->ClassName();
  if (!controls.empty()) {
    toolbox_ = controls.front()->Toolbox();
    return;
  }
  // An empty form: the class's image from a control placed for a moment.
  try {
    Control& probe = form_.AddControl(toolboxClass_);
    toolbox_ = probe.Toolbox();
    form_.RemoveControl(probe.Name());
  } catch (const std::exception&) {
    // No image: the toolbox shows the class by name.
  }
}

Control* FormDesignSession::Find(const std::string& name) const {
  return form_.Find(name);
}

std::string FormDesignSession::Title() const {
  return (Modified() ? kModifiedMark : "") + form_.Name() + " - " +
         (fileName_.empty() ? std::string("new form") : fileName_);
}

bool FormDesignSession::Modified() const {
  return source_.Changed(form_);
}

std::vector<win::ui::DesignControl> FormDesignSession::Controls() const {
  std::vector<win::ui::DesignControl> controls;
  for (Control* control : form_.Controls()) {
    const auto position = [&](const char* name) {
      const Value value = control->Get(name);
      const auto* number = std::get_if<int64_t>(&value);
      return number ? static_cast<int>(*number / kTwipsPerPixel) : 0;
    };
    controls.push_back({control->Name(), position(kLeft), position(kTop)});
  }
  return controls;
}

std::string FormDesignSession::AddControl(int left, int top, std::string* name) {
  try {
    Control& control = form_.AddControl(toolboxClass_);
    control.Set(kLeft, int64_t{left} * kTwipsPerPixel);
    control.Set(kTop, int64_t{top} * kTwipsPerPixel);
    source_.Placed(control);
    *name = control.Name();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

std::string FormDesignSession::RemoveControl(const std::string& name) {
  Control* control = Find(name);
  if (control == nullptr) return "the form has no control named " + name;
  try {
    source_.Forget(*control);
    form_.RemoveControl(name);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

std::string FormDesignSession::MoveControl(const std::string& name, int left, int top) {
  Control* control = Find(name);
  if (control == nullptr) return "the form has no control named " + name;
  const Value wasLeft = control->Get(kLeft);
  try {
    control->Set(kLeft, int64_t{left} * kTwipsPerPixel);
    control->Set(kTop, int64_t{top} * kTwipsPerPixel);
  } catch (const std::exception& error) {
    control->Set(kLeft, wasLeft);
    return error.what();
  }
  return "";
}

std::string FormDesignSession::ToolboxClass() const {
  return toolboxClass_;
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
    const std::string text = source_.Text(form_);
    WriteFileAtomically(fileName, text);
    source_.Saved(form_, text);
  } catch (const std::exception& error) {
    return error.what();
  }
  fileName_ = fileName;
  return "";
}

const win::Resource* FormDesignSession::ToolboxBitmap(const std::string& name, int offset) const {
  Control::ToolboxImage image = toolbox_;
  if (!name.empty()) {
    Control* control = Find(name);
    if (control == nullptr) return nullptr;
    image = control->Toolbox();
  }
  if (image.library == 0) return nullptr;
  return win::FindResource(image.library, win::ResourceType::Bitmap, image.bitmapId + offset);
}

}  // namespace dizez::tool
