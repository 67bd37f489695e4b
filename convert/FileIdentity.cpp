/*
 * Takes, compares and writes out file identities made of lstat data plus an MD5 digest of content
 * samples or of a link's target text. TakeFileIdentity fills kind, size and time from lstat, then
 * SampleFile or SampleLink adds the digest after checking that the name still matches that lstat
 * result. MatchFileIdentity takes a fresh identity and compares it with a recorded one. Parsing
 * accepts only text that FormatFileIdentity would write back unchanged.
 */
#include "convert/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "framework/VlxMd5.h"

namespace {

constexpr std::uint64_t kEndSample = 64 * 1024;    // first and last bytes read
constexpr std::uint64_t kInnerSample = 4 * 1024;   // each block between them
constexpr std::uint64_t kInnerBlocks = 14;
constexpr std::uint64_t kWholeUpTo = 256 * 1024;   // smaller files are read whole
constexpr std::int64_t kCoarseStampNs = 2'000'000'000;

// Reads `count` bytes at `offset` into the digest; 0 or the errno value.
int Feed(int fd, std::uint64_t offset, std::uint64_t count, Md5Context* md5) {
  // The buffer is at most 64 KiB and is reused for every read; a count of 0 reads nothing and
  // returns 0.
  std::vector<char> buffer(std::size_t(std::min<std::uint64_t>(count, kEndSample)));
  while (count > 0) {
    const ssize_t n = ::pread(fd, buffer.data(), std::size_t(std::min<std::uint64_t>(count, buffer.size())),
                              off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // shorter than its size: changing under us
    Md5Update(md5, buffer.data(), std::uint32_t(n));
    offset += std::uint64_t(n);
    count -= std::uint64_t(n);
  }
  return 0;
}

int SampleFile(const std::string& path, const struct stat& seen, std::string* sample) {
  // O_NOFOLLOW makes open fail if a link took the name after lstat, and O_NONBLOCK keeps the open
  // from waiting if a FIFO did.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;  // no right to read: no sample
  struct stat st;
  int err = ::fstat(fd, &st) != 0 ? errno : 0;
  // The opened file must be the one lstat saw: another inode, device or size means the name
  // changed between the calls, reported as EAGAIN.
  if (!err && (st.st_ino != seen.st_ino || st.st_dev != seen.st_dev || st.st_size != seen.st_size)) err = EAGAIN;
  Md5Context md5;
  Md5Init(&md5);
  const std::uint64_t size = std::uint64_t(seen.st_size);
  if (!err && size <= kWholeUpTo) {
    err = Feed(fd, 0, size, &md5);
  } else if (!err) {
    err = Feed(fd, 0, kEndSample, &md5);
    // For 3 MiB (3145728 bytes) the step is 3145728 / 15 = 209715, so the 14 inner 4 KiB blocks
    // start at 209715, 419430, up to 2936010.
    const std::uint64_t step = size / (kInnerBlocks + 1);
    for (std::uint64_t i = 1; !err && i <= kInnerBlocks; ++i) err = Feed(fd, i * step, kInnerSample, &md5);
    if (!err) err = Feed(fd, size - kEndSample, kEndSample, &md5);
  }
  ::close(fd);
  if (err) return err;
  std::uint8_t digest[16];
  char hex[33];
  Md5Final(digest, &md5);
  Md5ToHex(digest, hex);
  *sample = hex;
  return 0;
}

int SampleLink(const std::string& path, const struct stat& seen, std::string* sample) {
  // For a link st_size is the target's length; one byte more lets a target that grew since lstat
  // show up as a longer readlink result.
  std::string target(std::size_t(seen.st_size) + 1, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n < 0) return errno;
  if (std::size_t(n) != std::size_t(seen.st_size)) return EAGAIN;
  char hex[33];
  Md5OfBytes(target.data(), std::size_t(n), hex);
  *sample = hex;
  return 0;
}

std::int64_t Nanoseconds(const FileIdentity& id) {
  return id.mtimeSeconds * 1'000'000'000 + std::int64_t(id.mtimeNanoseconds);
}

bool SameTime(const FileIdentity& a, const FileIdentity& b) {
  if (a.mtimeSeconds == b.mtimeSeconds && a.mtimeNanoseconds == b.mtimeNanoseconds) return true;
  // A stamp without a fraction finer than microseconds was stored coarsely.
  const bool coarse = a.mtimeNanoseconds % 1000 == 0 || b.mtimeNanoseconds % 1000 == 0;
  const std::int64_t apart = Nanoseconds(a) - Nanoseconds(b);
  return coarse && apart < kCoarseStampNs && apart > -kCoarseStampNs;
}

}  // namespace

int TakeFileIdentity(const std::string& path, FileIdentity* id) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  *id = FileIdentity();
  id->kind = S_ISREG(st.st_mode) ? FileIdentity::kFile : S_ISLNK(st.st_mode) ? FileIdentity::kLink
                                                                            : FileIdentity::kOther;
  id->size = std::uint64_t(st.st_size);
  id->mtimeSeconds = std::int64_t(st.st_mtim.tv_sec);
  id->mtimeNanoseconds = std::uint32_t(st.st_mtim.tv_nsec);
  if (id->kind == FileIdentity::kFile) return SampleFile(path, st, &id->sample);
  if (id->kind == FileIdentity::kLink) return SampleLink(path, st, &id->sample);
  return 0;
}

