#include "convert/ResultStaging.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/win32/OsError.h"

namespace {

constexpr const char* kStagingTag = ".staging-";
constexpr const char* kAsideTag = ".aside-";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".<name><tag><pid>-<run>-<n>[-<k>]": the private name a process gave the
// result <name>.
std::string PrivateName(const std::string& final, const char* tag, std::uint32_t run, std::size_t index,
                        unsigned attempt) {
  char suffix[96];
  if (attempt == 0)
    std::snprintf(suffix, sizeof suffix, "%s%ld-%u-%zu", tag, long(::getpid()), run, index);
  else
    std::snprintf(suffix, sizeof suffix, "%s%ld-%u-%zu-%u", tag, long(::getpid()), run, index, attempt);
  return FolderOf(final) + "." + NameOf(final) + suffix;
}

// A private name of a process that no longer exists: *result receives the
// name of the result it belongs to, *aside whether it holds an earlier
// result (else a staged new one).
bool IsDeadProcessLeftover(const std::string& name, std::string* result, bool* aside) {
  if (name.size() < 2 || name[0] != '.') return false;
  for (const char* tag : {kStagingTag, kAsideTag}) {
    const std::size_t at = name.rfind(tag);
    if (at == std::string::npos || at < 2) continue;
    const std::string rest = name.substr(at + std::char_traits<char>::length(tag));  // "<pid>-<run>-<n>"
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 10 || dash + 1 == rest.size()) continue;
    if (rest.find_first_not_of("0123456789-") != std::string::npos) continue;
    if (rest.find_first_not_of("0123456789") != dash) continue;
    const long pid = std::stol(rest.substr(0, dash));
    if (pid <= 0 || pid > INT_MAX || pid == long(::getpid())) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    *result = name.substr(1, at - 1);
    *aside = tag == kAsideTag;
    return true;
  }
  return false;
}

// Removes what dead processes left in `folder`; see ResultStaging::Add.
void RemoveDeadLeftovers(const std::string& folder) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) names.push_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : names) {
    std::string result;
    bool aside = false;
    if (!IsDeadProcessLeftover(name, &result, &aside)) continue;
    const std::string path = folder + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !(aside && S_ISLNK(st.st_mode))) continue;
    // An earlier result whose name is free again was moved aside by a
    // commit that never finished: it gets its name back (link refuses to
    // take a name that is in use).
    if (aside) ::link(path.c_str(), (folder + result).c_str());
    ::unlink(path.c_str());
  }
}

void SyncFolder(const std::string& folder) {
  const int d = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  ::fsync(d);
  ::close(d);
}

}  // namespace

ResultStaging::ResultStaging(std::uint32_t runNumber) : m_runNumber(runNumber) {}

ResultStaging::~ResultStaging() { Discard(); }

std::string ResultStaging::Add(const std::string& finalPath) {
  const std::string folder = FolderOf(finalPath);
  if (std::find(m_cleanedFolders.begin(), m_cleanedFolders.end(), folder) == m_cleanedFolders.end()) {
    m_cleanedFolders.push_back(folder);
    RemoveDeadLeftovers(folder);
  }
  std::string staging = PrivateName(finalPath, kStagingTag, m_runNumber, m_entries.size(), 0);
  m_entries.push_back({staging, finalPath});
  return staging;
}

HRESULT ResultStaging::SetAside(const std::string& final, std::size_t index, std::string* aside,
                                bool* moved) const {
  aside->clear();
  *moved = false;
  struct stat st;
  if (::lstat(final.c_str(), &st) != 0) return errno == ENOENT ? S_OK : HResultFromErrno(errno);
  // A folder is never replaced: the rename itself refuses it.
  if (S_ISDIR(st.st_mode)) return S_OK;
  // Both link and a rename that may not replace create the set-aside name
  // exclusively: something already there is never overwritten or followed.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = PrivateName(final, kAsideTag, m_runNumber, index, attempt);
    int err = 0;
    if (::link(final.c_str(), name.c_str()) != 0) {
      err = errno;
      if (err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS) {
        // No hard links here: the earlier file itself moves aside.
        if (::renameat2(AT_FDCWD, final.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
          *moved = true;
          err = 0;
        } else {
          err = errno;
        }
      }
    }
    if (err == 0) {
      *aside = name;
      return S_OK;
    }
    if (err != EEXIST) return HResultFromErrno(err);
  }
  return HResultFromErrno(EEXIST);
}

void ResultStaging::PutBack(const std::vector<Replaced>& replaced) const {
  for (auto r = replaced.rbegin(); r != replaced.rend(); ++r) {
    if (r->aside.empty()) ::unlink(r->final.c_str());
    else ::rename(r->aside.c_str(), r->final.c_str());
  }
}

HRESULT ResultStaging::Commit() {
  HRESULT first = S_OK;
  std::vector<Replaced> replaced;
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < m_entries.size() && first == S_OK; ++i) {
    Entry& e = m_entries[i];
    if (e.staging.empty()) continue;
    Replaced r{e.final, {}};
    bool moved = false;
    first = SetAside(e.final, i, &r.aside, &moved);
    if (first != S_OK) break;
    if (std::rename(e.staging.c_str(), e.final.c_str()) != 0) {
      first = HResultFromErrno(errno);
      if (moved) ::rename(r.aside.c_str(), e.final.c_str());
      else if (!r.aside.empty()) ::unlink(r.aside.c_str());
      break;
    }
    e.staging.clear();
    replaced.push_back(r);
    const std::string folder = FolderOf(e.final);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  if (first != S_OK) {
    PutBack(replaced);
    Discard();
  } else {
    for (const Replaced& r : replaced)
      if (!r.aside.empty()) ::unlink(r.aside.c_str());
  }
  // Make the renames themselves durable.
  for (const std::string& folder : folders) SyncFolder(folder);
  return first;
}

void ResultStaging::Discard() {
  for (Entry& e : m_entries) {
    if (e.staging.empty()) continue;
    std::remove(e.staging.c_str());
    e.staging.clear();
  }
}

std::vector<std::string> ResultStaging::GetFinalPaths() const {
  std::vector<std::string> paths;
  for (const Entry& e : m_entries) paths.push_back(e.final);
  return paths;
}
