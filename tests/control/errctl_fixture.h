// A DIzez control for the control's and the library's tests, on the host
// stand-in's fixture: the record read back straight from the host, property
// sets sent as the host sends them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "control/control.h"
#include "dizez/host.h"
#include "library/library.h"
#include "processing/processing.h"
#include "record/errctl.h"
#include "record/hoststr.h"
#include "record/model.h"
#include "support/fixture.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace errctl_test {

constexpr char kApplicationPath[] = "/opt/dizez-apps/orders/orders";

// The host stand-in's fixture (a run-time task with DIzez1, fault and leak
// checks at the end), plus a task of the test's own when it needs a mode or
// an application path of its own.
class ErrCtlTest : public dizez_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    control_ = &ctl();
  }
  void TearDown() override {
    control_ = nullptr;
    form_ = nullptr;
    task_.reset();
    ControlTest::TearDown();
  }

  // A new host task in mode with one control placed on its form; replaces
  // the one an earlier call made.
  dizez::Control& Place(dizez::Mode mode, const std::string& applicationPath = kApplicationPath) {
    control_ = nullptr;
    form_ = nullptr;
    task_.reset();
    dizez_test::TaskSettings settings;
    settings.mode = mode;
    settings.applicationPath = applicationPath;
    settings.controlName = "";  // the host names it
    task_ = std::make_unique<dizez_test::HostTask>(settings);
    form_ = &task_->form();
    control_ = &task_->ctl();
    return *control_;
  }

  HCTL Handle() const { return control_->Handle(); }
  // A copy of the record. Its fields are packed: compare them as values
  // (+record.Field), never bind a reference to one.
  ErrCtlData Record() const {
    ErrCtlData copy;
    std::memcpy(&copy, VBDerefControl(Handle()), sizeof copy);
    return copy;
  }
  std::string Text(uint16_t offset) const { return StringPropertyText(Handle(), offset); }
  HSZ HandleAt(uint16_t offset) const { return ReadHszAt(Handle(), offset); }

  // VBM_SETPROPERTY as the host sends it.
  intptr_t SetRaw(uint16_t position, intptr_t value) {
    return control_->SendMessage(VBM_SETPROPERTY, position, value);
  }
  intptr_t SetText(uint16_t position, const char* text) {
    return SetRaw(position, reinterpret_cast<intptr_t>(text));
  }

  // The task of the test's own, once Place made one.
  dizez::Host& OwnHost() { return task_->host(); }

  std::unique_ptr<dizez_test::HostTask> task_;
  dizez::Form* form_ = nullptr;
  dizez::Control* control_ = nullptr;
};

}  // namespace errctl_test
