// The user-interface seam on our own desktop: MessageBox and MessageBeep go
// to the current face; the "none" face; line input that an interrupt ends.
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "fault_table.h"
#include "ui_parts.h"

namespace win {
namespace ui {

constinit const Face* g_currentFace = nullptr;

namespace {

constexpr const char* kDefaultCaption = "Error";

volatile std::sig_atomic_t g_inputInterrupted = 0;

class NoFace : public Face {
 public:
  int ShowMessageBox(const MessageBoxRequest&) override { return 0; }
  bool RunDialog(DialogSession&) override { return false; }
};

std::shared_ptr<Face>& Current() {
  static std::shared_ptr<Face> face = [] {
    std::shared_ptr<Face> none = MakeNoFace();
    g_currentFace = none.get();
    return none;
  }();
  return face;
}

}  // namespace

void SetFace(std::shared_ptr<Face> face) {
  Current() = face ? std::move(face) : MakeNoFace();
  g_currentFace = Current().get();
}

std::shared_ptr<Face> CurrentFace() {
  return Current();
}

std::shared_ptr<Face> MakeNoFace() {
  return std::make_shared<NoFace>();
}

void SetInputInterrupted(bool interrupted) {
  g_inputInterrupted = interrupted ? 1 : 0;
}

namespace detail {

// Waits until in has a byte to read, with SIGINT held back from the check
// of the flag until the wait, so that an interrupt either comes before the
// check or ends the wait. False when input is interrupted.
bool AwaitInput(FILE* in) {
#ifdef __GLIBC__
  if (in->_IO_read_ptr < in->_IO_read_end) return !g_inputInterrupted;  // buffered
#endif
  const int fd = ::fileno(in);
  if (fd < 0) return !g_inputInterrupted;  // a stream of memory: never waits
  sigset_t interrupt;
  sigset_t former;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  if (::pthread_sigmask(SIG_BLOCK, &interrupt, &former) != 0) return !g_inputInterrupted;
  bool ready = false;
  while (!g_inputInterrupted) {
    pollfd wanted{fd, POLLIN, 0};
    const int got = ::ppoll(&wanted, 1, nullptr, &former);
    if (got > 0 || (got < 0 && errno != EINTR)) {
      ready = true;  // a byte, the end of the input or an error: the read tells
      break;
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &former, nullptr);
  return ready;
}

bool ReadLine(FILE* in, std::string* line) {
  line->clear();
  if (in == nullptr) return false;
  int c = EOF;
  while (AwaitInput(in) && (c = std::fgetc(in)) != EOF && c != '\n') {
    line->push_back(static_cast<char>(c));
  }
  if (g_inputInterrupted) return false;
  // A read that a signal interrupted (Ctrl-C at the prompt) ends the answer.
  if (c == EOF && std::ferror(in)) {
    std::clearerr(in);
    return false;
  }
  return c == '\n' || !line->empty();
}

}  // namespace detail
}  // namespace ui

// Shows the box through the current face. A null caption is "Error", a
// null text empty. 0 when the box cannot be shown: an injected failure, a
// style whose buttons the desktop does not define, a face that cannot show
// it, or an answer that is none of the box's buttons.
int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  if (detail::Fails(fault::Service::MessageBox)) return 0;
  const ui::ButtonRow buttons = ui::ButtonRowOf(style);
  if (buttons.empty()) return 0;
  const ui::MessageBoxRequest request{owner, text ? text : "",
                                      caption ? caption : ui::kDefaultCaption, style};
  // The face may replace itself while it answers; hold it for the call.
  const std::shared_ptr<ui::Face> face = ui::CurrentFace();
  const int answer = face->ShowMessageBox(request);
  return buttons.Has(answer) ? answer : 0;
}

// Sounds the beep through the current face. Always TRUE.
BOOL MessageBeep(UINT type) {
  const std::shared_ptr<ui::Face> face = ui::CurrentFace();
  face->Beep(type);
  return TRUE;
}

}  // namespace win
