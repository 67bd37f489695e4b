/*
 * Implements the file interface over a C stdio stream opened on a POSIX descriptor. Open picks the
 * descriptor from the first letter of the mode text: reading and appending open the target itself,
 * while writing goes through m_replace into a separate new file. Write, VPrintf and the flush in
 * Close record the first failure in m_writeFailure through Fail. Close returns that failure,
 * commits the replacement only when nothing failed and abandons it otherwise.
 */
#include "framework/VlxFileWINAPI.h"

#include "framework/VlxFileManagerWINAPI.h"
#include "platform/win32/OsError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

VlxFileWINAPI::VlxFileWINAPI(const char* name, int modeIndex, VlxFileManagerWINAPI* manager)
    : VlxBaseFile(name, modeIndex), m_manager(manager) {}

// Closing here means a file released without Close still flushes and, when writing, takes the
// target's place; the result of that Close is lost.
VlxFileWINAPI::~VlxFileWINAPI() {
  if (m_stream) Close();
}

// An errno of 0 becomes EIO, and a mapping to S_OK becomes E_FAIL, so a failure is never reported
// as success. Only the first failure since Open is kept.
HRESULT VlxFileWINAPI::Fail(int err) {
  HRESULT hr = HResultFromErrno(err ? err : EIO);
  if (hr == S_OK) hr = E_FAIL;
  if (SUCCEEDED(m_writeFailure)) m_writeFailure = hr;
  return hr;
}

HRESULT VlxFileWINAPI::Open() {
  if (m_stream || !m_manager) return E_FAIL;
  const char* mode = m_manager->GetModeText(GetModeIndex());
  int fd = -1;
  const char* streamMode = nullptr;
  // Only the first letter matters. The stream mode drops the text/binary letter, since POSIX
  // streams treat the two alike.
  switch (mode[0]) {
    case 'r':
      fd = ::open(GetName(), O_RDONLY | O_CLOEXEC);
      streamMode = "r";
      break;
    case 'w':
      // m_replace hands back a descriptor for the new file, not for the target.
      if (FAILED(m_replace.Open(GetName(), O_WRONLY, &fd))) fd = -1;
      streamMode = "w";
      break;
    case 'a':
      fd = ::open(GetName(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      streamMode = "a";
      break;
    default:
      return E_FAIL;
  }
  if (fd < 0) return E_FAIL;
  m_stream = ::fdopen(fd, streamMode);
  // When fdopen fails the descriptor is still ours to close, and any half-made replacement is
  // dropped.
  if (!m_stream) {
    ::close(fd);
    m_replace.Abandon();
    return E_FAIL;
  }
  m_writeFailure = S_OK;
  return S_OK;
}

HRESULT VlxFileWINAPI::Close() {
  if (!m_stream) return E_FAIL;
  HRESULT hr = m_writeFailure;
  // Flushing first brings out errors in data still buffered, for example a short Printf to a full
  // disk.
  if (std::fflush(m_stream) != 0 && SUCCEEDED(hr)) hr = Fail(errno);
  if (m_replace.IsReplacing()) {
    // Sync before the rename so the new name never points at missing data.
    int fd = ::dup(fileno(m_stream));
    std::fclose(m_stream);
    m_stream = nullptr;
    HRESULT closed = fd >= 0 ? SyncAndClose(fd) : E_FAIL;
    if (SUCCEEDED(hr)) hr = closed;
    // Commit happens only after a clean flush and sync; any failure abandons the new file, and the
    // target keeps its old content.
    if (SUCCEEDED(hr)) hr = m_replace.Commit();
    else m_replace.Abandon();
  } else {
    if (std::fclose(m_stream) != 0 && SUCCEEDED(hr)) hr = Fail(errno);
    m_stream = nullptr;
    m_replace.Abandon();
  }
  m_writeFailure = S_OK;
  return hr;
}

HRESULT VlxFileWINAPI::VPrintf(const char* format, std::va_list args) {
  if (!m_stream) return E_FAIL;
  // errno is cleared so that Fail sees this call's error and not a stale one.
  errno = 0;
  if (std::vfprintf(m_stream, format, args) < 0) return Fail(errno);
  return S_OK;
}

HRESULT VlxFileWINAPI::Read(void* buffer, std::size_t elementSize, std::uint32_t count,
                            std::uint32_t* read) {
  // The count is in elements. A short read at end of file counts as success; only a stream error
  // fails.
  if (read) *read = 0;
  if (!m_stream) return E_FAIL;
  std::size_t n = std::fread(buffer, elementSize, count, m_stream);
  if (read) *read = static_cast<std::uint32_t>(n);
  if (n < count && std::ferror(m_stream)) return E_FAIL;
  return S_OK;
}

HRESULT VlxFileWINAPI::Write(const void* buffer, std::size_t elementSize, std::uint32_t count) {
  if (!m_stream) return E_FAIL;
  // With nothing to write, the call succeeds without touching the stream.
  if (elementSize == 0 || count == 0) return S_OK;
  errno = 0;
  if (std::fwrite(buffer, elementSize, count, m_stream) != count) return Fail(errno);
  return S_OK;
}

HRESULT VlxFileWINAPI::Seek(std::int32_t offset, int origin) {
  if (!m_stream) return E_FAIL;
  int whence;
  switch (origin) {
    case VLX_SEEK_CURRENT: whence = SEEK_CUR; break;
    case VLX_SEEK_END: whence = SEEK_END; break;
    case VLX_SEEK_SET: whence = SEEK_SET; break;
    default: return E_FAIL;
  }
  return std::fseek(m_stream, offset, whence) == 0 ? S_OK : E_FAIL;
}

HRESULT VlxFileWINAPI::Tell(std::int32_t* position) {
  if (!m_stream || !position) return E_FAIL;
  long at = std::ftell(m_stream);
  // Positions past INT32_MAX cannot fit the 32-bit result, so they fail.
  if (at < 0 || at > INT32_MAX) return E_FAIL;
  *position = static_cast<std::int32_t>(at);
  return S_OK;
}

BOOL VlxFileWINAPI::IsEof() { return m_stream && std::feof(m_stream) ? 1 : 0; }
