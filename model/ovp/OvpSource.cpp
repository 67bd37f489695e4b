/*
 * Implements the two byte sources: a view of memory and a read-only POSIX file. Both ReadAt
 * methods check offset and count against the size before reading, and refuse any read the source
 * does not wholly hold. The file source takes its size once, from fstat in Open, and reads with
 * pread at explicit offsets.
 */
#include "model/ovp/OvpSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

OvpMemorySource::OvpMemorySource(const void* data, std::size_t size)
    : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {}

bool OvpMemorySource::ReadAt(std::uint64_t offset, void* out, std::size_t count) const {
  // offset is tested first so that m_size − offset cannot wrap. For example, size 10, offset 8,
  // count 3 fails because 3 > 2.
  if (offset > m_size || count > m_size - offset) return false;
  if (count > 0) std::memcpy(out, m_data + offset, count);
  return true;
}

OvpFileSource::~OvpFileSource() {
  if (m_fd >= 0) ::close(m_fd);
}

bool OvpFileSource::Open(const std::string& path, int* error) {
  // Reopening closes the earlier file and clears the size first, so a failed Open leaves the
  // source closed.
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_size = 0;
  int ignored = 0;
  if (!error) error = &ignored;
  *error = 0;
  // O_NONBLOCK keeps a fifo from blocking the open; it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *error = errno;
    ::close(fd);
    return false;
  }
  // For a name that opened but is no regular file, *error stays 0, which tells the caller the open
  // itself succeeded.
  if (!S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool OvpFileSource::ReadAt(std::uint64_t offset, void* out, std::size_t count) const {
  if (m_fd < 0 || offset > m_size || count > m_size - offset) return false;
  auto* p = static_cast<std::uint8_t*>(out);
  while (count > 0) {
    ssize_t n = ::pread(m_fd, p, count, static_cast<off_t>(offset));
    // A read interrupted by a signal is retried; a short read continues from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // error, or the file shrank under us
    p += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}
