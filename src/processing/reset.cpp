// ResetErrorProperties: the per-error properties back to their starting
// values, when a control is created and at the end of every pass.
#include "processing/processing.h"
#include "record/errctl.h"
#include "record/hoststr.h"

namespace {

constexpr char kEmpty[] = "";
constexpr char kUserLogTitle[] = "User Log Field:";

}  // namespace

// Each string step releases the handle the property holds (none on a fresh,
// zero-filled record) and stores a new one; the record is fetched afresh for
// every access. A property whose handle already holds its starting text (the
// user log titles and fields no error set) keeps it: releasing it and
// creating its equal would change nothing but the handle's number. Every
// other property keeps its value.
void ResetErrorProperties(HCTL hctl) {
  ResetStringProperty(hctl, kOffErrorMessage, kEmpty);
  ResetStringProperty(hctl, kOffErrorProcedure, kEmpty);
  ResetStringProperty(hctl, kOffErrorLogText, kEmpty);
  ResetStringProperty(hctl, kOffErrorMessageVB, kEmpty);
  ResetStringProperty(hctl, kOffErrorModule, kEmpty);

  ErrCtl(hctl)->ErrorLevelOVD = 0;
  ErrCtl(hctl)->LogOnly = 0;
  ErrCtl(hctl)->BypassLog = 0;

  for (const auto& pair : kUserLogPairs) {
    ResetStringProperty(hctl, pair.title, kUserLogTitle);
    ResetStringProperty(hctl, pair.field, kEmpty);
  }
}
