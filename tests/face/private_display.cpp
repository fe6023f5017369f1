// The private X server of the face's tests and benchmark.
#include "private_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace private_display {

// Xvfb writes the number of the display it took to the pipe.
Server Start() {
  Server server;
  int fds[2];
  if (::pipe(fds) != 0) {
    server.why = "no pipe for Xvfb";
    return server;
  }
  // The child inherits the pipe's write end under the same number, so the number can be passed as
  // an argument.
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb",        "-displayfd", fd,    "-screen", "0",
                                   "1024x768x24", "-nolisten",  "tcp", "-noreset"};
  // Points into the strings of args, which must stay unchanged until the spawn; the list ends with
  // a null pointer.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int failed = ::posix_spawnp(&server.pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (failed != 0) {
    // A failed spawn leaves the pid unspecified; 0 keeps Stop from signalling some other process.
    server.pid = 0;
    server.why = "Xvfb cannot be started";
    ::close(fds[0]);
    return server;
  }
  // The parent's write end is already closed, so if Xvfb exits without writing, read meets the end
  // of the pipe and number stays empty. Otherwise this waits for the newline: "99\n" gives ":99".
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  if (number.empty()) {
    Stop(server);
    server.why = "Xvfb did not start a display";
    return server;
  }
  server.display = ":" + number;
  return server;
}

// Waits after the signal, so the server has ended and been reaped on return. Clearing the pid
// makes a second call do nothing, and the test for a positive pid matters because kill with 0
// would signal the caller's own process group.
void Stop(Server& server) {
  if (server.pid > 0) {
    ::kill(server.pid, SIGTERM);
    ::waitpid(server.pid, nullptr, 0);
  }
  server.pid = 0;
}

std::string Output(const std::vector<std::string>& args, int* status) {
  // Close-on-exec: a program that another thread starts meanwhile (the
  // tool, while a thread types into its windows) must not inherit the write
  // end, or this read waits until that program ends.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return "";
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buffer[256];
  ssize_t got;
  while (failed == 0 && (got = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
  ::close(fds[0]);
  int code = 127;
  if (failed == 0 && ::waitpid(pid, &code, 0) == pid) {
    code = WIFEXITED(code) ? WEXITSTATUS(code) : 128;
  }
  if (status != nullptr) *status = code;
  return out;
}

}  // namespace private_display
