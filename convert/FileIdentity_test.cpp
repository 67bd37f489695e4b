/*
 * Checks identities against real changes to a temporary file: each row writes a file, stores its
 * identity through the text form, changes the file and expects a match result. A second test feeds
 * malformed lines to the parser.
 */
#include "convert/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct timespec MtimeOf(const std::string& path) {
  struct stat st;
  ::lstat(path.c_str(), &st);
  return st.st_mtim;
}

void SetMtime(const std::string& path, struct timespec mtime) {
  // UTIME_OMIT leaves the access time alone; AT_SYMLINK_NOFOLLOW sets the time of a link itself.
  const struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Replaces the file by a copy (a new inode) whose time is `mtime`.
void CopyWithTime(const std::string& path, struct timespec mtime) {
  const std::string copy = path + ".copy";
  // The copy gets a new inode and its own time, so the wanted time is set after copying, and
  // rename then puts it under the old name.
  fs::copy_file(path, copy);
  SetMtime(copy, mtime);
  ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
}

// Overwrites one byte in place and gives the file its time back.
void PokeKeepingTime(const std::string& path, long offset) {
  // Read before writing, since the write itself moves the time.
  const struct timespec mtime = MtimeOf(path);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "#", 1, offset), 1);
  ::close(fd);
  SetMtime(path, mtime);
}

}  // namespace

// What still counts as the file an identity was taken of, and what does
// not, for a small file (read whole) and a large one (read in samples).
TEST(FileIdentity, TellsTheFileItWasTakenOfFromAnyOther) {
  using Change = std::function<void(const std::string& path)>;
  // 4000-byte files are read whole, 3 << 20 in samples; the middle row's offset 3145728 / 15 x 7 +
  // 100 = 1468105 lies 100 bytes into the seventh inner block, which starts at 1468005.
  const struct {
    const char* what;
    std::size_t size;
    Change change;
    FileMatch expected;
  } rows[] = {
      {"untouched", 4000, [](const std::string&) {}, FileMatch::kSame},
      {"a new inode, time kept", 4000, [](const std::string& p) { CopyWithTime(p, MtimeOf(p)); }, FileMatch::kSame},
      {"a new inode, time cut to two seconds (FAT)", 4000,
       [](const std::string& p) { CopyWithTime(p, {MtimeOf(p).tv_sec & ~time_t(1), 0}); }, FileMatch::kSame},
      {"a new inode, time cut to microseconds", 4000,
       [](const std::string& p) {
         const struct timespec t = MtimeOf(p);
         CopyWithTime(p, {t.tv_sec, t.tv_nsec / 1000 * 1000});
       },
       FileMatch::kSame},
      {"rewritten in place alike, a second later", 4000,
       [](const std::string& p) {
         const struct timespec t = MtimeOf(p);
         TempDir::Write(p, TempDir::Read(p));
         // A fraction of 999 or 998 is no multiple of 1000, so the new stamp alone does not make
         // the time coarse; with equal size and content the verdict rests on the time.
         SetMtime(p, {t.tv_sec + 1, t.tv_nsec == 999 ? 998 : 999});
       },
       FileMatch::kOther},
      {"rewritten in place alike, three seconds later, whole seconds", 4000,
       [](const std::string& p) { SetMtime(p, {MtimeOf(p).tv_sec + 3, 0}); }, FileMatch::kOther},
      {"one byte changed, time kept", 4000, [](const std::string& p) { PokeKeepingTime(p, 2500); },
       FileMatch::kOther},
      {"longer", 4000, [](const std::string& p) { TempDir::Write(p, TempDir::Read(p) + "x"); }, FileMatch::kOther},
      {"removed", 4000, [](const std::string& p) { fs::remove(p); }, FileMatch::kAbsent},
      {"a link in its place", 4000,
       [](const std::string& p) {
         fs::remove(p);
         // lstat sees a link, whose kind differs from the recorded file, whatever the target
         // holds.
         fs::create_symlink("/etc/hostname", p);
       },
       FileMatch::kOther},
      {"large: a new inode, time kept", 3 << 20, [](const std::string& p) { CopyWithTime(p, MtimeOf(p)); },
       FileMatch::kSame},
      {"large: its first byte changed, time kept", 3 << 20, [](const std::string& p) { PokeKeepingTime(p, 0); },
       FileMatch::kOther},
      {"large: its last byte changed, time kept", 3 << 20,
       [](const std::string& p) { PokeKeepingTime(p, (3 << 20) - 1); }, FileMatch::kOther},
      {"large: a sampled byte in the middle changed, time kept", 3 << 20,
       [](const std::string& p) { PokeKeepingTime(p, (3 << 20) / 15 * 7 + 100); }, FileMatch::kOther},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    const std::string path = dir.File("result.tif");
    std::string content(r.size, '\0');
    // Letters only, so the '#' written by a poke always changes a byte.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i * 7 % 26);
    TempDir::Write(path, content);
    FileIdentity taken;
    ASSERT_EQ(TakeFileIdentity(path, &taken), 0);
    FileIdentity stored;
    // The stored identity is the one parsed back from its text form; the line is printed if it
    // does not parse.
    ASSERT_TRUE(ParseFileIdentity(FormatFileIdentity(taken), &stored)) << FormatFileIdentity(taken);
    r.change(path);
    EXPECT_EQ(MatchFileIdentity(path, stored), r.expected);
  }
}

TEST(FileIdentity, TextThatIsNoIdentityIsRefused) {
  FileIdentity id;
  // Refused for a missing sample, a sample that is not 32 hex digits, an unknown kind, a whole
  // second of nanoseconds, trailing text, and leading zeros, a double space or a plus sign that do
  // not format back.
  for (const char* text : {"", "f 12 1700000000 5", "f 12 1700000000 5 -x", "x 12 1700000000 5 -",
                           "f 12 1700000000 1000000000 -", "f 12 1700000000 5 0123", "f -1 17 5 - extra", "f 012 1700000000 5 -",
                           "f  12 1700000000 5 -", "f +12 1700000000 5 -"}) {
    EXPECT_FALSE(ParseFileIdentity(text, &id)) << text;
  }
  // Negative seconds and a link kind are accepted with a 32-digit lowercase digest.
  EXPECT_TRUE(ParseFileIdentity("l 11 -5 0 0123456789abcdef0123456789abcdef", &id));
  EXPECT_EQ(id.kind, FileIdentity::kLink);
  EXPECT_EQ(id.mtimeSeconds, -5);
}
