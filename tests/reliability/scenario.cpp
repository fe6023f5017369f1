// Writer processes for the reliability scenarios, and the check of a log
// read back.
#include "scenario.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/scratch.h"

namespace reliability {

WriterGroup::WriterGroup() {
  // Without a pipe both ends stay -1, and Start then tells its writers not to wait, so they begin
  // before Go.
  if (::pipe(start_) != 0) start_[0] = start_[1] = -1;
}

WriterGroup::~WriterGroup() {
  Go();
  // The loop runs over a copy because Kill takes each pid out of running_.
  for (pid_t pid : std::vector<pid_t>(running_)) Kill(pid);
}

pid_t WriterGroup::Start(const std::string& log, int format, int writer, int entries,
                         const EntryShape& shape, unsigned pause) {
  const std::string args[] = {std::to_string(format),
                              std::to_string(writer),
                              std::to_string(entries),
                              std::to_string(shape.largeEvery),
                              std::to_string(shape.largeBytes),
                              std::to_string(start_[0]),
                              std::to_string(pause)};
  // Go leaves start_[1] at -1, so a writer started after it gets "-" and does not read a
  // descriptor that is closed by then.
  const char* startArg = start_[1] >= 0 ? args[5].c_str() : "-";
  const char* argv[] = {WRITER_PATH,     log.c_str(),     args[0].c_str(), args[1].c_str(),
                        args[2].c_str(), args[3].c_str(), args[4].c_str(), startArg,
                        args[6].c_str(), nullptr};
  // Spawned without copying this process (a fork of a test that has read a
  // large log takes milliseconds).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child must not keep the write end: its read of the pipe ends only when every copy of that
  // end is closed, so a writer holding its own would wait forever.
  if (start_[1] >= 0) posix_spawn_file_actions_addclose(&actions, start_[1]);
  pid_t pid = -1;
  const int failed =
      ::posix_spawn(&pid, WRITER_PATH, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  running_.push_back(pid);
  return pid;
}

void WriterGroup::Go() {
  // Closing the write end gives every waiting writer end of file at once. The -1 makes a second
  // call, such as the destructor's, do nothing.
  for (int& end : start_) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void WriterGroup::Forget(pid_t pid) {
  running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
}

pid_t WriterGroup::WaitAny(int* status, bool block) {
  for (;;) {
    // With WNOHANG waitpid answers 0 while the children still run, and it fails when there is no
    // child; both come back as -1.
    const pid_t pid = ::waitpid(-1, status, block ? 0 : WNOHANG);
    if (pid < 0 && errno == EINTR) continue;
    if (pid <= 0) return -1;
    // Only the group's writers are this process's children here.
    Forget(pid);
    return pid;
  }
}

bool WriterGroup::ReapAll() {
  bool clean = true;
  // Writers held at the start pipe end only after Go, so without it this would wait forever.
  // Forget changes running_, hence the copy.
  for (pid_t pid : std::vector<pid_t>(running_)) {
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    // One bad exit keeps the result false, but the loop goes on so that no writer is left
    // unreaped.
    clean = got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && clean;
    Forget(pid);
  }
  return clean;
}

int WriterGroup::Kill(pid_t pid) {
  int status = 0;
  // Only a pid still in running_ is signalled: -1 from a failed Start would address every process,
  // and a reaped pid may belong to another by now. The status is then 0.
  if (pid <= 0 || std::find(running_.begin(), running_.end(), pid) == running_.end()) {
    return status;
  }
  ::kill(pid, SIGKILL);
  pid_t got;
  do {
    // A writer that ended before the signal is still waited for here, and the status is then that
    // of its own exit.
    got = ::waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  Forget(pid);
  return status;
}

ReadBack ReadLog(const std::string& path) {
  ReadBack back;
  std::string error;
  const bool read = dizez::logs::ReadLogFile(
      path, [&](const dizez::logs::Entry& entry) { back.entries.push_back(entry); },
      [&](const dizez::logs::Problem& problem) { back.problems.push_back(problem); }, &error);
  if (!read) ADD_FAILURE() << path << ": " << error;
  // A failed read does not stop here, and the bytes come from a second read, so a log still
  // growing can hold more in them than in entries.
  back.bytes = dizez_test::ReadFile(path);
  return back;
}

::testing::AssertionResult CheckEntries(const ReadBack& back, const EntryShape& shape,
                                        Found* found) {
  for (const dizez::logs::Entry& entry : back.entries) {
    std::string why;
    const std::optional<Who> who = WhoWrote(entry, shape, &why);
    if (!who) return ::testing::AssertionFailure() << why;
    (*found)[who->writer].push_back(who->k);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult InOrderWithoutGaps(const Found& found) {
  // Entries 1, 2, 4 fail at i = 2, where 3 belongs; a repeat such as 1, 2, 2 fails there too. A
  // missing tail passes, as does a writer with no entry at all, so the number of entries has to be
  // compared separately.
  for (const auto& [writer, ks] : found) {
    for (size_t i = 0; i < ks.size(); ++i) {
      if (ks[i] != static_cast<int>(i) + 1) {
        return ::testing::AssertionFailure()
               << "writer " << writer << ": entry " << ks[i] << " where " << i + 1 << " belongs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

size_t FirstNul(const std::string& bytes) {
  return bytes.find('\0');
}

}  // namespace reliability
