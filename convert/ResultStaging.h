// The files of one generation run are written under private staging names
// beside their final names, so that a run that fails or is aborted never
// touches the results of an earlier run. Commit renames them all into place
// once the whole run succeeded; anything not committed is deleted.
//
// Staged files are created by their writers with CreateNewFile, so nothing
// planted at a staging name is ever written through. A final name is only
// ever replaced by rename. The files a commit replaces are kept under
// set-aside names until every rename succeeded, so a commit replaces all
// its targets or none.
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

  // Records `finalPath` and returns the staging name to write it under:
  // ".<name>.staging-<pid>-<run>-<n>" in the same folder, unique to this
  // process and run. The first time a run writes into a folder, the
  // staging and set-aside files that processes which no longer exist left
  // there (a crash, a kill) are removed; an earlier result whose name a
  // dead commit had taken away gets it back. Live processes' files and
  // anything that is not a file or a link are left alone.
  std::string Add(const std::string& finalPath);

  // Renames every staged file over its final name, in the order added,
  // each file it replaces first linked (or, where the file system has no
  // links, moved) to a set-aside name created exclusively. S_OK, and the
  // set-aside files are deleted; or the first failure, and every final
  // name is put back as it was (a file the run added is removed again) and
  // the staged files are deleted.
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
  // A final name a commit has replaced so far; `aside` holds the earlier
  // file (empty when there was none).
  struct Replaced {
    std::string final;
    std::string aside;
  };
  HRESULT SetAside(const std::string& final, std::size_t index, std::string* aside, bool* moved) const;
  void PutBack(const std::vector<Replaced>& replaced) const;

  std::uint32_t m_runNumber;
  std::vector<Entry> m_entries;
  std::vector<std::string> m_cleanedFolders;
};
