#include "convert/CommitRecord.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "convert/StagingNames.h"
#include "platform/win32/FileReplace.h"
#include "platform/win32/OsError.h"

namespace {

constexpr char kHeader[] = "Orvalen commit\n";
constexpr char kEnd[] = "end\n";

std::string RecordPath(const std::string& folder, const std::string& token) {
  return folder + StagingFileName(token, StagingFileKind::kRecord);
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

HRESULT WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return HResultFromErrno(n < 0 ? errno : EIO);
    done += std::size_t(n);
  }
  return S_OK;
}

// Reads an unsigned decimal number ending in `stop` at `*at`.
bool ReadNumber(const std::string& text, std::size_t* at, char stop, std::uint64_t* value) {
  const std::size_t start = *at;
  *value = 0;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 20)
    *value = *value * 10 + std::uint64_t(text[(*at)++] - '0');
  if (*at == start || *at >= text.size() || text[*at] != stop) return false;
  ++*at;
  return true;
}

struct Presence {
  bool exists = false;
  struct stat st = {};
};

Presence Look(const std::string& path) {
  Presence p;
  p.exists = ::lstat(path.c_str(), &p.st) == 0;
  return p;
}

// Gives `aside` the name `final` back without replacing anything that
// holds it.
bool PutBack(const std::string& aside, const std::string& final) {
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // A file system without that rename: a link is just as exclusive, and
  // where links are refused too the name is looked at just before.
  if (::link(aside.c_str(), final.c_str()) == 0) {
    ::unlink(aside.c_str());
    return true;
  }
  if (errno == EEXIST || Look(final).exists) return false;
  return ::rename(aside.c_str(), final.c_str()) == 0;
}

}  // namespace

HRESULT WriteCommitRecord(const std::string& folder, const std::string& token,
                          const std::vector<CommitEntry>& entries) {
  std::string text = kHeader;
  for (const CommitEntry& e : entries) {
    if (!IsPlainName(e.name)) return E_INVALIDARG;
    text += std::to_string(e.index) + " " + std::to_string(e.stagedId) + " " + std::to_string(e.oldId) + " " +
            std::to_string(e.name.size()) + " " + e.name + "\n";
  }
  text += kEnd;
  const std::string path = RecordPath(folder, token);
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return HResultFromErrno(errno);
  HRESULT hr = WriteAll(fd, text);
  if (SUCCEEDED(hr) && ::fsync(fd) != 0) hr = HResultFromErrno(errno);
  ::close(fd);
  if (FAILED(hr)) {
    ::unlink(path.c_str());
    return hr;
  }
  // The record's name is durable before any result's name changes.
  SyncFolder(folder);
  return S_OK;
}

CommitRecordState ReadCommitRecord(const std::string& folder, const std::string& token,
                                   std::vector<CommitEntry>* entries) {
  entries->clear();
  const int fd = ::open(RecordPath(folder, token).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return CommitRecordState::kNone;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 24)) {
    ::close(fd);
    return CommitRecordState::kNone;
  }
  std::string text(std::size_t(st.st_size), '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  ::close(fd);
  text.resize(n < 0 ? 0 : std::size_t(n));
  // Anything short of a whole record was cut while it was written, before
  // the first rename.
  if (text.compare(0, sizeof kHeader - 1, kHeader) != 0) return CommitRecordState::kCut;
  std::size_t at = sizeof kHeader - 1;
  while (text.compare(at, std::string::npos, kEnd) != 0) {
    CommitEntry e;
    std::uint64_t index = 0, length = 0;
    if (!ReadNumber(text, &at, ' ', &index) || !ReadNumber(text, &at, ' ', &e.stagedId) ||
        !ReadNumber(text, &at, ' ', &e.oldId) || !ReadNumber(text, &at, ' ', &length) ||
        length > text.size() - at || at + length >= text.size() || text[at + length] != '\n') {
      entries->clear();
      return CommitRecordState::kCut;
    }
    e.index = std::size_t(index);
    e.name = text.substr(at, length);
    at += length + 1;
    if (!IsPlainName(e.name)) {
      entries->clear();
      return CommitRecordState::kCut;
    }
    entries->push_back(std::move(e));
  }
  return CommitRecordState::kWhole;
}

void RemoveCommitRecord(const std::string& folder, const std::string& token) {
  ::unlink(RecordPath(folder, token).c_str());
}

bool SettleCommit(const std::string& folder, const std::string& token, const std::vector<CommitEntry>& entries,
                  CommitOutcome outcome) {
  auto privateName = [&](StagingFileKind kind, std::size_t index) {
    return folder + StagingFileName(token, kind, index);
  };
  // After a crash: every staged file gone to its name means the commit is
  // finished, else it is undone.
  bool finish = outcome == CommitOutcome::kDone;
  if (outcome == CommitOutcome::kUnknown) {
    finish = true;
    for (const CommitEntry& e : entries) {
      const Presence staged = Look(privateName(StagingFileKind::kStaged, e.index));
      if (staged.exists && S_ISREG(staged.st.st_mode) && staged.st.st_ino == e.stagedId) finish = false;
    }
  }
  bool settled = true;
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    const std::string final = folder + e->name;
    const std::string aside = privateName(StagingFileKind::kAside, e->index);
    const std::string staged = privateName(StagingFileKind::kStaged, e->index);
    const Presence a = Look(aside);
    const Presence f = Look(final);
    const bool ownAside = a.exists && e->oldId != 0 && a.st.st_ino == e->oldId;
    const bool finalIsNew = f.exists && f.st.st_ino == e->stagedId;
    if (ownAside) {
      bool done = false;
      if (f.exists && f.st.st_ino == a.st.st_ino) {
        // Linked aside and the name still holds the earlier file.
        done = ::unlink(aside.c_str()) == 0;
      } else if (f.exists && finish) {
        done = ::unlink(aside.c_str()) == 0;
      } else if (finalIsNew) {
        done = ::rename(aside.c_str(), final.c_str()) == 0;
      } else if (!f.exists) {
        done = PutBack(aside, final);
      }
      // Otherwise another file took the name: the earlier one stays aside.
      if (!done) settled = false;
    } else if (!finish && finalIsNew && e->oldId == 0) {
      // A name the commit added.
      ::unlink(final.c_str());
    }
    if (!finish) {
      const Presence s = Look(staged);
      if (s.exists && S_ISREG(s.st.st_mode)) ::unlink(staged.c_str());
    }
  }
  return settled;
}
