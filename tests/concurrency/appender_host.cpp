// The appenders' host task: the control linked in, a fixed application path
// (so that every process logs the same executable name), log-only passes.
#include "appender_host.h"

#include "support/fixture.h"

namespace concurrency_test {

AppenderHost::AppenderHost(const std::string& logPath, int format) {
  dizez::HostOptions options;
  options.mode = dizez::Mode::Run;
  options.applicationPath = "C:\\ORDERS\\ORDERS.EXE";
  host_ = std::make_unique<dizez::Host>(options);
  host_->Use(dizez_test::ControlLibrary());
  dizez::Form& form = host_->CreateForm("Form1");
  ctl_ = &form.AddControl("DIzez", "DIzez1");
  ctl_->Set("ErrorLogName", logPath);
  ctl_->Set("LogEnabled", true);
  ctl_->Set("LogFormat", int64_t{format});
  ctl_->Set("ErrorUserID", "JSMITH");
}

AppenderHost::~AppenderHost() = default;

void AppenderHost::Append(int writer, int k) {
  const std::string who = std::to_string(writer);
  ctl_->Set("ErrorModule", "writer" + who);
  ctl_->Set("ErrorProcedure", "append");
  ctl_->Set("ErrorLogText", "entry " + who + " " + std::to_string(k));
  ctl_->Set("UserLogTitle1", "Filler");
  ctl_->Set("UserLogField1", std::string(kFillerBytes, static_cast<char>('A' + writer % 26)));
  ctl_->Set("LogOnly", true);
}

size_t AppenderHost::Faults() {
  return dizez::Host::Faults();
}

}  // namespace concurrency_test
