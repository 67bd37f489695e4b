// Replacing a file so that a crash, a kill or a full disk during the write
// never destroys the file that was there: the new content goes to a fresh
// file beside the target, which is renamed over the target only after every
// byte reached the disk. Readers see the old file or the new one, never a
// mix.
#pragma once

#include "platform/win32/ResultCodes.h"

#include <string>

class FileReplace {
 public:
  FileReplace() = default;
  FileReplace(const FileReplace&) = delete;
  FileReplace& operator=(const FileReplace&) = delete;
  // Removes the new file unless Commit succeeded.
  ~FileReplace();

  // Opens the file that will replace `target`; *fd receives its descriptor
  // (owned by the caller, who closes it before Commit). `flags` is O_WRONLY
  // or O_RDWR. A symbolic link is followed, so the link stays and the file
  // it names is replaced. When the target exists and is not a regular file
  // (a device such as /dev/full, a pipe), the target itself is opened for
  // writing and there is nothing to rename. The new file gets the old
  // file's permission bits, or 0666 less the umask when there was none.
  // New files left beside the target by processes that died mid-write are
  // removed first. Returns S_OK or the failure as HResultFromErrno gives it.
  HRESULT Open(const char* target, int flags, int* fd);

  // True when writes go to a new file that Commit renames into place.
  bool IsReplacing() const { return !m_temp.empty(); }

  // Call after every write succeeded and the descriptor was synced (fsync)
  // and closed without error: renames the new file over the target.
  HRESULT Commit();

  // Removes the new file and keeps the target as it was.
  void Abandon();

 private:
  std::string m_target;  // the file finally replaced (links resolved)
  std::string m_temp;    // the new file; empty when writing the target itself
};

// Syncs `fd` to disk and closes it; returns the first failure (a full disk
// that shows up only now is STG_E_MEDIUMFULL). The descriptor is closed in
// every case.
HRESULT SyncAndClose(int fd);

// Syncs the folder `folder` ("" for the current one) so that the names
// created, renamed or removed in it so far survive a crash of the machine.
// A folder that cannot be opened or synced is left as it is.
void SyncFolder(const std::string& folder);
