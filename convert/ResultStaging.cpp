#include "convert/ResultStaging.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>

#include "convert/CommitRecord.h"
#include "convert/FolderTurn.h"
#include "convert/StagingNames.h"
#include "framework/VlxErrorLog.h"
#include "platform/win32/FileReplace.h"
#include "platform/win32/OsError.h"

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes to the log where an earlier result was kept, so a user who misses
// it can find it.
void LogKept(const std::vector<std::string>& kept) {
  for (const std::string& k : kept)
    VlxErrorLog::Instance()->Log(VlxErrorLog::kErrorLevel,
                                 "An earlier result is kept as %s: another file took its name after a crash",
                                 k.c_str());
}

// What one other run left in a folder.
struct Leftovers {
  std::time_t youngest = 0;
  bool foreign = false;  // a file of another account where that counts
  std::vector<std::string> staged;
};

// Settles and removes what runs that are over left in `folder`; see
// ResultStaging::Add. Set-aside copies that no record names are kept.
void SettleLeftovers(const std::string& folder, const std::string& ownToken, const FolderAccess& access) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  std::map<std::string, Leftovers> runs;
  while (dirent* e = ::readdir(d)) {
    std::string token;
    StagingFileKind kind;
    std::size_t index = 0;
    if (!ParseStagingFileName(e->d_name, &token, &kind, &index) || token == ownToken) continue;
    struct stat st;
    if (::lstat((folder + e->d_name).c_str(), &st) != 0) continue;
    Leftovers& run = runs[token];
    run.youngest = std::max(run.youngest, st.st_mtime);
    if (!MayActOn(access, st.st_uid)) run.foreign = true;
    if (kind == StagingFileKind::kStaged && S_ISREG(st.st_mode)) run.staged.push_back(e->d_name);
  }
  ::closedir(d);
  for (const auto& [token, run] : runs) {
    StagingLock taken;
    if (run.foreign || !StagingLock::TakeIfOver(folder, token, run.youngest, &taken)) continue;
    std::vector<CommitEntry> entries;
    switch (ReadCommitRecord(folder, token, &entries)) {
      case CommitRecordState::kWhole: {
        const SettledCommit settled = SettleCommit(folder, token, entries, CommitOutcome::kUnknown, access);
        LogKept(settled.kept);
        if (!settled.settled) {
          // Kept, with its lock file, for a later run to try again.
          taken.Close();
          continue;
        }
        break;
      }
      case CommitRecordState::kForeign:
        // Another version's record, or one this account may not read:
        // nothing of that run is touched.
        taken.Close();
        continue;
      case CommitRecordState::kCut:
      case CommitRecordState::kNone:
        break;
    }
    RemoveCommitRecord(folder, token);
    for (const std::string& name : run.staged) {
      struct stat st;
      const std::string path = folder + name;
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    taken.Release();
  }
}

}  // namespace

ResultStaging::ResultStaging(std::uint32_t runNumber) : m_runNumber(runNumber), m_token(NewStagingToken()) {}

ResultStaging::~ResultStaging() { Discard(); }

ResultStaging::Folder* ResultStaging::FindFolder(const std::string& path) {
  const auto known = std::find_if(m_folders.begin(), m_folders.end(), [&](const Folder& f) { return f.path == path; });
  return known == m_folders.end() ? nullptr : &*known;
}

FolderAccess ResultStaging::AccessOf(const std::string& path) {
  const Folder* f = FindFolder(path);
  return f ? f->access : LookAtFolder(path);
}

std::string ResultStaging::Add(const std::string& finalPath) {
  const std::string folder = FolderOf(finalPath);
  if (!FindFolder(folder)) {
    const FolderAccess access = LookAtFolder(folder);
    {
      // A folder whose turn never comes is settled by a later run.
      FolderTurn turn;
      if (turn.Take(folder) == 0) SettleLeftovers(folder, m_token, access);
    }
    m_folders.push_back(Folder{folder, access, StagingLock(), false});
    m_folders.back().lock.Hold(folder, m_token, access);
  }
  const std::size_t index = m_entries.size();
  std::string staging = folder + StagingFileName(m_token, StagingFileKind::kStaged, index);
  m_entries.push_back({staging, finalPath, index});
  return staging;
}

