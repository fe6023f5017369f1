// A private desktop for the window face's tests: a virtual X server on a
// free display, started once per test program; xdotool for keys and clicks;
// the face's shown-hook collecting what each window showed.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/window_face.h"

namespace face_test {

// Starts the server (once) and the window face on it. The face, or null
// with *why saying what is missing (no Xvfb, no xdotool, the face cannot
// start) so that the test can be skipped with the reason.
std::shared_ptr<win::ui::WindowFace> StartDesktop(std::string* why);

// Runs a program to its end; its standard output. *status: its exit status.
std::string Run(const std::vector<std::string>& argv, int* status = nullptr);
// xdotool with these arguments, on the private display, for at most a few
// seconds; true when it succeeded.
bool Xdo(const std::vector<std::string>& args);
// Asks the window of this X id to close, as a window manager's close button
// does (WM_DELETE_WINDOW).
void AskToClose(unsigned long window);
// The X id of the window named exactly title, waiting for it; 0 when none.
unsigned long WindowNamed(const std::string& title);
// Whether the window named exactly title has left the screen, waiting a while.
bool WindowGone(const std::string& title);
// Whether the window of this X id has been destroyed, waiting a while.
bool WindowGone(unsigned long window);

// Whether the display's bell rang (an XKB bell notification to another
// client) while ring ran or within a second after it.
enum class Bell { Rang, Silent, CannotListen };
Bell ListenForTheBell(const std::function<void()>& ring);

// The first value of "key: value" in a description, "" when missing; all
// of them.
std::string Field(const std::string& description, const std::string& key);
std::vector<std::string> Fields(const std::string& description, const std::string& key);
// The centre of "x y w h", as two xdotool arguments.
std::vector<std::string> Centre(const std::string& place);

// Collects the descriptions of the windows the face shows, and answers
// each through answer (0: leave it to the keys and clicks).
class Watcher {
 public:
  explicit Watcher(std::shared_ptr<win::ui::WindowFace> face,
                   std::function<int(const std::string&)> answer = nullptr);
  ~Watcher();
  // The n-th window's description (1 the first), waiting up to a few
  // seconds; "" when it did not come.
  std::string Wait(size_t n);
  // The first description from the from-th on (0 the first) that ok
  // accepts, waiting up to a few seconds; "" when none came. The design
  // window describes itself again after each change it shows.
  std::string WaitFor(const std::function<bool(const std::string&)>& ok, size_t from = 0);
  // The n-th description of this kind (1 the first), waiting.
  std::string WaitKind(const std::string& kind, size_t n);
  size_t Count();
  // The latest description of this kind, "" when none came yet.
  std::string Latest(const std::string& kind);

  // Runs work on a thread of its own (keys and clicks while the face's
  // window runs on this one); joined by the destructor or Join, which the
  // test calls once the window has returned. Should the window still run
  // a while after work, it is abandoned, so that a test that failed does
  // not hang.
  void Meanwhile(std::function<void()> work);
  void Join();

 private:
  static int Hook(void* context, const char* description);

  std::shared_ptr<win::ui::WindowFace> face_;
  std::function<int(const std::string&)> answer_;
  std::mutex mutex_;
  std::condition_variable shown_;
  std::vector<std::string> descriptions_;
  std::thread worker_;
  bool returned_ = false;
};

}  // namespace face_test
