// The names of the user-interface faces, on every desktop.
#include "vbhost/internal.h"

namespace dizez {
namespace {

// One table serves both directions of look-up, so a kind added here gains its name and its parsing
// together.
struct FaceName {
  FaceKind kind;
  const char* name;
};
constexpr FaceName kFaceNames[] = {{FaceKind::None, "none"},
                                   {FaceKind::Terminal, "terminal"},
                                   {FaceKind::Scripted, "scripted"},
                                   {FaceKind::Window, "window"},
                                   {FaceKind::Auto, "auto"}};

}  // namespace

const char* FaceKindName(FaceKind kind) {
  for (const FaceName& entry : kFaceNames) {
    if (entry.kind == kind) return entry.name;
  }
  // A kind without a row gives an empty string, not null.
  return "";
}

// The match is exact, case included: "window" gives FaceKind::Window, "Window" fails. On failure
// *kind keeps its earlier value.
bool ParseFaceKind(const std::string& name, FaceKind* kind) {
  for (const FaceName& entry : kFaceNames) {
    if (name == entry.name) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

}  // namespace dizez
