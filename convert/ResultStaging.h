// The files of one generation run are written under private staging names
// beside their final names, so that a run that fails or is aborted never
// touches the results of an earlier run. Commit renames them all into place
// once the whole run succeeded; anything not committed is deleted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ResultCodes.h"

class ResultStaging {
 public:
  // `runNumber` makes the staging names of this run differ from those of
  // other runs of the process.
  explicit ResultStaging(std::uint32_t runNumber);
  // Discard unless committed.
  ~ResultStaging();
  ResultStaging(const ResultStaging&) = delete;
  ResultStaging& operator=(const ResultStaging&) = delete;

  // Records `finalPath` and returns the staging name to write it under: a
  // hidden name in the same folder, unique to this process and run.
  std::string Add(const std::string& finalPath);

  // Renames every staged file over its final name, in the order added.
  // S_OK, or the first failure (the remaining staged files are deleted).
  HRESULT Commit();
  // Deletes every staged file not yet renamed.
  void Discard();

  std::uint32_t GetRunNumber() const { return m_runNumber; }

  // Final names in the order added.
  std::vector<std::string> GetFinalPaths() const;

 private:
  struct Entry {
    std::string staging;
    std::string final;
  };
  std::uint32_t m_runNumber;
  std::vector<Entry> m_entries;
};
