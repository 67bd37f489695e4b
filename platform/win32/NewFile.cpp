#include "platform/win32/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/OsError.h"

HRESULT CreateNewFile(const char* path, int* fd) {
  *fd = -1;
  if (!path || !*path) return HResultFromErrno(ENOENT);
  // O_EXCL alone already refuses any name in use, a link or a pipe
  // included, so the open never follows nor waits; O_NOFOLLOW says so to
  // the reader.
  const int d = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (d < 0) return HResultFromErrno(errno);
  *fd = d;
  return S_OK;
}
