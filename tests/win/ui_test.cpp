// The user-interface seam and its faces: what a style offers, the none,
// terminal and scripted faces, and what each of them shows and answers.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_face.h"
#include "test_support.h"
#include "ui_test_support.h"

namespace {

using namespace win;
using dizez_test::RecordingFace;
using wintest::Capture;
using wintest::Typed;

// Checks how MessageBox and MessageBeep reach the face currently set and how that face comes by
// its answer. A box's style decides the buttons, the default and the icon; the face's answer
// travels back through MessageBox, which yields 0 for one the box does not offer. The current face
// is shared state that SetFace replaces and the fixture resets to none after each test. Faces work
// on streams owned by the test, so no box may be shown once those are closed.
class UiTest : public wintest::DesktopTest {};

TEST(UiStyleTest, ButtonsDefaultsAndIconsFollowTheStyle) {
  // Buttons are listed in display order, and the default-button bits pick a place in that list. A
  // place past the end falls back to the first: MB_OK with MB_DEFBUTTON3 still gives IDOK. The
  // last row has no known button set, so it offers nothing and its default is 0.
  struct {
    UINT style;
    std::vector<int> buttons;
    int defaultButton;
    const char* icon;
  } const kStyles[] = {
      {MB_OK, {IDOK}, IDOK, "none"},
      {MB_OK | MB_ICONSTOP | MB_DEFBUTTON3, {IDOK}, IDOK, "stop"},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, "none"},
      {MB_ABORTRETRYIGNORE | MB_ICONQUESTION, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, "question"},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, "none"},
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION, {IDYES, IDNO, IDCANCEL}, IDYES, "exclamation"},
      {MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, "information"},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, "none"},
      {0x0009, {}, 0, "none"},
  };
  for (const auto& s : kStyles) {
    SCOPED_TRACE(s.style);
    EXPECT_EQ(ui::ButtonsOf(s.style), s.buttons);
    EXPECT_EQ(ui::DefaultButtonOf(s.style), s.defaultButton);
    EXPECT_STREQ(ui::IconName(s.style), s.icon);
  }
  // Indexed by answer code from 0 to 8. The empty names at both ends cover the values just outside
  // the valid codes 1 (OK) to 7 (No).
  const char* const kNames[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No", ""};
  for (int answer = 0; answer <= IDNO + 1; ++answer) {
    EXPECT_STREQ(ui::ButtonName(answer), kNames[answer]);
  }
}

TEST_F(UiTest, MessageBoxGoesToTheCurrentFace) {
  auto face = RecordingFace::Answering(IDNO);
  ui::SetFace(face);
  EXPECT_EQ(ui::CurrentFace(), face);
  // Owner 7 is no window created here; it is handed to the face unchanged. A null caption becomes
  // "Error", while the null text further down becomes an empty string.
  EXPECT_EQ(MessageBox(7, "Disk full", nullptr, MB_YESNO | MB_ICONSTOP), IDNO);
  EXPECT_EQ(face->boxes.back().owner, 7);
  EXPECT_EQ(face->boxes.back().text, "Disk full");
  EXPECT_EQ(face->boxes.back().caption, "Error") << "the default caption";
  EXPECT_EQ(face->boxes.back().style, MB_YESNO | MB_ICONSTOP);
  EXPECT_EQ(MessageBox(0, nullptr, "Title", MB_YESNO), IDNO);
  EXPECT_EQ(face->boxes.back().caption, "Title");
  EXPECT_EQ(face->boxes.back().text, "");
  EXPECT_EQ(MessageBeep(0x30), TRUE);
  EXPECT_EQ(face->beeps, std::vector<UINT>{0x30});
}

TEST_F(UiTest, AnAnswerTheBoxDoesNotOfferIsZero) {
  ui::SetFace(RecordingFace::Answering(IDRETRY));
  EXPECT_EQ(MessageBox(0, "t", "c", MB_OK), 0);
  auto face = RecordingFace::Answering(IDOK);
  ui::SetFace(face);
  EXPECT_EQ(MessageBox(0, "t", "c", 0x000A), 0) << "a style without buttons";
  // With no button to choose, the box is answered 0 before it gets to the face, so nothing was
  // recorded.
  EXPECT_TRUE(face->boxes.empty());
}

TEST_F(UiTest, TheNoneFaceShowsNothing) {
  EXPECT_EQ(MessageBox(0, "t", "c", MB_OK), 0) << "the face at start";
  ui::SetFace(RecordingFace::Answering(IDOK));
  ui::SetFace(nullptr);
  EXPECT_EQ(MessageBox(0, "t", "c", MB_OK), 0) << "no face is the none face";
  ui::SetFace(ui::MakeNoFace());
  EXPECT_EQ(MessageBox(0, "t", "c", MB_YESNO), 0);
  EXPECT_EQ(MessageBeep(0), TRUE);
}

