// Counting the system calls a piece of work makes: the work runs in a child
// process that this one traces, stopping at every system call.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"

namespace bench {
namespace {

// The system calls of a child that makes calls calls of call, and exits; -1
// when it cannot be traced.
long SyscallsOfChild(const std::function<void()>& call, int calls) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(1);
    ::raise(SIGSTOP);
    for (int i = 0; i < calls; ++i) call();
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  long stops = 0;
  int signal = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0) return -1;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? (stops + 1) / 2 : -1;
    if (WIFSIGNALED(status)) return -1;
    signal = 0;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      ++stops;  // one stop on the way in, one on the way out
    } else {
      signal = WSTOPSIG(status);
    }
  }
}

}  // namespace

double SyscallsPerCall(const std::function<void()>& call) {
  constexpr int kCalls = 64;
  const long few = SyscallsOfChild(call, kCalls);
  const long many = SyscallsOfChild(call, 2 * kCalls);
  if (few < 0 || many < 0) return -1;
  return double(many - few) / kCalls;
}

}  // namespace bench
