// The --face option and DIZEZ_FACE: which face shows a command's boxes and
// dialogs.
#include "face_option.h"

#include <cstdlib>

#include "cli.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr char kFaceVariable[] = "DIZEZ_FACE";
constexpr char kFaceNames[] = "auto, window, terminal, scripted or none";

FaceKind Parsed(const std::string& name, const std::string& source) {
  FaceKind kind = FaceKind::Auto;
  if (!ParseFaceKind(name, &kind)) {
    throw UsageError(source + ": unknown face \"" + Shortened(name) + "\" (" + kFaceNames + ")");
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
  if (variable != nullptr && *variable != '\0') return Parsed(variable, kFaceVariable);
  return FaceKind::Auto;
}

FaceKind UseFace(const FaceOptions& options) {
  try {
    return SetUserInterface(options);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
}

}  // namespace dizez::tool
