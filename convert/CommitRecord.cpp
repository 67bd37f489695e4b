#include "convert/CommitRecord.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "convert/StagingNames.h"
#include "platform/win32/FileReplace.h"
#include "platform/win32/OsError.h"

namespace {

constexpr char kHeader[] = "Orvalen commit 2\n";
constexpr char kEnd[] = "end\n";
constexpr char kNew[] = "new ";
constexpr char kOld[] = "old ";
constexpr char kNoOld[] = "-";

std::string PrivatePath(const std::string& folder, const std::string& token, StagingFileKind kind,
                        std::size_t index = 0) {
  return folder + StagingFileName(token, kind, index);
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

// Creates `path` exclusively with `text` and makes it and its name durable.
HRESULT WriteDurably(const std::string& folder, const std::string& path, const std::string& text,
                     const FolderAccess& access) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return HResultFromErrno(errno);
  LetFolderWritersRead(fd, access);
  HRESULT hr = WriteAll(fd, text);
  if (SUCCEEDED(hr) && ::fsync(fd) != 0) hr = HResultFromErrno(errno);
  ::close(fd);
  if (FAILED(hr)) {
    ::unlink(path.c_str());
    return hr;
  }
  SyncFolder(folder);
  return S_OK;
}

// Reads an unsigned decimal number ending in `stop` at `*at`.
bool ReadNumber(const std::string& text, std::size_t* at, char stop, std::uint64_t* value) {
  const std::size_t start = *at;
  *value = 0;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 19)
    *value = *value * 10 + std::uint64_t(text[(*at)++] - '0');
  // Only the form this program writes: no leading zeros.
  if (*at == start || *at >= text.size() || text[*at] != stop || (text[start] == '0' && *at - start > 1)) return false;
  ++*at;
  return true;
}

// Reads the line at `*at` that starts with `prefix`, without the two.
bool ReadLine(const std::string& text, std::size_t* at, const char* prefix, std::string* line) {
  const std::size_t length = std::strlen(prefix);
  if (text.compare(*at, length, prefix) != 0) return false;
  const std::size_t end = text.find('\n', *at + length);
  if (end == std::string::npos) return false;
  *line = text.substr(*at + length, end - *at - length);
  *at = end + 1;
  return true;
}

bool ReadEntry(const std::string& text, std::size_t* at, CommitEntry* e) {
  std::uint64_t index = 0, length = 0;
  if (!ReadNumber(text, at, ' ', &index) || !ReadNumber(text, at, ' ', &length) || length > text.size() - *at ||
      *at + length >= text.size() || text[*at + length] != '\n')
    return false;
  e->index = std::size_t(index);
  e->name = text.substr(*at, length);
  *at += length + 1;
  std::string staged, old;
  if (!IsPlainName(e->name) || !ReadLine(text, at, kNew, &staged) || !ParseFileIdentity(staged, &e->staged) ||
      !ReadLine(text, at, kOld, &old))
    return false;
  e->hadOld = old != kNoOld;
  return !e->hadOld || ParseFileIdentity(old, &e->old);
}

bool HasUndoMark(const std::string& folder, const std::string& token, const FolderAccess& access) {
  struct stat st;
  return ::lstat(PrivatePath(folder, token, StagingFileKind::kUndo).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         MayActOn(access, st.st_uid);
}

// Records that the commit is being undone; true once that is durable.
bool MarkUndo(const std::string& folder, const std::string& token, const FolderAccess& access) {
  if (HasUndoMark(folder, token, access)) return true;
  return SUCCEEDED(WriteDurably(folder, PrivatePath(folder, token, StagingFileKind::kUndo), "undo\n", access));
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
  struct stat st;
  if (errno == EEXIST || ::lstat(final.c_str(), &st) == 0) return false;
  return ::rename(aside.c_str(), final.c_str()) == 0;
}

// What a result name holds now.
enum class NameHolds { kNothing, kNew, kOld, kOther, kUnknown };

NameHolds LookAtName(const std::string& final, const CommitEntry& e) {
  switch (MatchFileIdentity(final, e.staged)) {
    case FileMatch::kAbsent: return NameHolds::kNothing;
    case FileMatch::kSame: return NameHolds::kNew;
    case FileMatch::kUnknown: return NameHolds::kUnknown;
    case FileMatch::kOther: break;
  }
  if (!e.hadOld) return NameHolds::kOther;
  switch (MatchFileIdentity(final, e.old)) {
    case FileMatch::kSame: return NameHolds::kOld;
    case FileMatch::kOther: return NameHolds::kOther;
    default: return NameHolds::kUnknown;
  }
}

}  // namespace

