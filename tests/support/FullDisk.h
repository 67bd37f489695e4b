// Making writes fail as on a full disk, for tests of write-error handling.
// Header-only so any test program can use it.
#pragma once

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <string>

#include "tests/support/TempDir.h"

// While alive, no file of this process can grow past `bytes`: writes beyond
// fail with EFBIG, which the file layer reports like a full disk
// (STG_E_MEDIUMFULL). Works without privileges.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = m_old;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  sighandler_t m_oldHandler;
};

// A real tmpfs of `bytes` on a private folder, for a real ENOSPC.
// Mounted() is false where the test may not mount (no root, no mount
// permission in a container); such tests skip.
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    if (m_dir.Path().empty()) return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    m_mounted = mount("tmpfs", m_dir.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (m_mounted) umount2(m_dir.Path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return m_mounted; }
  const std::string& Path() const { return m_dir.Path(); }
  std::string File(const std::string& name) const { return m_dir.File(name); }

 private:
  TempDir m_dir;
  bool m_mounted = false;
};
