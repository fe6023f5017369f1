// Form files and the host: placing a form file's controls on a form, and
// taking the saved form of the controls that a form holds.
#pragma once

#include <string>

#include "dizez/host.h"
#include "form_file.h"

namespace dizez::tool {

// Places each control of file on form and sets its saved properties through
// the host's property path for saved forms, then sends the after-load
// message. Throws Failure("file:line: message") for what the host refuses.
void LoadForm(Form& form, const FormFile& file, const std::string& fileName);

// Reads a form file and loads it (ReadWholeFile, ParseForm, LoadForm).
void LoadFormFile(Form& form, const std::string& fileName);

// The form file of form's controls: every property its model saves with
// the form, in list order, except Name (the Begin line holds it) and Index
// (this host has no control arrays).
FormFile SaveForm(Form& form);

}  // namespace dizez::tool
