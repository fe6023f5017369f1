// Desktop file services on POSIX, part two: moving, reading and writing
// through an open handle. Every transfer is retried on EINTR and continued
// after a short count, so that a call moves all it was asked to or fails.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <iterator>

#include "fault_table.h"
#include "file_table.h"

namespace win {
namespace {

constexpr int kSeekOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
constexpr long kTransferError = -1;

// Reads until count bytes or the end of the file. The bytes read, or -1.
long ReadFully(int fd, void* buffer, size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return kTransferError;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<long>(done);
}

// Writes all count bytes. The bytes written (count), or -1.
long WriteFully(int fd, const void* buffer, size_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return kTransferError;
    done += static_cast<size_t>(put);
  }
  return static_cast<long>(done);
}

// The one read behind _lread and _hread.
long ReadFile(fault::Service service, HFILE file, void* buffer, long bytes) {
  if (detail::Fails(service)) return kTransferError;
  const int fd = detail::DescriptorOf(file);
  if (fd < 0 || bytes < 0 || (buffer == nullptr && bytes > 0)) return kTransferError;
  return ReadFully(fd, buffer, static_cast<size_t>(bytes));
}

}  // namespace

/******************************************************************
 *  _llseek
 *
 * Moves the file position: origin 0 from the start, 1 from the current
 * position, 2 from the end. The new position, or HFILE_ERROR for a bad
 * handle or origin, a position before the start, or one beyond what a LONG
 * holds.
 */
LONG _llseek(HFILE file, LONG offset, int origin) {
  if (detail::Fails(fault::Service::Seek)) return HFILE_ERROR;
  const int fd = detail::DescriptorOf(file);
  if (fd < 0 || origin < 0 || origin >= static_cast<int>(std::size(kSeekOrigins))) {
    return HFILE_ERROR;
  }
  const off_t position = ::lseek(fd, offset, kSeekOrigins[origin]);
  if (position < 0 || position > LONG_MAX) return HFILE_ERROR;
  return static_cast<LONG>(position);
}

/******************************************************************
 *  _lread
 *
 * Reads up to bytes bytes (fewer only at the end of the file); delegates to
 * the same read as _hread.
 */
UINT _lread(HFILE file, void* buffer, UINT bytes) {
  if (bytes > static_cast<UINT>(INT_MAX)) bytes = static_cast<UINT>(INT_MAX);
  return static_cast<UINT>(ReadFile(fault::Service::Read, file, buffer, static_cast<long>(bytes)));
}

/******************************************************************
 *  _hread
 *
 * One read of any size, across 64 KB boundaries. The bytes read, or
 * HFILE_ERROR (also for a negative count).
 */
long _hread(HFILE file, void* buffer, long bytes) {
  return ReadFile(fault::Service::Read, file, buffer, bytes);
}

/******************************************************************
 *  _lwrite
 *
 * Writes every byte at the file position, or fails. A count of 0 writes
 * nothing and returns 0 (the file is not cut at the position). A write that
 * fails part way may have written the bytes before the failure.
 */
UINT _lwrite(HFILE file, const void* buffer, UINT bytes) {
  constexpr UINT kFailed = static_cast<UINT>(HFILE_ERROR);
  if (detail::Fails(fault::Service::Write)) return kFailed;
  const int fd = detail::DescriptorOf(file);
  if (fd < 0 || bytes > static_cast<UINT>(INT_MAX) || (buffer == nullptr && bytes > 0)) {
    return kFailed;
  }
  const long written = WriteFully(fd, buffer, bytes);
  return written < 0 ? kFailed : static_cast<UINT>(written);
}

}  // namespace win
