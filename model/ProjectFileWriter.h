// The file a project save writes: a new file beside the target under a
// private name, synced and renamed over the target only by Commit, so a
// failed or interrupted save leaves the old file as it was. Every write
// is checked; the first failure sticks and Commit then refuses.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32/ResultCodes.h"

class VlxRawFile;

class ProjectFileWriter {
 public:
  ProjectFileWriter();
  // Drops the new file unless Commit succeeded.
  ~ProjectFileWriter();
  ProjectFileWriter(const ProjectFileWriter&) = delete;
  ProjectFileWriter& operator=(const ProjectFileWriter&) = delete;

  // S_OK, or the failure (the last OS error tells why).
  HRESULT Open(const char* target);
  // Writes `count` bytes at file offset `at`. S_OK, STG_E_MEDIUMFULL for a
  // full disk, else E_FAIL.
  HRESULT WriteAt(std::uint64_t at, const void* data, std::uint64_t count);
  // Syncs, closes and renames the new file over the target; the first
  // failure of any write or of the sync when there was one.
  HRESULT Commit();
  // Drops the new file.
  void Abandon();

  // Test switch: writes fail as on a full disk once `bytes` bytes were
  // written by any writer of the process; a negative value switches the
  // failure off (the default).
  static void FailWritesAfter(std::int64_t bytes);

 private:
  std::unique_ptr<VlxRawFile> m_file;
  HRESULT m_failure = S_OK;
};
