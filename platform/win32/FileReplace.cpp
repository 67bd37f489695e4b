#include "platform/win32/FileReplace.h"

#include "platform/win32/OsError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

// The new file's name: "." + base + "." + the writer's process id + ".XXXXXX".
// The id lets a later save tell the leftovers of a process that died
// mid-write from a file another live process is still writing.
std::string TempPrefix(const std::string& base) { return "." + base + "."; }

// Removes "<dir><prefix><pid>.XXXXXX" files whose process no longer exists.
// This process's own files are left alone: another thread may be writing.
void RemoveStaleTemps(const std::string& dir, const std::string& prefix) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const pid_t self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= prefix.size() + 7 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());  // "<pid>.XXXXXX"
    const std::string::size_type dot = rest.size() - 7;
    if (rest[dot] != '.' || dot == 0 || dot > 10) continue;
    long pid = 0;
    bool digits = true;
    for (std::string::size_type i = 0; i < dot && digits; ++i) {
      digits = rest[i] >= '0' && rest[i] <= '9';
      pid = pid * 10 + (rest[i] - '0');
    }
    if (!digits || pid <= 0 || pid > INT_MAX || static_cast<pid_t>(pid) == self) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = dir + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(d);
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
  const std::string prefix = TempPrefix(base);
  RemoveStaleTemps(dir, prefix);
  std::string temp = dir + prefix + std::to_string(::getpid()) + ".XXXXXX";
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
  const std::string::size_type slash = m_target.rfind('/');
  SyncFolder(slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1));
  return S_OK;
}

void SyncFolder(const std::string& folder) {
  const int d = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  ::fsync(d);
  ::close(d);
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
