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
// every access. Every other property keeps its value.
void ResetErrorProperties(HCTL hctl) {
  ReplaceStringProperty(hctl, kOffErrorMessage, kEmpty);
  ReplaceStringProperty(hctl, kOffErrorProcedure, kEmpty);
  ReplaceStringProperty(hctl, kOffErrorLogText, kEmpty);
  ReplaceStringProperty(hctl, kOffErrorMessageVB, kEmpty);
  ReplaceStringProperty(hctl, kOffErrorModule, kEmpty);

  ErrCtl(hctl)->ErrorLevelOVD = 0;
  ErrCtl(hctl)->LogOnly = 0;
  ErrCtl(hctl)->BypassLog = 0;

  for (const auto& pair : kUserLogPairs) {
    ReplaceStringProperty(hctl, pair.title, kUserLogTitle);
    ReplaceStringProperty(hctl, pair.field, kEmpty);
  }
}
