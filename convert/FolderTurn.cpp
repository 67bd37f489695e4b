#include "convert/FolderTurn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

FolderTurn::~FolderTurn() { Give(); }

FolderTurn::FolderTurn(FolderTurn&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

FolderTurn& FolderTurn::operator=(FolderTurn&& other) noexcept {
  if (this != &other) {
    Give();
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

void FolderTurn::Give() {
  if (m_fd >= 0) ::close(m_fd);  // closing the descriptor lets the lock go
  m_fd = -1;
}

int FolderTurn::Take(const std::string& folder) {
  Give();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  // Polled rather than waited for, so that a holder that never lets go
  // costs a bounded wait instead of the program.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      m_fd = fd;
      return 0;
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) {
      ::close(fd);
      return 0;
    }
    if (std::chrono::steady_clock::now() >= giveUp) {
      ::close(fd);
      return EWOULDBLOCK;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
  }
}
