// An application that embeds the dizez host: it loads the DIzez control
// library, places a DIzez on a form, reports one error with a scripted
// answer, prints what the control tells it, and reads its log entry back.
//   embed [LOG_FILE]
#include <cstdio>
#include <string>

#include "dizez/host.h"
#include "dizez/logreader.h"

namespace {

constexpr int kRetry = 4;             // the message box's Retry button
constexpr int64_t kRetryResult = 24;  // Retry on a level 26 to 30

}  // namespace

int main(int argc, char** argv) {
  const std::string log = argc > 1 ? argv[1] : "embed.log";
  try {
    const auto library = dizez::LoadLibrary("RAZIZ100", {DIZEZ_MODULE_DIR});
    dizez::Host host(dizez::HostOptions{});  // run mode; the application is this program
    host.Use(library);
    dizez::Control& errors = host.CreateForm("Main").AddControl("DIzez");

    dizez::FaceOptions face;
    face.kind = dizez::FaceKind::Scripted;
    face.answers = {kRetry};
    face.trace = stdout;
    dizez::SetUserInterface(face);

    errors.OnEvent("ErrorTrap", [](dizez::Control& control, dizez::EventArgs& e) {
      std::printf("%s_ErrorTrap: number %lld, level %lld\n", control.Name().c_str(),
                  static_cast<long long>(e.GetInteger("ErrorNumber")),
                  static_cast<long long>(e.GetInteger("ErrorLevel")));
    });
    errors.Set("ErrorLogName", log);
    errors.Set("LogEnabled", true);
    errors.Set("ErrorBoxTitle", std::string("Embed"));
    errors.Set("ErrorModule", std::string("main.cpp"));
    errors.Set("ErrorMessageVB", std::string("The order file is locked by another user."));
    errors.Set("ErrorLevelOVD", int64_t{30});  // no table: the application gives the level
    errors.Set("ErrorNumber", int64_t{1042});

    const auto result = std::get<int64_t>(errors.Get("ErrorResult"));
    std::printf("ErrorResult %lld\n", static_cast<long long>(result));
    if (const std::string face = dizez::TakeUserInterfaceError(); !face.empty()) {
      std::fprintf(stderr, "embed: %s\n", face.c_str());
      return 1;
    }
    int entries = 0;
    std::string error;
    const bool read = dizez::logs::ReadLogFile(
        log,
        [&](const dizez::logs::Entry& entry) {
          ++entries;
          std::printf("read back: %s number %d, level %d, response %s\n", entry.time.Iso().c_str(),
                      entry.number, entry.level, entry.response.c_str());
        },
        [](const dizez::logs::Problem& problem) {
          std::fprintf(stderr, "embed: offset %llu: %s\n",
                       static_cast<unsigned long long>(problem.offset), problem.reason.c_str());
        },
        &error);
    if (!read || entries == 0) {
      std::fprintf(stderr, "embed: %s\n", read ? "no entry read back" : error.c_str());
      return 1;
    }
    return result == kRetryResult ? 0 : 1;
  } catch (const dizez::Error& error) {
    std::fprintf(stderr, "embed: %s\n", error.what());
    return 1;
  }
}
