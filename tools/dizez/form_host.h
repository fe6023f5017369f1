// Form files and the host: placing a form file's controls on a form, and
// saving the controls that a form holds over the file they were read from.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dizez/host.h"
#include "form_file.h"

namespace dizez::tool {

// What a form's controls were when they were read or placed, so that a save
// writes over the form file only what changed: the file read (none for a
// new form), and for each control its block there and the values it held.
class FormSource {
 public:
  // Places each control of file on form and sets its saved properties
  // through the host's property path for saved forms, then sends the
  // after-load message. Throws Failure("file:line: message") for what the
  // host refuses.
  void Load(Form& form, const FormFile& file, const std::string& fileName);
  // Reads a form file and loads it (ReadWholeFile, ParseForm, Load).
  void LoadFile(Form& form, const std::string& fileName);

  // A control placed since, saved whole; byUser: a change to the form (not
  // the first control of a new form). Forget before it is removed.
  void Placed(Control& control, bool byUser = true);
  void Forget(const Control& control);
  // Takes every control of form that it does not know yet as placed, not
  // by the user.
  void Adopt(Form& form);

  // The text of form's controls, written over the file read: a control
  // from it keeps its lines but for the values changed since (a property
  // it did not list is added when it changed); any other control is
  // written whole, with every property its model saves except Name (the
  // Begin line holds it) and Index (this host has no control arrays).
  // Throws Failure for what a form file cannot keep.
  std::string Text(Form& form) const;
  // After Text(form) was saved: that text is the file read now.
  void Saved(Form& form, const std::string& text);

  // Whether a control's saved values differ from what it held when read or
  // placed, or controls were placed, removed or renamed since.
  bool Changed(Form& form) const;

 private:
  struct Held {
    int block = -1;  // in file_.controls; -1: placed since
    std::string name;
    std::vector<SavedProperty> values;
  };

  std::map<const Control*, Held> held_;
  FormFile file_;
  bool placedOrRemoved_ = false;  // since the last load or save
};

// The form file of form's controls, written whole.
FormFile SaveForm(Form& form);

// Loads a form file on a form that is not saved again.
void LoadFormFile(Form& form, const std::string& fileName);

}  // namespace dizez::tool
