// Host tasks for test programs. Apart from the control library, so that a
// program that runs only controls of its own does not link the control.
#include <utility>

#include "support/harness.h"

namespace dizez_test {

std::unique_ptr<dizez::Host> StartHost(std::shared_ptr<dizez::Library> library,
                                       const TaskSettings& settings) {
  dizez::HostOptions options;
  options.mode = settings.mode;
  options.applicationPath = settings.applicationPath;
  options.checkRecordPointers = settings.checkRecordPointers;
  auto host = std::make_unique<dizez::Host>(options);
  host->Use(std::move(library));
  return host;
}

HostTask::HostTask(const TaskSettings& settings, std::shared_ptr<dizez::Library> library)
    : host_(StartHost(std::move(library), settings)) {
  form_ = &host_->CreateForm(settings.formName);
  if (!settings.controlClass.empty()) {
    ctl_ = &form_->AddControl(settings.controlClass, settings.controlName);
  }
}

HostTask::~HostTask() = default;

}  // namespace dizez_test