HRESULT ResultStaging::SetAside(const std::string& final, std::size_t index) const {
  struct stat st;
  if (::lstat(final.c_str(), &st) != 0) return errno == ENOENT ? S_OK : HResultFromErrno(errno);
  // A folder is never replaced: the rename itself refuses it.
  if (S_ISDIR(st.st_mode)) return S_OK;
  // Both link and a rename that may not replace create the set-aside name
  // exclusively: something already there is never overwritten or followed.
  const std::string aside = FolderOf(final) + StagingFileName(m_token, StagingFileKind::kAside, index);
  if (::link(final.c_str(), aside.c_str()) == 0) return S_OK;
  const int err = errno;
  if (err != EPERM && err != EOPNOTSUPP && err != EMLINK && err != ENOSYS) return HResultFromErrno(err);
  // No hard links here: the earlier file itself moves aside.
  if (::renameat2(AT_FDCWD, final.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return S_OK;
  return HResultFromErrno(errno);
}

HRESULT ResultStaging::Commit() {
  HRESULT first = S_OK;
  // The turn of every folder the commit changes, always taken in one
  // order so that two runs into the same folders never wait for each other.
  std::map<std::string, std::vector<CommitEntry>> records;
  for (const Entry& e : m_entries)
    if (!e.staging.empty()) records[FolderOf(e.final)];
  std::vector<std::pair<std::pair<dev_t, ino_t>, std::string>> order;
  for (const auto& [folder, entries] : records) {
    struct stat st = {};
    ::stat(folder.empty() ? "." : folder.c_str(), &st);
    order.push_back({{st.st_dev, st.st_ino}, folder});
  }
  std::sort(order.begin(), order.end());
  std::vector<FolderTurn> turns(order.size());
  for (std::size_t i = 0; i < order.size() && SUCCEEDED(first); ++i)
    if (const int err = turns[i].Take(order[i].second)) first = HResultFromErrno(err);
  // Each folder's record first: every name's staged file and the identity
  // of the file it holds now.
  for (const Entry& e : m_entries) {
    if (FAILED(first)) break;
    if (e.staging.empty()) continue;
    CommitEntry c;
    c.index = e.index;
    c.name = NameOf(e.final);
    // A file its writer never made is not committed.
    if (const int err = TakeCommitIdentities(e.staging, e.final, &c)) first = HResultFromErrno(err);
    else records[FolderOf(e.final)].push_back(c);
  }
  std::vector<std::string> recorded;
  for (const auto& [folder, entries] : records) {
    if (FAILED(first)) break;
    first = WriteCommitRecord(folder, m_token, entries, AccessOf(folder));
    if (SUCCEEDED(first)) recorded.push_back(folder);
  }
  for (Entry& e : m_entries) {
    if (FAILED(first)) break;
    if (e.staging.empty()) continue;
    first = SetAside(e.final, e.index);
    if (FAILED(first)) break;
    if (std::rename(e.staging.c_str(), e.final.c_str()) != 0) {
      first = HResultFromErrno(errno);
      break;
    }
    e.staging.clear();
  }
  // Finished, or undone as a later run would after a crash.
  for (const std::string& folder : recorded) {
    const SettledCommit settled =
        SettleCommit(folder, m_token, records[folder],
                     SUCCEEDED(first) ? CommitOutcome::kDone : CommitOutcome::kFailed, AccessOf(folder));
    LogKept(settled.kept);
    if (settled.settled) RemoveCommitRecord(folder, m_token);
    else if (Folder* f = FindFolder(folder)) f->unsettled = true;
  }
  if (FAILED(first)) {
    for (Entry& e : m_entries) {
      if (!e.staging.empty()) std::remove(e.staging.c_str());
      e.staging.clear();
    }
  }
  // Make the renames themselves durable.
  for (const auto& [folder, entries] : records) SyncFolder(folder);
  ReleaseFolders();
  return first;
}

void ResultStaging::Discard() {
  for (Entry& e : m_entries) {
    if (e.staging.empty()) continue;
    std::remove(e.staging.c_str());
    e.staging.clear();
  }
  ReleaseFolders();
}

void ResultStaging::ReleaseFolders() {
  for (Folder& f : m_folders) {
    if (f.unsettled) f.lock.Close();
    else f.lock.Release();
  }
  m_folders.clear();
}

std::vector<std::string> ResultStaging::GetFinalPaths() const {
  std::vector<std::string> paths;
  for (const Entry& e : m_entries) paths.push_back(e.final);
  return paths;
}