TEST_F(UiTest, ScriptedAnswersComeInOrderThenTheFallback) {
  auto fallback = RecordingFace::Answering(IDCANCEL);
  // The answers are used up in order, and then boxes go to the fallback face. The last argument is
  // the stream boxes are traced to; null turns tracing off.
  auto face = std::make_shared<ui::ScriptedFace>(std::vector<int>{IDYES, IDRETRY},
                                                 std::vector<std::string>{}, fallback, nullptr);
  ui::SetFace(face);
  EXPECT_EQ(MessageBox(0, "one", "c", MB_YESNO), IDYES);
  // One answer is still waiting, so this beep succeeds without reaching the fallback. The beep
  // after the last answer does reach it.
  EXPECT_EQ(MessageBeep(0x10), TRUE);
  EXPECT_EQ(MessageBox(0, "two", "c", MB_ABORTRETRYIGNORE), IDRETRY);
  EXPECT_TRUE(fallback->boxes.empty());
  EXPECT_TRUE(fallback->beeps.empty()) << "a beep while answers are left is the script's";
  EXPECT_EQ(MessageBeep(0x30), TRUE);
  EXPECT_EQ(MessageBox(0, "three", "c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(fallback->boxes.back().text, "three");
  EXPECT_EQ(fallback->beeps, std::vector<UINT>{0x30});
  EXPECT_EQ(face->TakeError(), "");

  ui::SetFace(std::make_shared<ui::ScriptedFace>(std::vector<int>{}, std::vector<std::string>{},
                                                 nullptr, nullptr));
  EXPECT_EQ(MessageBox(0, "t", "c", MB_OK), 0) << "no answer and no fallback";
}

TEST_F(UiTest, AScriptedAnswerTheBoxDoesNotOfferIsAnError) {
  // A refused answer is still used up: Retry fails the Yes/No box, 9 fails the OK box, and No is
  // then next in line for the third box.
  auto face = std::make_shared<ui::ScriptedFace>(std::vector<int>{IDRETRY, 9, IDNO},
                                                 std::vector<std::string>{}, nullptr, nullptr);
  ui::SetFace(face);
  EXPECT_EQ(MessageBox(0, "t", "c", MB_YESNO), 0);
  EXPECT_EQ(MessageBox(0, "t", "c", MB_OK), 0);
  EXPECT_EQ(face->TakeError(),
            "scripted answer \"retry\" is not offered by the box; its buttons are Yes, No")
      << "the first error is kept";
  EXPECT_EQ(face->TakeError(), "") << "taking clears it";
  EXPECT_EQ(MessageBox(0, "t", "c", MB_YESNO), IDNO) << "the list goes on";

  // Code 9 has no button name, so the message shows the bare number where a known code shows its
  // name in quotes.
  auto numbered = std::make_shared<ui::ScriptedFace>(std::vector<int>{9},
                                                     std::vector<std::string>{}, nullptr, nullptr);
  ui::SetFace(numbered);
  EXPECT_EQ(MessageBox(0, "t", "c", MB_ABORTRETRYIGNORE), 0);
  EXPECT_EQ(numbered->TakeError(),
            "scripted answer 9 is not offered by the box; its buttons are Abort, Retry, Ignore");
}

TEST_F(UiTest, TheScriptedFaceTracesEveryBox) {
  Capture trace;
  auto face = std::make_shared<ui::ScriptedFace>(std::vector<int>{IDNO, IDOK},
                                                 std::vector<std::string>{}, nullptr, trace.file());
  ui::SetFace(face);
  MessageBeep(0);  // not traced
  EXPECT_EQ(MessageBox(0, "Save changes?\nThey are lost otherwise.", "Editor",
                       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  // The scripted OK is not among Yes and No. The box is still traced, with 0 as its answer, and
  // the mismatch is left for TakeError at the end.
  EXPECT_EQ(MessageBox(0, "Bad", nullptr, MB_YESNO), 0);
  EXPECT_EQ(trace.Text(),
            "message box \"Editor\"\n"
            "  icon: question\n"
            "  text: Save changes?\n"
            "        They are lost otherwise.\n"
            "  buttons: Yes, No, Cancel (default No)\n"
            "  answer: No\n"
            "message box \"Error\"\n"
            "  icon: none\n"
            "  text: Bad\n"
            "  buttons: Yes, No (default Yes)\n"
            "  answer: 0 (none)\n");
  EXPECT_NE(face->TakeError(), "");
}

TEST_F(UiTest, TheTerminalFaceReadsNamesLettersAndCodes) {
  // A line may be a button's name or first letter in either case, with spaces around it, or its
  // numeric code, as 5 for Ignore. An empty line takes the default. A line that fits nothing asks
  // again, so "maybe" is passed over and "c" answers Cancel. End of input gives 0, which is why ""
  // and "\n" differ for the same OK box.
  struct {
    const char* typed;
    UINT style;
    int answer;
  } const kLines[] = {
      {"yes\n", MB_YESNO, IDYES},
      {"N\n", MB_YESNO, IDNO},
      {"  Retry \n", MB_ABORTRETRYIGNORE, IDRETRY},
      {"5\n", MB_ABORTRETRYIGNORE, IDIGNORE},
      {"\n", MB_YESNO | MB_DEFBUTTON2, IDNO},
      {"\n", MB_OK, IDOK},
      {"maybe\nc\n", MB_OKCANCEL, IDCANCEL},
      {"4\n", MB_YESNO, 0},  // a code the box does not offer, then the end of input
      {"", MB_OK, 0},
      {"o", MB_OK, IDOK},  // a last line without its line end
  };
  for (const auto& line : kLines) {
    SCOPED_TRACE(line.typed);
    Typed in(line.typed);
    Capture out;
    // Until this call the current face still holds the streams that the previous round closed, so
    // it must come before the next box.
    ui::SetFace(ui::MakeTerminalFace(in.file(), out.file()));
    EXPECT_EQ(MessageBox(0, "Question text", "Box title", line.style | MB_ICONEXCLAMATION),
              line.answer);
  }
}

TEST_F(UiTest, TheTerminalFaceShowsTheWholeBox) {
  // The "x" fits no button and brings the second prompt. Typed text is not echoed into the output,
  // so the reminder follows directly after the first "answer> ".
  Typed in("x\nabort\n");
  Capture out;
  ui::SetFace(ui::MakeTerminalFace(in.file(), out.file()));
  EXPECT_EQ(MessageBox(0, "The disk is full.", "Saving", MB_ABORTRETRYIGNORE | MB_ICONSTOP),
            IDABORT);
  EXPECT_EQ(out.Text(),
            "=== Saving ===\n"
            "icon: stop\n"
            "The disk is full.\n"
            "buttons: Abort, Retry, Ignore (Enter: Abort)\n"
            "answer> please answer one of: Abort, Retry, Ignore\n"
            "answer> ");
}

// The terminal face on a pipe, as on a terminal: lines typed ahead are read
// from what was buffered; input interrupted before or while the face waits
// ends the answer at once (0), and once it is no longer interrupted the
// face reads again.
TEST_F(UiTest, TheTerminalFaceStopsWaitingWhenInputIsInterrupted) {
  ::alarm(20);  // a face that keeps waiting ends the test program
  // The test writes to ends[1] and the face reads from ends[0] through a stream. That stream takes
  // over ends[0] and closes it with fclose; ends[1] is closed separately.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FILE* in = ::fdopen(ends[0], "r");
  ASSERT_NE(in, nullptr);
  Capture out;
  ui::SetFace(ui::MakeTerminalFace(in, out.file()));
  const auto type = [&](const std::string& text) {
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  // One write delivers three lines. The first box uses up "maybe" and "retry", and "no" may by
  // then sit in the stream's buffer, where waiting on the pipe alone would not find it.
  type("maybe\nretry\nno\n");
  EXPECT_EQ(MessageBox(0, "text", "title", MB_ABORTRETRYIGNORE), IDRETRY);
  EXPECT_EQ(MessageBox(0, "text", "title", MB_YESNO), IDNO);  // still buffered
  // Interrupted before the face waits: nothing is typed, and it does not wait.
  ui::SetInputInterrupted(true);
  EXPECT_EQ(MessageBox(0, "text", "title", MB_YESNO), 0);
  // Interrupted while it waits: a signal from another thread sets it.
  ui::SetInputInterrupted(false);
  std::signal(SIGUSR1, [](int) { ui::SetInputInterrupted(true); });
  // Taken here because inside the new thread pthread_self would name that thread, and the signal
  // has to arrive at the one waiting for input.
  const pthread_t waiting = ::pthread_self();
  std::thread interrupter([waiting] {
    // The pause lets the box start waiting first. Should the signal come sooner, the flag is
    // already set and the box still ends with 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(waiting, SIGUSR1);
  });
  // The write end is still open, so the face cannot be seeing the end of input; the 0 comes from
  // the interruption.
  EXPECT_EQ(MessageBox(0, "text", "title", MB_YESNO), 0);
  // Joined before the default handler returns, because a SIGUSR1 arriving after that would end the
  // whole program.
  interrupter.join();
  std::signal(SIGUSR1, SIG_DFL);
  // The flag stays set until it is cleared, and the next box would answer 0 without reading "yes".
  ui::SetInputInterrupted(false);
  type("yes\n");
  EXPECT_EQ(MessageBox(0, "text", "title", MB_YESNO), IDYES);
  // The terminal face reads from this stream, so it is replaced before the stream is closed.
  ui::SetFace(ui::MakeNoFace());
  std::fclose(in);
  ::close(ends[1]);
  ::alarm(0);
}

}  // namespace
