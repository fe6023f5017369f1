// The application's choice of user-interface face: scripted answers, their
// errors, no face at all, and a trace of every box.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dizez/host.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace {

using dizez::FaceKind;
using dizez::FaceOptions;

// A test chooses a face, raises message boxes through win::MessageBox and checks the answers that
// come back. An answer that does not fit the box is not thrown; it is kept until
// TakeUserInterfaceError collects it. The face is state outside the fixture, so TearDown puts the
// empty choice back for the next test.
class HostFaces : public ::testing::Test {
 protected:
  void TearDown() override { dizez::SetUserInterface({}); }
  static int Ask(win::UINT style) { return win::MessageBox(0, "Disk full", "Orders", style); }
};

TEST_F(HostFaces, ScriptedAnswersComeInOrderThenNone) {
  dizez::SetUserInterface({FaceKind::Scripted, {win::IDNO, win::IDYES}, {}, false, nullptr});
  EXPECT_EQ(Ask(win::MB_YESNO), win::IDNO);
  EXPECT_EQ(Ask(win::MB_YESNO), win::IDYES);
  // Running out of answers gives 0 and, unlike a wrong answer, leaves no error waiting.
  EXPECT_EQ(Ask(win::MB_YESNO), 0) << "no fallback: the box cannot be shown";
  EXPECT_EQ(dizez::TakeUserInterfaceError(), "");
}

TEST_F(HostFaces, AnswerTheBoxDoesNotOfferIsKeptForTheApplication) {
  // Made by the host, or set on the desktop some other way.
  const std::function<void()> faces[] = {
      [] {
        dizez::SetUserInterface({FaceKind::Scripted, {win::IDRETRY}, {}, false, nullptr});
      },
      [] {
        win::ui::SetFace(std::make_shared<win::ui::ScriptedFace>(
            std::vector<int>{win::IDRETRY}, std::vector<std::string>{}, nullptr, nullptr));
      },
  };
  for (const auto& makeFace : faces) {
    makeFace();
    // The script is not checked when the face is set: the error arises when a box without a Retry
    // button gets that answer.
    EXPECT_FALSE(dizez::UserInterfaceErrorWaiting());
    EXPECT_EQ(Ask(win::MB_OK), 0);
    EXPECT_TRUE(dizez::UserInterfaceErrorWaiting());
    EXPECT_NE(dizez::TakeUserInterfaceError(), "");
    EXPECT_FALSE(dizez::UserInterfaceErrorWaiting());
    EXPECT_EQ(dizez::TakeUserInterfaceError(), "") << "taken once";
  }
}

TEST_F(HostFaces, NoFaceAnswersZeroAndTracesWhenAsked) {
  dizez::SetUserInterface({});
  EXPECT_EQ(Ask(win::MB_OK), 0);
  EXPECT_EQ(dizez::TakeUserInterfaceError(), "");

  FILE* trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  FaceOptions options;
  options.trace = trace;
  dizez::SetUserInterface(options);
  EXPECT_EQ(Ask(win::MB_OK), 0);
  // The traced face is replaced before the file is read and closed, so no face is left writing to
  // a closed file.
  dizez::SetUserInterface({});
  // Reading starts where writing stopped unless the position is set back.
  std::rewind(trace);
  std::string written;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, trace) != nullptr) written += buffer;
  std::fclose(trace);
  EXPECT_NE(written.find("Disk full"), std::string::npos) << written;
}

}  // namespace
