#include "convert/StagingLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <utility>

#include "convert/StagingNames.h"

namespace {

// Locks the whole file; 0 or the errno value. A shared lock is all a
// descriptor opened for reading can take, and it is enough to learn that
// no run holds its exclusive one any more.
int LockWhole(int fd, bool wait, short type = F_WRLCK) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// This boot of this machine; empty when unknown.
const std::string& BootId() {
  static const std::string id = [] {
    std::string line;
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::getline(in, line);
    return line;
  }();
  return id;
}

std::string ContentOf(const std::string& token) {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return "Orvalen run " + token + "\nboot " + BootId() + "\nhost " + host + "\npid " +
         std::to_string(long(::getpid())) + "\n";
}

// The boot the lock file `fd` names; empty when it names none.
std::string BootOf(int fd) {
  char text[512] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return "";
  const std::string content(text, std::size_t(n));
  const std::size_t at = content.find("\nboot ");
  if (at == std::string::npos) return "";
  const std::size_t end = content.find('\n', at + 6);
  return end == std::string::npos ? "" : content.substr(at + 6, end - at - 6);
}

bool OldEnough(std::time_t youngest) { return std::time(nullptr) - youngest > StagingLock::kLeftoverAge; }

}  // namespace

StagingLock::~StagingLock() { Release(); }

StagingLock::StagingLock(StagingLock&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)) {}

StagingLock& StagingLock::operator=(StagingLock&& other) noexcept {
  if (this != &other) {
    Release();
    m_path = std::move(other.m_path);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

void StagingLock::Hold(const std::string& folder, const std::string& token, const FolderAccess& access) {
  Release();
  const std::string path = folder + StagingFileName(token, StagingFileKind::kLock);
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;
  LetFolderWritersRead(fd, access);
  // Another run may hold it for a moment to judge it: a lock file that
  // names no boot yet and is new is never taken for a dead run's.
  if (LockWhole(fd, true) != 0) {
    ::unlink(path.c_str());
    ::close(fd);
    return;
  }
  const std::string content = ContentOf(token);
  if (::write(fd, content.data(), content.size()) != ssize_t(content.size())) {
    // Without its boot the lock still keeps the run alive where locks work.
  }
  m_path = path;
  m_fd = fd;
}

void StagingLock::Release() {
  if (m_fd < 0) return;
  // Removed while still held, so no other run judges a lock file that is
  // about to go.
  ::unlink(m_path.c_str());
  Close();
}

void StagingLock::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_path.clear();
}

bool StagingLock::TakeIfOver(const std::string& folder, const std::string& token, std::time_t youngest,
                             StagingLock* taken) {
  const std::string path = folder + StagingFileName(token, StagingFileKind::kLock);
  short type = F_WRLCK;
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    // Another account's lock file, readable but not writable.
    type = F_RDLCK;
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) return errno == ENOENT && OldEnough(youngest);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (st.st_mtime > youngest) youngest = st.st_mtime;
  const int err = LockWhole(fd, false, type);
  bool over = false;
  if (err == 0) {
    const std::string boot = BootOf(fd);
    over = (!boot.empty() && boot == BootId()) || OldEnough(youngest);
  } else if (err != EAGAIN && err != EACCES && err != EINTR) {
    // A folder that takes no locks: the age alone tells.
    over = OldEnough(youngest);
  }
  if (!over) {
    ::close(fd);
    return false;
  }
  taken->Release();
  taken->m_path = path;
  taken->m_fd = fd;
  return true;
}
