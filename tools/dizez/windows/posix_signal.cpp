// sigaction over the C library's signal() (posix/signal.h). The desktop's
// C library puts a signal back to its default once it is delivered: the
// handler given here is called through one that catches the signal again.
#include <signal.h>

#include <atomic>

namespace {

constexpr int kSignals = NSIG;
std::atomic<void (*)(int)> g_handlers[kSignals];

void Deliver(int signal) {
  void (*handler)(int) = g_handlers[signal].load();
  if (handler != SIG_DFL && handler != SIG_IGN && handler != nullptr) {
    ::signal(signal, Deliver);
    handler(signal);
  }
}

}  // namespace

int sigaction(int signal, const struct sigaction* action, struct sigaction* former) {
  if (signal <= 0 || signal >= kSignals) return -1;
  if (former != nullptr) {
    *former = {};
    former->sa_handler = g_handlers[signal].load();
    if (former->sa_handler == nullptr) former->sa_handler = SIG_DFL;
  }
  if (action != nullptr) {
    g_handlers[signal].store(action->sa_handler);
    const bool own = action->sa_handler != SIG_DFL && action->sa_handler != SIG_IGN;
    if (::signal(signal, own ? Deliver : action->sa_handler) == SIG_ERR) return -1;
  }
  return 0;
}
