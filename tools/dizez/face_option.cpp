// The --face option and DIZEZ_FACE: which face shows a command's boxes and
// dialogs.
#include "face_option.h"

#include <cstdlib>
#include <vector>

#include "cli.h"
#include "nearest.h"
#include "tool_error.h"
#include "warnings.h"
#ifndef _WIN32
#include "win/window_face.h"
#endif

namespace dizez::tool {
namespace {

// Settles which face to use by taking the first source that is not empty, the option and then the
// environment variable, with Auto when both are empty. Both texts go through one parser, so a bad
// name is a usage error that says where it came from. Making the face current is a separate step.
constexpr char kFaceVariable[] = "DIZEZ_FACE";
constexpr char kFaceNames[] = "auto, window, terminal, scripted or none";

FaceKind Parsed(const std::string& name, const std::string& source) {
  FaceKind kind = FaceKind::Auto;
  if (!ParseFaceKind(name, &kind)) {
    const std::vector<std::string> names = {"auto", "window", "terminal", "scripted", "none"};
    throw UsageError(source + ": unknown face \"" + Shortened(name) + "\"" +
                     DidYouMean(name, names) + " (" + kFaceNames + ")");
  }
  return kind;
}

}  // namespace

void AddFaceOption(CLI::App* command, std::string* face, const char* scripted) {
  command
      ->add_option("--face", *face,
                   std::string("Where boxes and dialogs appear: auto (windows at a desktop, else "
                               "the terminal, else nowhere), window, terminal, scripted (") +
                       scripted + ") or none; the default is DIZEZ_FACE, else auto")
      ->type_name("FACE");
}

FaceKind ChosenFace(const std::string& option) {
  if (!option.empty()) return Parsed(option, "--face");
  const char* variable = std::getenv(kFaceVariable);
  // A variable set to nothing counts as not set.
  if (variable != nullptr && *variable != '\0') return Parsed(variable, kFaceVariable);
  return FaceKind::Auto;
}

FaceKind UseFace(const FaceOptions& options) {
  FaceKind kind = FaceKind::None;
  try {
    kind = SetUserInterface(options);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
#ifndef _WIN32
  // At a desktop, auto means windows: when they cannot be had, say why,
  // once a run, rather than let the boxes go elsewhere unexplained. (The
  // real desktop's windows are always there.)
  static bool told = false;
  if (options.kind == FaceKind::Auto && kind != FaceKind::Window && win::ui::DisplayNamed() &&
      !told) {
    told = true;
    std::string why;
    win::ui::StartWindowFace(&why);
    Warn("no windows at this desktop: " + why + "; the boxes go " +
         (kind == FaceKind::Terminal ? "to the terminal" : "nowhere (they answer 0)"));
  }
#endif
  return kind;
}

}  // namespace dizez::tool
