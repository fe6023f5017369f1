// Loading form files into the host and saving a form's controls over them.
#include "form_host.h"

#include "files.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Places the controls of a form file on a host form and later works out which of their values need
// writing back. Load, Placed and Saved each store a snapshot of a control's saved values in held_,
// next to the number of its block in file_. Text and Changed read the values afresh and compare
// them with that snapshot. The block numbers refer to file_, so the two must be replaced together,
// as Load and Saved do.
constexpr char kNameProperty[] = "Name";
constexpr char kIndexProperty[] = "Index";

// Only the host's standard properties are left out; a property of the same name that is not marked
// standard is still saved.
bool LeftOut(const PropertyInfo& info) {
  return info.standard && (info.name == kNameProperty || info.name == kIndexProperty);
}

// Every property the model saves with the form, in list order, as the
// saved form keeps it.
std::vector<SavedProperty> SavedValues(Form& form, const Control& control) {
  std::vector<SavedProperty> values;
  for (const PropertyInfo& info : control.Properties()) {
    if (!info.saved || LeftOut(info)) continue;
    SavedProperty property;
    property.name = info.name;
    property.value = form.GetSavedProperty(control, info.name);
    // A boolean property is saved as the host saves it: -1 or 0.
    if (const bool* flag = std::get_if<bool>(&property.value)) property.value = SavedBoolean(*flag);
    values.push_back(std::move(property));
  }
  return values;
}

// Compares place by place, which works because both lists come from SavedValues and follow the
// control's own property order.
bool SameValues(const std::vector<SavedProperty>& a, const std::vector<SavedProperty>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].value != b[i].value) return false;
  }
  return true;
}

}  // namespace

// Nothing in file_ or held_ is replaced until the host has accepted every control, every property
// and the after-load message, so a refusal leaves the former snapshot standing.
void FormSource::Load(Form& form, const FormFile& file, const std::string& fileName) {
  std::vector<const Control*> placed;
  for (const SavedControl& saved : file.controls) {
    Control* control = nullptr;
    try {
      control = &form.AddControl(saved.className, saved.name);
    } catch (const Error& error) {
      throw Failure(AtLine(fileName, saved.line, error.what()));
    }
    placed.push_back(control);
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
  file_ = file;
  held_.clear();
  // Read back only after Loaded, so that values the host itself adjusts while loading do not count
  // as changes. One pointer was added per control, so i is also the block's number.
  for (size_t i = 0; i < placed.size(); ++i) {
    held_[placed[i]] = {static_cast<int>(i), placed[i]->Name(), SavedValues(form, *placed[i])};
  }
  placedOrRemoved_ = false;
}

void FormSource::LoadFile(Form& form, const std::string& fileName) {
  Load(form, ParseForm(ReadWholeFile(fileName), fileName), fileName);
}

void FormSource::Placed(Control& control, bool byUser) {
  held_[&control] = {-1, control.Name(), SavedValues(control.Parent(), control)};
  // An earlier change stays noted: placing a control with byUser false does not clear the flag.
  placedOrRemoved_ = placedOrRemoved_ || byUser;
}

void FormSource::Forget(const Control& control) {
  // Entries are keyed by address. Without this, a control created later at the same address could
  // be taken for the removed one and saved over its block.
  held_.erase(&control);
  placedOrRemoved_ = true;
}

void FormSource::Adopt(Form& form) {
  for (Control* control : form.Controls()) {
    if (held_.count(control) == 0) Placed(*control, false);
  }
}

std::string FormSource::Text(Form& form) const {
  std::vector<ControlToSave> controls;
  for (Control* control : form.Controls()) {
    ControlToSave saved;
    saved.className = control->ClassName();
    saved.name = control->Name();
    std::vector<SavedProperty> now = SavedValues(form, *control);
    const auto held = held_.find(control);
    if (held == held_.end() || held->second.block < 0) {
      saved.properties = std::move(now);
    } else {
      saved.block = held->second.block;
      for (size_t i = 0; i < now.size(); ++i) {
        // Only values that differ from the snapshot go on: if LogEnabled was held as -1 and is now
        // 0, it is the one property passed and its line the one rewritten. A name that no longer
        // matches at the same place counts as a difference too.
        const bool same = i < held->second.values.size() &&
                          held->second.values[i].name == now[i].name &&
                          held->second.values[i].value == now[i].value;
        if (!same) saved.properties.push_back(std::move(now[i]));
      }
    }
    controls.push_back(std::move(saved));
  }
  return FormatFormOver(file_, controls);
}

void FormSource::Saved(Form& form, const std::string& text) {
  // Reads the saved text again because block numbers, lines and value spans have moved: once the
  // first block is removed, the former block 1 is block 0.
  file_ = ParseForm(text, "");
  held_.clear();
  for (size_t i = 0; i < file_.controls.size(); ++i) {
    // Blocks are matched to controls by name here, since the new text holds no other link to them.
    if (Control* control = form.Find(file_.controls[i].name)) {
      held_[control] = {static_cast<int>(i), control->Name(), SavedValues(form, *control)};
    }
  }
  placedOrRemoved_ = false;
}

// A control that held_ does not know counts as a change, so Adopt has to run first for controls
// that should not.
bool FormSource::Changed(Form& form) const {
  if (placedOrRemoved_) return true;
  for (Control* control : form.Controls()) {
    const auto held = held_.find(control);
    if (held == held_.end()) return true;
    if (held->second.name != control->Name()) return true;
    if (!SameValues(held->second.values, SavedValues(form, *control))) return true;
  }
  return false;
}

FormFile SaveForm(Form& form) {
  FormFile file;
  for (Control* control : form.Controls()) {
    file.controls.push_back(
        {control->ClassName(), control->Name(), 0, SavedValues(form, *control)});
  }
  return file;
}

void LoadFormFile(Form& form, const std::string& fileName) {
  // The FormSource is temporary, so its snapshot is gone once the form is loaded.
  FormSource().LoadFile(form, fileName);
}

}  // namespace dizez::tool
