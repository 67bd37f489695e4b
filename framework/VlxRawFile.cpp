/*
 * Implements VlxRawFile on POSIX descriptors and reports failures as Win32 codes through
 * SetLastError and HRESULTs. Open turns the access and creation values into open flags. For a
 * writer that replaces the target, Open hands the work to FileReplace instead. Write remembers the
 * first failure in m_writeFailure. Finish closes the descriptor, then commits or abandons the
 * replacement according to that failure. MapView holds one mapping at a time, released by
 * UnmapView or the destructor.
 */
#include "framework/VlxRawFile.h"

#include "platform/win32/OsError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets errno as the thread's last error and returns false, so failing paths can return it directly
// as a 0 BOOL.
bool SetErrno(int err) {
  SetLastError(Win32ErrorFromErrno(err));
  return false;
}

}  // namespace

VlxRawFile::VlxRawFile(const char* path, DWORD desiredAccess, DWORD creationDisposition,
                       DWORD flagsAndAttributes)
    : m_path(path ? path : ""),
      m_access(desiredAccess),
      m_disposition(creationDisposition),
      m_flags(flagsAndAttributes) {}

VlxRawFile::~VlxRawFile() {
  UnmapView();
  Close();
}

BOOL VlxRawFile::Open() {
  // Opening an already open file fails without touching the last error.
  if (m_fd >= 0) return 0;
  // The whole path goes to the system, which alone knows how long a path it
  // takes.
  if (m_path.empty()) return SetErrno(ENOENT);
  const bool reading = m_access & GENERIC_READ;
  const bool writing = m_access & GENERIC_WRITE;
  // With neither access bit set, the file is still opened for reading.
  int flags = reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  flags |= O_CLOEXEC;
  bool replace = false;
  switch (m_disposition) {
    // Nothing already at the name, a link or a pipe, is followed or opened.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL | O_NOFOLLOW; break;
    // A writer replaces the target through a new file. A reader instead creates or truncates the
    // file in place.
    case CREATE_ALWAYS:
      if (writing) replace = true;
      else flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: {
      // The target must exist: a failing stat (for example ENOENT) fails Open before any new file
      // is made.
      if (!writing) return SetErrno(EACCES);
      struct stat st;
      if (::stat(m_path.c_str(), &st) != 0) return SetErrno(errno);
      replace = true;
      break;
    }
    default: return SetErrno(EINVAL);
  }
  int fd = -1;
  if (replace) {
    // Only the access-mode bits of flags reach FileReplace.
    HRESULT hr = m_replace.Open(m_path.c_str(), flags & O_ACCMODE, &fd);
    if (FAILED(hr)) {
      // A full disk becomes ERROR_DISK_FULL. Any other HRESULT gives its low 16 bits as the error
      // code.
      SetLastError(hr == STG_E_MEDIUMFULL ? ERROR_DISK_FULL : (hr & 0xFFFF));
      return 0;
    }
  } else {
    // 0666 applies only to a newly created file, reduced by the process umask.
    fd = ::open(m_path.c_str(), flags, 0666);
    if (fd < 0) {
      // Windows reports an existing file for CREATE_NEW this way.
      SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno));
      return 0;
    }
  }
  m_fd = fd;
  m_writeFailure = S_OK;
  return 1;
}

HRESULT VlxRawFile::Finish() {
  if (m_fd < 0) return S_OK;
  HRESULT hr = m_writeFailure;
  int fd = m_fd;
  // Cleared before anything can fail, so a second Finish or Close returns S_OK at once.
  m_fd = -1;
  if (m_replace.IsReplacing()) {
    // The first failure wins: an earlier write failure first, then a failed sync or close. Only
    // when both are clear is the replacement committed.
    HRESULT closed = SyncAndClose(fd);
    if (SUCCEEDED(hr)) hr = closed;
    if (SUCCEEDED(hr)) hr = m_replace.Commit();
    else m_replace.Abandon();
  } else {
    // Writing in place: still make sure a late disk-full error is seen.
    HRESULT closed = (m_access & GENERIC_WRITE) ? SyncAndClose(fd) : (::close(fd), S_OK);
    if (SUCCEEDED(hr)) hr = closed;
    m_replace.Abandon();
  }
  m_writeFailure = S_OK;
  return hr;
}

void VlxRawFile::Abandon() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  m_replace.Abandon();
  m_writeFailure = S_OK;
}

BOOL VlxRawFile::Close() { return Finish() == S_OK ? 1 : 0; }

