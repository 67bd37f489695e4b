// The lock file that tells every other run that a run still lives: the
// run creates ".orvalen-<token>.lock" in each folder it stages files in
// and holds an exclusive lock on it (an open-file-description lock, which
// the kernel, or the server of a network folder, lets go when the run's
// process ends however it ends) until its files there are settled.
//
// Whether a run lives is never judged by its process id, which means
// nothing in another pid namespace or on another machine. A run is over
// when its lock can be taken and, unless the lock file says it was made
// under this very boot of this machine (whose locks are certain), when
// none of its files changed for kLeftoverAge: on a network folder whose
// locks do not reach other machines a run is then still left alone while
// it works.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "convert/FolderSharing.h"

class StagingLock {
 public:
  // Seconds without a change after which a run whose lock can be taken is
  // over even when its lock file comes from another machine.
  static constexpr std::int64_t kLeftoverAge = 3600;

  StagingLock() = default;
  // Release.
  ~StagingLock();
  StagingLock(StagingLock&& other) noexcept;
  StagingLock& operator=(StagingLock&& other) noexcept;
  StagingLock(const StagingLock&) = delete;
  StagingLock& operator=(const StagingLock&) = delete;

  // Creates the lock file of run `token` in `folder` ("" for the current
  // one, else ending in '/') and holds it; every account that may write
  // into the folder can read it, and so judge the run. A folder where no
  // file can be made, or that takes no locks, leaves the run without one:
  // its files are then judged by their age alone.
  void Hold(const std::string& folder, const std::string& token, const FolderAccess& access);

  // Removes the lock file and lets the lock go.
  void Release();
  // Lets the lock go and keeps the lock file: a run whose commit could not
  // be settled leaves it behind, so that a later run of this boot knows
  // the run is over as soon as it can take the lock.
  void Close();

  // Whether run `token`, none of whose files in `folder` changed since
  // `youngest` (seconds since the epoch), is over. When it is, `taken`
  // holds its lock (when it had one) until the caller has settled what it
  // left; no other run takes it meanwhile.
  static bool TakeIfOver(const std::string& folder, const std::string& token, std::time_t youngest,
                         StagingLock* taken);

 private:
  std::string m_path;
  int m_fd = -1;
};
