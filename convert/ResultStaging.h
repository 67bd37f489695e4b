// The files of one generation run are written under private staging names
// beside their final names, so that a run that fails or is aborted never
// touches the results of an earlier run. Commit renames them all into place
// once the whole run succeeded; anything not committed is deleted.
//
// Staged files are created by their writers with CreateNewFile, so nothing
// planted at a staging name is ever written through. A final name is only
// ever replaced by rename. The files a commit replaces are kept under
// set-aside names until every rename succeeded, and the commit is recorded
// before its first rename, so a commit replaces all its targets or none,
// also when the process is killed in the middle of it (CommitRecord.h).
//
// The private names are short and the same for any result name
// (StagingNames.h); while the run lives, its lock in each folder
// (StagingLock.h) keeps every other run, on this machine or another, from
// taking its files for leftovers. Commits into one folder, and the
// settling of what crashed runs left there, take turns (FolderTurn.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/StagingLock.h"
#include "platform/win32/ResultCodes.h"

class ResultStaging {
 public:
  // `runNumber` is the caller's number of the run (GetRunNumber); the
  // private names come from a token of the run's own.
  explicit ResultStaging(std::uint32_t runNumber);
  // Discard unless committed.
  ~ResultStaging();
  ResultStaging(const ResultStaging&) = delete;
  ResultStaging& operator=(const ResultStaging&) = delete;

  // Records `finalPath` and returns the staging name to write it under, in
  // the same folder. The first time a run writes into a folder, it settles
  // and removes what runs that are over left there (a crash, a kill): a
  // commit they left half done is finished or undone first. Live runs'
  // files, files that are not ours, anything that is not a file or a link,
  // and in a folder with the sticky bit every run's files of which any
  // belongs to another account, are left alone.
  std::string Add(const std::string& finalPath);

  // Renames every staged file over its final name, in the order added,
  // each file it replaces first linked (or, where the file system has no
  // links, moved) to a set-aside name created exclusively; the folders'
  // turns are held throughout. S_OK, and the set-aside files are deleted;
  // or the first failure, and every final name is put back as it was (a
  // file the run added is removed again) and the staged files are deleted.
  // A commit that could not be settled stays recorded, and its lock file
  // stays when the run ends, so the next run settles it at once.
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
    std::size_t index;
  };
  struct Folder {
    std::string path;
    FolderAccess access;
    StagingLock lock;
    bool unsettled = false;  // a commit here could not be settled
  };
  Folder* FindFolder(const std::string& path);
  FolderAccess AccessOf(const std::string& path);
  HRESULT SetAside(const std::string& final, std::size_t index) const;
  void ReleaseFolders();

  std::uint32_t m_runNumber;
  std::string m_token;
  std::vector<Entry> m_entries;
  std::vector<Folder> m_folders;
};