ULONGLONG VlxRawFile::GetSize() const {
  struct stat st;
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
  return static_cast<ULONGLONG>(st.st_size);
}

HRESULT VlxRawFile::Read(void* buffer, DWORD count, DWORD* read) {
  if (read) *read = 0;
  if (m_fd < 0) return E_FAIL;
  DWORD done = 0;
  // Loops until count bytes have arrived or the file ends, retrying on EINTR, because read may
  // return fewer bytes than asked.
  while (done < count) {
    ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErrno(errno);
      // Even on error, *read tells how many bytes arrived before it.
      if (read) *read = done;
      return E_FAIL;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return S_OK;
}

HRESULT VlxRawFile::Write(const void* buffer, DWORD count, DWORD* written) {
  if (written) *written = 0;
  if (m_fd < 0) return E_FAIL;
  DWORD done = 0;
  HRESULT hr = S_OK;
  while (done < count) {
    ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErrno(errno);
      // Only a full-disk errno keeps its own HRESULT; every other write error becomes E_FAIL.
      hr = HResultFromErrno(errno);
      if (hr == STG_E_MEDIUMFULL) SetLastError(ERROR_DISK_FULL);
      else hr = E_FAIL;
      break;
    }
    // A write that accepts nothing counts as a full disk, which also ends the loop.
    if (n == 0) {
      SetLastError(ERROR_DISK_FULL);
      hr = STG_E_MEDIUMFULL;
      break;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  // Only the first failure is kept, and Finish returns it later.
  if (FAILED(hr) && SUCCEEDED(m_writeFailure)) m_writeFailure = hr;
  return hr;
}

BOOL VlxRawFile::Seek(LONGLONG distance, LONGLONG* newPosition, DWORD method) {
  if (m_fd < 0) return 0;
  int whence;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: return SetErrno(EINVAL);
  }
  off_t at = ::lseek(m_fd, static_cast<off_t>(distance), whence);
  if (at < 0) return SetErrno(errno);
  if (newPosition) *newPosition = at;
  return 1;
}

void* VlxRawFile::MapView(ULONGLONG offset, DWORD size) {
  if (m_view) return nullptr;
  // The mapping must start on a page boundary. With 4096-byte pages, offset 70000 maps from 69632
  // and the returned pointer is 368 bytes in.
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset - offset % page;
  // With no file open, private anonymous memory of the same length stands in. The offset only
  // decides where the returned pointer lies within it.
  if (m_fd < 0) {
    if (size == 0) return nullptr;
    std::uint64_t length = offset + size - start;
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    m_view = p;
    m_viewStart = start;
    m_viewSize = length;
    return static_cast<char*>(p) + (offset - start);
  }
  // A file view is mapped read/write, so it needs both access bits unless a replacement is in
  // progress.
  if ((m_access & (GENERIC_READ | GENERIC_WRITE)) != (GENERIC_READ | GENERIC_WRITE) &&
      !m_replace.IsReplacing())
    return nullptr;
  std::uint64_t fileSize = GetSize();
  std::uint64_t end;
  if (size == 0) {
    if (offset >= fileSize) return nullptr;
    end = fileSize;
  } else {
    // Rejects an offset + size that would wrap past 64 bits.
    if (offset > UINT64_MAX - size) return nullptr;
    end = offset + size;
    if (end > fileSize) {
      // Reserve the blocks now: a page of a sparse mapping that finds the
      // disk full later would kill the process instead of failing here.
      int err = ::posix_fallocate(m_fd, static_cast<off_t>(fileSize), static_cast<off_t>(end - fileSize));
      // Where the filesystem cannot preallocate, growing the file with ftruncate is the fallback.
      if ((err == EOPNOTSUPP || err == EINVAL) && ::ftruncate(m_fd, static_cast<off_t>(end)) == 0) err = 0;
      if (err != 0) {
        SetErrno(err);
        return nullptr;
      }
    }
  }
  std::uint64_t length = end - start;
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, static_cast<off_t>(start));
  if (p == MAP_FAILED) {
    SetErrno(errno);
    return nullptr;
  }
  m_view = p;
  m_viewStart = start;
  m_viewSize = length;
  return static_cast<char*>(p) + (offset - start);
}

void VlxRawFile::UnmapView() {
  if (!m_view) return;
  ::munmap(m_view, m_viewSize);
  // Clearing the fields lets MapView map again, since it refuses while m_view is set.
  m_view = nullptr;
  m_viewStart = 0;
  m_viewSize = 0;
}
