// `dizez design [FORM]`: the form in a design-time window, with the property
// list of its controls and their About boxes; Save writes FORM. A FORM that
// does not exist yet starts as a new form with one control. Needs a display.
#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "design_session.h"
#include "face_option.h"
#include "form_host.h"
#include "tool_error.h"

namespace dizez::tool {

int DesignForm(const DesignOptions& options) {
  FaceOptions face;
  face.kind = ChosenFace(options.face);
  if (!win::ui::DisplayNamed()) {
    throw Failure(
        "design: no display: the design window needs a desktop "
        "(DISPLAY or WAYLAND_DISPLAY)");
  }
  std::string why;
  const std::shared_ptr<win::ui::WindowFace> window = win::ui::StartWindowFace(&why);
  if (!window) throw Failure("design: the window face cannot start: " + why);

  const std::shared_ptr<Library> library = LoadControlLibrary();
  HostOptions hostOptions;
  hostOptions.mode = Mode::Design;
  Host host(hostOptions);
  try {
    host.Use(library);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
  Form& form = host.CreateForm(kFormName);
  FormSource source;
  std::error_code error;
  if (!options.form.empty() && std::filesystem::exists(options.form, error)) {
    source.LoadFile(form, options.form);
  } else {
    source.Placed(form.AddControl(kControlClass), false);
  }
  // The boxes and dialogs it opens (the About box) go to the chosen face.
  UseFace(face);
  FormDesignSession session(form, options.form, std::move(source));
  window->RunDesign(session);
  SetUserInterface(FaceOptions{});
  return kExitOk;
}

}  // namespace dizez::tool
