// The private desktop of the window face's tests.
#include "desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "private_display.h"

namespace face_test {
namespace {

// Bounds each wait of a Watcher for a description, and also the time Meanwhile's worker gives the
// window to return once its work is done.
constexpr auto kWaitForWindow = std::chrono::seconds(10);
constexpr const char* kXdoBound = "5";  // seconds, for timeout(1)

struct Server {
  private_display::Server started;
  std::string why;
  ~Server() { private_display::Stop(started); }
};

bool OnPath(const char* program) {
  int status = 0;
  Run({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}, &status);
  return status == 0;
}

// Hands back an object whatever happens: when a program is missing, started stays as constructed
// and why holds the reason, so StartDesktop has one result to test.
Server* StartServer() {
  auto* server = new Server;
  if (!OnPath("Xvfb")) {
    server->why = "no Xvfb on this machine (install xvfb)";
  } else if (!OnPath("xdotool")) {
    server->why = "no xdotool on this machine (install xdotool)";
  } else {
    server->started = private_display::Start();
    server->why = server->started.why;
  }
  return server;
}

}  // namespace

std::shared_ptr<win::ui::WindowFace> StartDesktop(std::string* why) {
  // Initialised on the first call only, so a failed start is kept too: later calls give the same
  // reason without trying again. The Server's destructor stops the X server when the program
  // exits.
  static const std::unique_ptr<Server> server(StartServer());
  if (server->started.display.empty()) {
    *why = server->why;
    return nullptr;
  }
  ::setenv("DISPLAY", server->started.display.c_str(), 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  std::string error;
  // DISPLAY must be set by now; the XOpenDisplay(nullptr) calls below read it as well.
  std::shared_ptr<win::ui::WindowFace> face = win::ui::StartWindowFace(&error);
  if (!face) *why = "the window face cannot start on " + server->started.display + ": " + error;
  return face;
}

std::string Run(const std::vector<std::string>& args, int* status) {
  return private_display::Output(args, status);
}

// When the bound runs out, timeout(1) ends xdotool and exits non-zero, so a focus that never comes
// is reported as false.
bool Xdo(const std::vector<std::string>& args) {
  // Bounded: "windowfocus --sync" waits for the focus without end.
  std::vector<std::string> argv = {"timeout", kXdoBound, "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  int status = 0;
  Run(argv, &status);
  return status == 0;
}

// xdotool takes the name as a regular expression. The anchors make it match the whole title, but
// the caller must escape special characters, as in "Save changes\\?". No output converts to 0.
unsigned long WindowNamed(const std::string& title) {
  const std::string out = Run({"timeout", "10", "xdotool", "search", "--sync", "--onlyvisible",
                               "--name", "^" + title + "$"});
  return std::strtoul(out.c_str(), nullptr, 10);
}

bool WindowGone(const std::string& title) {
  constexpr int kTries = 50;
  for (int i = 0; i < kTries; ++i) {
    if (Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).empty())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Asks by id rather than by title: xdotool fails once the id names no window. 30 tries with 100 ms
// between them give it about 3 seconds.
bool WindowGone(unsigned long window) {
  constexpr int kTries = 30;
  for (int i = 0; i < kTries; ++i) {
    int status = 0;
    Run({"xdotool", "getwindowname", std::to_string(window)}, &status);
    if (status != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A window gone meanwhile is no error of the test's.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

void AskToClose(unsigned long window) {
  // Xlib's default handler ends the process on an error such as BadWindow. This one replaces it
  // for the whole process and stays installed after the return.
  XSetErrorHandler(IgnoreErrors);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 means the data is read as longs: l[0] carries the protocol atom, l[1] the time.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
}

Bell ListenForTheBell(const std::function<void()>& ring) {
  constexpr auto kListen = std::chrono::seconds(1);
  constexpr int kPollMilliseconds = 50;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return Bell::CannotListen;
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    return Bell::CannotListen;
  }
  // Selected on a connection of its own, so the bell is heard as another client would hear it.
  XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  // Waits until the server has handled the selection; otherwise ring could sound the bell before
  // anyone listens.
  XSync(display, False);
  ring();
  Bell heard = Bell::Silent;
  // Counted from ring's return, however long ring took. A bell during ring is already queued and
  // is found in the first pass.
  const auto deadline = std::chrono::steady_clock::now() + kListen;
  while (heard == Bell::Silent && std::chrono::steady_clock::now() < deadline) {
    // Xlib's own queue is emptied before polling, because events it has already read no longer
    // make the socket readable.
    while (XPending(display) > 0) {
      XEvent next;
      XNextEvent(display, &next);
      // XKB events all arrive under the one event code the extension query returned; xkb_type
      // tells them apart.
      if (next.type == event && reinterpret_cast<XkbAnyEvent*>(&next)->xkb_type == XkbBellNotify) {
        heard = Bell::Rang;
      }
    }
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    if (heard == Bell::Silent) ::poll(&ready, 1, kPollMilliseconds);
  }
  XCloseDisplay(display);
  return heard;
}

std::vector<std::string> Fields(const std::string& description, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream lines(description);
  std::string line;
  // With the colon and space included, and matched only at the line's start, the key "control"
  // does not pick up a line starting "controls: ".
  const std::string prefix = key + ": ";
  while (std::getline(lines, line)) {
    if (line.rfind(prefix, 0) == 0) values.push_back(line.substr(prefix.size()));
  }
  return values;
}

std::string Field(const std::string& description, const std::string& key) {
  const std::vector<std::string> values = Fields(description, key);
  return values.empty() ? "" : values.front();
}

// Halves are whole numbers: "10 20 101 40" gives 60 and 40. An empty place gives 0 and 0.
std::vector<std::string> Centre(const std::string& place) {
  std::istringstream in(place);
  int x = 0, y = 0, width = 0, height = 0;
  in >> x >> y >> width >> height;
  return {std::to_string(x + width / 2), std::to_string(y + height / 2)};
}

Watcher::Watcher(std::shared_ptr<win::ui::WindowFace> face,
                 std::function<int(const std::string&)> answer)
    : face_(std::move(face)), answer_(std::move(answer)) {
  face_->SetShownHook(&Watcher::Hook, this);
}

// Joins first, since the worker uses this object's members and destroying a joinable std::thread
// ends the program. The hook goes next, as it holds a bare pointer to this object.
Watcher::~Watcher() {
  Join();
  face_->SetShownHook(nullptr, nullptr);
}

int Watcher::Hook(void* context, const char* description) {
  auto* watcher = static_cast<Watcher*>(context);
  {
    std::lock_guard<std::mutex> lock(watcher->mutex_);
    watcher->descriptions_.push_back(description);
  }
  watcher->shown_.notify_all();
  // Called after the lock is released, so answer_ may itself use the Watcher's methods.
  return watcher->answer_ ? watcher->answer_(description) : 0;
}

// n must be at least 1, since element n - 1 is read.
std::string Watcher::Wait(size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  shown_.wait_for(lock, kWaitForWindow, [&] { return descriptions_.size() >= n; });
  return descriptions_.size() >= n ? descriptions_[n - 1] : "";
}

// Descriptions already collected count as well; pass an earlier Count() as from to accept only
// later ones. ok runs with mutex_ held, so it must not call the Watcher's methods, which would
// lock it again.
std::string Watcher::WaitFor(const std::function<bool(const std::string&)>& ok, size_t from) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::string found;
  shown_.wait_for(lock, kWaitForWindow, [&] {
    for (size_t i = from; i < descriptions_.size(); ++i) {
      if (ok(descriptions_[i])) {
        found = descriptions_[i];
        return true;
      }
    }
    return false;
  });
  return found;
}

std::string Watcher::WaitKind(const std::string& kind, size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::string found;
  shown_.wait_for(lock, kWaitForWindow, [&] {
    // Counted afresh at each wake-up, over the whole list. With kinds design, dialog, design,
    // asking for the second design finds the third description.
    size_t seen = 0;
    for (const std::string& shown : descriptions_) {
      if (Field(shown, "kind") == kind && ++seen == n) {
        found = shown;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::string Watcher::Latest(const std::string& kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto shown = descriptions_.rbegin(); shown != descriptions_.rend(); ++shown) {
    if (Field(*shown, "kind") == kind) return *shown;
  }
  return "";
}

size_t Watcher::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return descriptions_.size();
}

void Watcher::Meanwhile(std::function<void()> work) {
  // Assigning to a thread that is still joinable would end the program. Join also sets returned_,
  // so it is cleared only afterwards.
  Join();
  returned_ = false;
  worker_ = std::thread([this, work = std::move(work)] {
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    // Only Join sets returned_, so the test must call it soon after RunDesign returns. If the wait
    // runs out first, the face's windows are abandoned.
    if (!shown_.wait_for(lock, kWaitForWindow, [&] { return returned_; })) face_->AbandonAll();
  });
}

void Watcher::Join() {
  {
    // Set under the lock so that the worker cannot miss the change between testing returned_ and
    // going to sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    returned_ = true;
  }
  shown_.notify_all();
  // The check lets Join be called repeatedly or with no work started. It waits for work to finish,
  // so work must not call it.
  if (worker_.joinable()) worker_.join();
}

}  // namespace face_test