int TakeCommitIdentities(const std::string& stagedPath, const std::string& finalPath, CommitEntry* entry) {
  if (const int err = TakeFileIdentity(stagedPath, &entry->staged)) return err;
  // A folder at the name is never replaced (the rename refuses it), so it
  // is no earlier file.
  struct stat st;
  entry->hadOld = false;
  if (::lstat(finalPath.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return 0;
  entry->hadOld = true;
  return TakeFileIdentity(finalPath, &entry->old);
}

HRESULT WriteCommitRecord(const std::string& folder, const std::string& token,
                          const std::vector<CommitEntry>& entries, const FolderAccess& access) {
  std::string text = kHeader;
  for (const CommitEntry& e : entries) {
    if (!IsPlainName(e.name)) return E_INVALIDARG;
    text += std::to_string(e.index) + " " + std::to_string(e.name.size()) + " " + e.name + "\n";
    text += kNew + FormatFileIdentity(e.staged) + "\n";
    text += kOld + (e.hadOld ? FormatFileIdentity(e.old) : std::string(kNoOld)) + "\n";
  }
  text += kEnd;
  // The record's name is durable before any result's name changes.
  return WriteDurably(folder, PrivatePath(folder, token, StagingFileKind::kRecord), text, access);
}

CommitRecordState ReadCommitRecord(const std::string& folder, const std::string& token,
                                   std::vector<CommitEntry>* entries) {
  entries->clear();
  const int fd = ::open(PrivatePath(folder, token, StagingFileKind::kRecord).c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? CommitRecordState::kNone : CommitRecordState::kForeign;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return CommitRecordState::kNone;
  }
  if (st.st_size > (1 << 24)) {
    ::close(fd);
    return CommitRecordState::kForeign;
  }
  std::string text(std::size_t(st.st_size), '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  ::close(fd);
  if (n < 0) return CommitRecordState::kForeign;
  text.resize(std::size_t(n));
  const std::size_t header = sizeof kHeader - 1;
  // A record is written at once and synced before the first rename, so a
  // crash while it was written leaves a beginning of it.
  if (text.size() < header) return text.compare(0, text.size(), kHeader, text.size()) == 0
                                       ? CommitRecordState::kCut
                                       : CommitRecordState::kForeign;
  if (text.compare(0, header, kHeader) != 0) return CommitRecordState::kForeign;
  std::size_t at = header;
  while (text.compare(at, std::string::npos, kEnd) != 0) {
    CommitEntry e;
    if (!ReadEntry(text, &at, &e)) {
      entries->clear();
      return CommitRecordState::kCut;
    }
    entries->push_back(std::move(e));
  }
  return CommitRecordState::kWhole;
}

void RemoveCommitRecord(const std::string& folder, const std::string& token) {
  ::unlink(PrivatePath(folder, token, StagingFileKind::kRecord).c_str());
  // A mark without its record means nothing; gone after the record, so a
  // record never loses its mark.
  ::unlink(PrivatePath(folder, token, StagingFileKind::kUndo).c_str());
}

SettledCommit SettleCommit(const std::string& folder, const std::string& token,
                           const std::vector<CommitEntry>& entries, CommitOutcome outcome,
                           const FolderAccess& access) {
  SettledCommit result;
  // One decision for the whole commit. After a crash: an undo that had
  // begun goes on; otherwise a staged file still under its staged name
  // means the renames had not all happened.
  bool undo = outcome == CommitOutcome::kFailed;
  if (outcome == CommitOutcome::kUnknown) {
    undo = HasUndoMark(folder, token, access);
    for (const CommitEntry& e : entries) {
      if (undo) break;
      switch (MatchFileIdentity(PrivatePath(folder, token, StagingFileKind::kStaged, e.index), e.staged)) {
        case FileMatch::kSame: undo = true; break;
        case FileMatch::kUnknown: return result;  // decided once it can be told
        default: break;
      }
    }
  }
  if (undo && !MarkUndo(folder, token, access)) return result;
  result.settled = true;
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    const std::string final = folder + e->name;
    const std::string aside = PrivatePath(folder, token, StagingFileKind::kAside, e->index);
    const std::string staged = PrivatePath(folder, token, StagingFileKind::kStaged, e->index);
    const FileMatch asideIs = e->hadOld ? MatchFileIdentity(aside, e->old) : FileMatch::kAbsent;
    const NameHolds name = LookAtName(final, *e);
    bool done = true;
    if (asideIs == FileMatch::kUnknown || name == NameHolds::kUnknown) {
      done = false;
    } else if (asideIs == FileMatch::kSame) {
      // The earlier file is aside; it is removed only once its name holds
      // a result of this commit again.
      switch (name) {
        case NameHolds::kNothing: done = PutBack(aside, final); break;
        case NameHolds::kOld: done = ::unlink(aside.c_str()) == 0; break;
        case NameHolds::kNew:
          done = undo ? ::rename(aside.c_str(), final.c_str()) == 0 : ::unlink(aside.c_str()) == 0;
          break;
        case NameHolds::kOther:
          result.kept.push_back(aside + " for " + final);
          break;
        case NameHolds::kUnknown: break;
      }
    } else if (undo && !e->hadOld && name == NameHolds::kNew) {
      // A name the commit added.
      done = ::unlink(final.c_str()) == 0 || errno == ENOENT;
    }
    if (undo && MatchFileIdentity(staged, e->staged) == FileMatch::kSame) ::unlink(staged.c_str());
    if (!done) result.settled = false;
  }
  return result;
}
