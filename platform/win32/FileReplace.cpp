#include "platform/win32/FileReplace.h"

#include "platform/win32/OsError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process umask without changing it (umask() would race other threads).
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned value;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(f);
  }
  return mask;
}

}  // namespace

FileReplace::~FileReplace() { Abandon(); }

HRESULT FileReplace::Open(const char* target, int flags, int* fd) {
  *fd = -1;
  Abandon();
  m_target.clear();
  if (!target || !*target) return HResultFromErrno(ENOENT);

  std::string path = target;
  struct stat st;
  bool exists = false;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace what the link names, not the link itself.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved) {
      path = resolved;
      std::free(resolved);
    } else if (errno != ENOENT) {
      return HResultFromErrno(errno);
    }
  }
  if (::stat(path.c_str(), &st) == 0) {
    exists = true;
    if (!S_ISREG(st.st_mode)) {
      int d = ::open(path.c_str(), flags | O_CLOEXEC | O_TRUNC);
      if (d < 0) return HResultFromErrno(errno);
      *fd = d;
      m_target = path;
      return S_OK;
    }
  } else if (errno != ENOENT) {
    return HResultFromErrno(errno);
  }

  std::string::size_type slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return HResultFromErrno(EISDIR);
  if (base.size() > 200) base.resize(200);  // leave room for the suffix in NAME_MAX
  std::string temp = dir + "." + base + ".XXXXXX";
  int d = ::mkostemp(temp.data(), O_CLOEXEC);
  if (d < 0) return HResultFromErrno(errno);
  mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(d, mode) != 0) {
    int err = errno;
    ::close(d);
    ::unlink(temp.c_str());
    return HResultFromErrno(err);
  }
  (void)flags;  // mkostemp always opens read and write
  m_target = path;
  m_temp = temp;
  *fd = d;
  return S_OK;
}

HRESULT FileReplace::Commit() {
  if (m_temp.empty()) return S_OK;
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    HRESULT hr = HResultFromErrno(errno);
    Abandon();
    return hr;
  }
  m_temp.clear();
  // Make the rename itself durable.
  std::string::size_type slash = m_target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : m_target.substr(0, slash + 1);
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return S_OK;
}

void FileReplace::Abandon() {
  if (!m_temp.empty()) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
  }
}

HRESULT SyncAndClose(int fd) {
  HRESULT hr = S_OK;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) hr = HResultFromErrno(errno);
  if (::close(fd) != 0 && SUCCEEDED(hr) && errno != EINTR) hr = HResultFromErrno(errno);
  return hr;
}
