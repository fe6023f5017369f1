// The appenders' host task: the control linked in, a fixed application path
// (so that every process logs the same executable name), log-only passes.
#include "appender_host.h"

#include "vbhost/testing.h"

namespace concurrency_test {
namespace {

dizez_test::TaskSettings AppenderSettings() {
  dizez_test::TaskSettings settings;
  settings.applicationPath = "C:\\ORDERS\\ORDERS.EXE";
  settings.checkRecordPointers = false;
  return settings;
}

}  // namespace

AppenderHost::AppenderHost(const std::string& logPath, int format)
    : task_(AppenderSettings()), ctl_(&task_.ctl()) {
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
  return dizez::diag::Faults();
}

}  // namespace concurrency_test
