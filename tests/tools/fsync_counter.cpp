// Preloaded into the tool by the tests: every fsync(2) the program makes
// adds one byte to the file that DIZEZ_TEST_FSYNC_LOG names, then syncs.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  if (const char* log = std::getenv("DIZEZ_TEST_FSYNC_LOG")) {
    const int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out >= 0) {
      if (::write(out, "s", 1) != 1) {
        // The count is then short, and the test says so.
      }
      ::close(out);
    }
  }
  return real(fd);
}
