// Desktop file services on POSIX, part two: moving, reading and writing
// through an open handle, at the handle's own position for a regular file.
// Every transfer is retried on EINTR and continued after a short count, so
// that a call moves all it was asked to or fails.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <iterator>
#include <limits>

#include "fault_table.h"
#include "file_table.h"
#include "syscalls.h"
#include "warning_sink.h"

namespace win {
namespace {

// The system's origin of each of _llseek's, by the desktop's value.
constexpr int kSeekOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
static_assert(kSeekOrigins[FILE_BEGIN] == SEEK_SET && kSeekOrigins[FILE_CURRENT] == SEEK_CUR &&
              kSeekOrigins[FILE_END] == SEEK_END);
constexpr int64_t kTransferError = -1;

// Reads at offset (pread) until count bytes or the end of the file. The
// bytes read, or -1.
int64_t ReadFullyAt(int fd, void* buffer, size_t count, off_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t got =
        sys::calls.pread(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return kTransferError;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

// The one read behind _lread and _hread.
int64_t ReadFile(fault::Service service, HFILE file, void* buffer, int64_t bytes) {
  if (detail::Fails(service)) return kTransferError;
  detail::OpenHandle* handle = detail::HandleOf(file);
  if (handle == nullptr || bytes < 0 || (buffer == nullptr && bytes > 0)) return kTransferError;
  // A handle opened for writing alone is never read: the read fails at once.
  if (!handle->readable) return kTransferError;
  if (!detail::PassOn(*handle)) return kTransferError;
  const int64_t got =
      ReadFullyAt(handle->fd, buffer, static_cast<size_t>(bytes), handle->position);
  if (got < 0) detail::WarnAboutFile("read", nullptr, handle->fd, errno);
  if (got > 0) handle->position += got;
  return got;
}

constexpr UINT kWriteFailed = static_cast<UINT>(HFILE_ERROR);

using detail::kHeldLimit;

// A write that does not fit the held block: what is held goes first when the
// two would pass the limit, a large write goes to the file at once, and the
// block grows for the rest.
[[gnu::noinline]] UINT WriteBeyondHeld(detail::OpenHandle& handle, const void* buffer, UINT bytes) {
  if (bytes >= kHeldLimit) return detail::Put(handle, buffer, bytes) ? bytes : kWriteFailed;
  if (handle.held.size + bytes > kHeldLimit && !detail::PassOn(handle)) return kWriteFailed;
  detail::Hold(handle, buffer, bytes);
  return bytes;
}

// A write of no bytes: the file ends at the position (cut, or grown), after
// the held bytes have been passed on.
[[gnu::noinline]] UINT EndAtPosition(detail::OpenHandle& handle) {
  if (!detail::PassOn(handle)) return kWriteFailed;
  if (sys::calls.ftruncate(handle.fd, handle.position) != 0) return kWriteFailed;
  if (handle.lengthKnown) handle.length = handle.position;
  return 0;
}

// _lwrite past its short case: the checks, then the block or the file.
[[gnu::noinline]] UINT WriteChecked(detail::OpenHandle* handle, const void* buffer, UINT bytes) {
  if (handle == nullptr || !handle->writable || bytes > static_cast<UINT>(INT_MAX) ||
      (buffer == nullptr && bytes > 0)) {
    return kWriteFailed;
  }
  if (bytes == 0) return EndAtPosition(*handle);
  detail::HeldBytes& held = handle->held;
  if (held.size + bytes < kHeldLimit && held.TryAppend(buffer, bytes)) return bytes;
  return WriteBeyondHeld(*handle, buffer, bytes);
}

// A write of 1 to HeldBytes::kShortCopy bytes.
bool IsShort(UINT bytes) {
  return bytes - 1 < detail::HeldBytes::kShortCopy;
}

// Holds a short write that fits the block. The block never grows past the
// holding limit, so bytes that fit it are held exactly as WriteChecked
// would hold them.
void HoldShort(detail::HeldBytes& held, const char* buffer, UINT bytes) {
  detail::CopyShort(held.block.get() + held.size, buffer, bytes);
  held.size += bytes;
}

// _lwrite through a handle other than the last one written, or of bytes
// that are not short or do not fit the block.
[[gnu::noinline]] UINT WriteLookedUp(HFILE file, const char* buffer, UINT bytes) {
  detail::OpenHandle* handle = detail::HandleOf(file);
  if (handle != nullptr && handle->writable && buffer != nullptr) {
    detail::g_lastWriter = detail::LastWriter{file, &handle->held};
    detail::HeldBytes& held = handle->held;
    if (IsShort(bytes) && bytes <= held.capacity - held.size) {
      HoldShort(held, buffer, bytes);
      return bytes;
    }
  }
  return WriteChecked(handle, buffer, bytes);
}

// _lwrite while a fault switch may be armed.
[[gnu::noinline]] UINT WriteAfterSwitches(HFILE file, const void* buffer, UINT bytes) {
  if (detail::Trips(fault::Service::Write)) return kWriteFailed;
  return WriteChecked(detail::HandleOf(file), buffer, bytes);
}

// The one move behind _llseek and SetFilePointerEx. The held writes are
// passed on first (*passed: whether the file took them); then the handle
// moves to offset from origin, unless the new position would lie before
// the start or past limit (false: the handle stays where it was). A move to
// the end itself leaves the handle appending.
bool MoveHandle(detail::OpenHandle& handle, int64_t offset, int origin, int64_t limit,
                int64_t* position, bool* passed) {
  *passed = detail::PassOn(handle);
  const int from = kSeekOrigins[origin];
  const off_t base = from == SEEK_SET   ? 0
                     : from == SEEK_CUR ? handle.position
                                        : detail::LengthOf(handle);
  int64_t target = 0;
  if (base < 0 || __builtin_add_overflow(base, offset, &target) || target < 0 || target > limit) {
    return false;
  }
  handle.position = target;
  if (from != SEEK_CUR || offset != 0) handle.appending = from == SEEK_END && offset == 0;
  *position = target;
  return true;
}

bool IsOrigin(int64_t origin) {
  return origin >= 0 && origin < static_cast<int64_t>(std::size(kSeekOrigins));
}

}  // namespace

// Moves the file position: origin 0 from the start, 1 from the current
// position, 2 from the end. The new position, or HFILE_ERROR for a bad
// handle or origin, a position before the start, or one that a LONG cannot
// hold (2 GB and more: refused as the desktop refuses it, never wrapped);
// the handle then stays where it was. Held writes are passed on first; when
// the file refuses them the move is made and HFILE_ERROR reported (and
// _lclose fails too). A move to the end itself leaves the handle appending:
// what is written next goes to the end as it is when it reaches the file,
// until the handle is moved elsewhere.
LONG _llseek(HFILE file, LONG offset, int origin) {
  if (detail::Fails(fault::Service::Seek)) return HFILE_ERROR;
  detail::OpenHandle* handle = detail::HandleOf(file);
  if (handle == nullptr || !IsOrigin(origin)) return HFILE_ERROR;
  int64_t position = 0;
  bool passed = false;
  if (!MoveHandle(*handle, offset, origin, std::numeric_limits<LONG>::max(), &position, &passed)) {
    return HFILE_ERROR;
  }
  return passed ? static_cast<LONG>(position) : HFILE_ERROR;
}

// The move of _llseek with 64-bit positions: a file past 2 or 4 GB is
// moved in like any other. FALSE where _llseek answers HFILE_ERROR, but for
// positions past what a LONG holds.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD origin) {
  if (detail::Fails(fault::Service::Seek)) return FALSE;
  detail::OpenHandle* handle = detail::HandleOf(FileHandleOf(file));
  if (handle == nullptr || !IsOrigin(origin)) return FALSE;
  int64_t position = 0;
  bool passed = false;
  if (!MoveHandle(*handle, distance.QuadPart, static_cast<int>(origin),
                  std::numeric_limits<off_t>::max(), &position, &passed)) {
    return FALSE;
  }
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return passed ? TRUE : FALSE;
}

// Reads up to bytes bytes (fewer only at the end of the file); delegates to
// the same read as _hread. A handle opened for writing alone is not read:
// HFILE_ERROR at once.
UINT _lread(HFILE file, void* buffer, UINT bytes) {
  if (bytes > static_cast<UINT>(INT_MAX)) bytes = static_cast<UINT>(INT_MAX);
  return static_cast<UINT>(ReadFile(fault::Service::Read, file, buffer, bytes));
}

// One read of any size, across 64 KB boundaries. The bytes read, or
// HFILE_ERROR (also for a negative count).
long _hread(HFILE file, void* buffer, long bytes) {
  static_assert(sizeof(long) == sizeof(int64_t), "a read of any size the system gives");
  return static_cast<long>(ReadFile(fault::Service::Read, file, buffer, bytes));
}

// Writes every byte at the file position (at the end, appending), or
// fails. The bytes are held for the handle and passed on to the file, in
// order, when the handle is next moved, read, cut or closed, or when more
// than 64 KB are held; a write of 64 KB or more goes to the file at once. A
// write the file then refuses makes the next move and _lclose fail. A count
// of 0 makes the file end at the position, as the desktop does: 0, or
// HFILE_ERROR when it cannot be cut.
UINT _lwrite(HFILE file, const char* buffer, UINT bytes) {
  // Written so that the common case, a short write into the block through
  // the handle last written, makes no call: everything else goes on in
  // WriteLookedUp.
  if (detail::CountCall(fault::Service::Write)) return WriteAfterSwitches(file, buffer, bytes);
  if (file == detail::g_lastWriter.file && buffer != nullptr && IsShort(bytes)) {
    detail::HeldBytes& held = *detail::g_lastWriter.held;
    if (bytes <= held.capacity - held.size) {
      HoldShort(held, buffer, bytes);
      return bytes;
    }
  }
  return WriteLookedUp(file, buffer, bytes);
}

}  // namespace win