FileMatch MatchFileIdentity(const std::string& path, const FileIdentity& recorded) {
  FileIdentity now;
  const int err = TakeFileIdentity(path, &now);
  if (err == ENOENT || err == ENOTDIR) return FileMatch::kAbsent;
  // Any other error, such as EAGAIN when the file changed while it was sampled, means the match
  // cannot be told.
  if (err) return FileMatch::kUnknown;
  if (now.kind != recorded.kind || now.size != recorded.size || !SameTime(now, recorded)) return FileMatch::kOther;
  // A recorded identity without a sample, such as one taken without the right to read, matches on
  // kind, size and time alone.
  if (recorded.sample.empty()) return FileMatch::kSame;
  if (now.sample.empty()) return FileMatch::kUnknown;
  return now.sample == recorded.sample ? FileMatch::kSame : FileMatch::kOther;
}

std::string FormatFileIdentity(const FileIdentity& id) {
  char text[128];
  std::snprintf(text, sizeof text, "%c %" PRIu64 " %" PRId64 " %" PRIu32 " ", char(id.kind), id.size,
                id.mtimeSeconds, id.mtimeNanoseconds);
  return text + (id.sample.empty() ? std::string("-") : id.sample);
}

bool ParseFileIdentity(const std::string& text, FileIdentity* id) {
  char kind = 0;
  std::uint64_t size = 0;
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  char sample[40] = {};
  int used = 0;
  // %n is not counted in sscanf's result, so 5 means every field was read, and used equal to the
  // length rejects any text after the sample.
  if (std::sscanf(text.c_str(), "%c %" SCNu64 " %" SCNd64 " %" SCNu32 " %39s%n", &kind, &size, &seconds,
                  &nanoseconds, sample, &used) != 5 ||
      std::size_t(used) != text.size())
    return false;
  if ((kind != FileIdentity::kFile && kind != FileIdentity::kLink && kind != FileIdentity::kOther) ||
      nanoseconds >= 1'000'000'000 || seconds > (std::int64_t(1) << 40) || seconds < -(std::int64_t(1) << 40))
    return false;
  const std::string digest = sample;
  if (digest != "-") {
    if (digest.size() != 32) return false;
    for (char c : digest)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  FileIdentity read;
  read.kind = FileIdentity::Kind(kind);
  read.size = size;
  read.mtimeSeconds = seconds;
  read.mtimeNanoseconds = nanoseconds;
  read.sample = digest == "-" ? std::string() : digest;
  // Only the form this program writes.
  if (FormatFileIdentity(read) != text) return false;
  *id = read;
  return true;
}
