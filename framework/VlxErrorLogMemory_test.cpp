#include "framework/VlxErrorLogMemory.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of allocated bytes (its header is not
// installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// A file the copy is mirrored into, read back whole as a report process
// reads it.
class MirrorFile {
 public:
  MirrorFile() : m_fd(::open(m_dir.File("mirror").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
  ~MirrorFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int Fd() const { return m_fd; }
  std::string Read() const { return TempDir::Read(m_dir.File("mirror")); }

 private:
  TempDir m_dir;
  int m_fd;
};

// Line n, padded to `width` bytes with its line feed.
std::string Numbered(int n, std::size_t width = 80) {
  char start[64];
  std::snprintf(start, sizeof start, "line %07d of a long run ", n);
  std::string line = start;
  line.resize(width - 1, '.');
  return line + "\n";
}

// What a text of numbered lines holds: the numbers in order and the count
// of the note of lines left out (-1 when there is none).
struct Parsed {
  std::vector<int> numbers;
  long long leftOut = -1;
  int notes = 0;
};

Parsed Parse(const std::string& text) {
  Parsed out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    int n = 0;
    long long dropped = 0;
    if (std::sscanf(line.c_str(), "line %d of", &n) == 1) {
      out.numbers.push_back(n);
    } else if (std::sscanf(line.c_str(), "[... %lld lines", &dropped) == 1) {
      out.leftOut = dropped;
      ++out.notes;
    } else {
      ADD_FAILURE() << "unexpected line: " << line;
    }
  }
  return out;
}

// The numbers run 0..last with exactly one gap, where the note stands,
// of the size the note gives.
void ExpectStartGapAndEnd(const Parsed& p, int last, std::size_t headLines) {
  ASSERT_EQ(p.notes, 1);
  ASSERT_GT(p.numbers.size(), headLines);
  for (std::size_t i = 0; i < headLines; ++i) ASSERT_EQ(p.numbers[i], int(i));
  EXPECT_EQ(p.numbers.back(), last);
  EXPECT_EQ(static_cast<long long>(p.numbers.size()) + p.leftOut, last + 1LL);
  int gaps = 0;
  for (std::size_t i = 1; i < p.numbers.size(); ++i)
    if (p.numbers[i] != p.numbers[i - 1] + 1) ++gaps;
  EXPECT_EQ(gaps, 1);
}

// A long run logs three times its budget: memory and mirror stay within
// it, and both still hold the first lines, the note of what was left out
// and the latest lines, for the program's budget and for a tiny one.
TEST(VlxErrorLogMemory, ALongRunStaysWithinTheBudgetAndKeepsItsStartAndItsEnd) {
  const struct {
    std::size_t head, tail, lineBytes;
  } budgets[] = {{VlxErrorLogMemory::kHeadBytes, VlxErrorLogMemory::kTailBytes, 1000}, {300, 4096, 40}};
  for (const auto& b : budgets) {
    SCOPED_TRACE(b.tail);
    VlxErrorLogMemory memory(b.head, b.tail);
    MirrorFile mirror;
    ASSERT_TRUE(memory.SetMirror(mirror.Fd()));
    const std::size_t lineBytes = b.lineBytes;
    const std::size_t headLines = b.head / lineBytes;
    const int lines = int(3 * (b.head + b.tail) / lineBytes);
    std::size_t largestHeld = 0, largestMirror = 0;
    for (int i = 0; i < lines; ++i) {
      const std::string line = Numbered(i, lineBytes);
      memory.Append(line.data(), line.size());
      if (i % 97 == 0 || i == lines - 1) {
        largestHeld = std::max(largestHeld, memory.GetHeldBytes());
        struct stat st {};
        ASSERT_EQ(::fstat(mirror.Fd(), &st), 0);
        largestMirror = std::max(largestMirror, std::size_t(st.st_size));
      }
    }
    const std::size_t block = b.tail / 32;
    // Beside the text: the blocks' own records and the last line's copy.
    EXPECT_LE(largestHeld, b.head + b.tail + 2 * block + 64 * 34 + 2 * lineBytes);
    EXPECT_LE(largestMirror, b.head + 2 * b.tail + block + 128);

    const std::string text = memory.GetText();
    const Parsed kept = Parse(text);
    ExpectStartGapAndEnd(kept, lines - 1, headLines);
    EXPECT_EQ(static_cast<std::uint64_t>(kept.leftOut), memory.GetLeftOutLines());
    EXPECT_GE((kept.numbers.size() - headLines) * lineBytes, b.tail) << "at least the tail budget of latest lines";

    // The mirror holds the same start, a note that counts what it left
    // out, and at least every line of the copy after that.
    const std::string mirrored = mirror.Read();
    ExpectStartGapAndEnd(Parse(mirrored), lines - 1, headLines);
    const std::string latest = text.substr(text.find("left out here ...]\n") + 19);
    ASSERT_GE(mirrored.size(), latest.size());
    EXPECT_EQ(mirrored.compare(mirrored.size() - latest.size(), latest.size(), latest), 0);
  }
}

// Bytes the allocator has handed out and not taken back: what the copy
// really holds, counted apart from its own accounting.
std::size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// Whatever the lengths of the lines (long ones, ones that just fit or just
// miss a block or the cut, a mix), the copy's memory stays within head +
// tail + two blocks, counted by the capacity of its buffers and by the
// allocator, the mirror within head + twice the tail + two blocks, and the
// copy still holds the first line and at least the tail budget of the
// latest, whole and in order.
TEST(VlxErrorLogMemory, TheCopyStaysWithinItsBoundWhateverTheLineLengths) {
  constexpr std::size_t kHead = VlxErrorLogMemory::kHeadBytes, kTail = VlxErrorLogMemory::kTailBytes;
  constexpr std::size_t kBlock = kTail / 32;
  // The blocks' records in their deque.
  constexpr std::size_t kBookkeeping = 8u << 10;
  const struct {
    const char* what;
    std::vector<std::size_t> lengths;  // taken in turn
  } rows[] = {
      {"65 KiB lines", {65u << 10}},
      {"half a block and a byte", {kBlock / 2 + 1}},
      {"a byte under a block", {kBlock - 1}},
      {"a byte over a block", {kBlock + 1}},
      {"a byte under and over a quarter of the tail", {kTail / 4 - 1, kTail / 4 + 1}},
      {"a mix", {80, 65u << 10, kBlock / 2 + 1, 3000, kBlock + 1, 40, kTail / 4 + 1, kBlock - 1, 1000}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // One buffer for every line, so that the test's own lines allocate
    // nothing while the copy is measured.
    std::string line;
    line.reserve(*std::max_element(row.lengths.begin(), row.lengths.end()) + 1);
    MirrorFile mirror;
    const std::size_t allocatedBefore = AllocatedBytes();
    std::size_t largestHeld = 0, largestAllocated = 0, largestMirror = 0, appended = 0;
    int last = -1;
    {
      VlxErrorLogMemory memory;
      ASSERT_TRUE(memory.SetMirror(mirror.Fd()));
      // Twice the budget, and blocks enough left out when long lines are
      // kept cut.
      while (appended < 2 * (kHead + kTail) || memory.GetLeftOutLines() < 8) {
        ++last;
        // The run starts with a short line, which the head keeps.
        const std::size_t width = last == 0 ? 80 : row.lengths[std::size_t(last) % row.lengths.size()];
        char start[64];
        std::snprintf(start, sizeof start, "line %07d of a long run ", last);
        line.assign(start);
        line.resize(width - 1, '.');
        line.push_back('\n');
        memory.Append(line.data(), line.size());
        appended += line.size();
        largestHeld = std::max(largestHeld, memory.GetHeldBytes());
        largestAllocated = std::max(largestAllocated, AllocatedBytes() - allocatedBefore);
        struct stat st {};
        ASSERT_EQ(::fstat(mirror.Fd(), &st), 0);
        largestMirror = std::max(largestMirror, std::size_t(st.st_size));
      }
      const std::string text = memory.GetText();
      const Parsed kept = Parse(text);
      ExpectStartGapAndEnd(kept, last, 1);
      const std::size_t note = text.find("left out here ...]\n");
      ASSERT_NE(note, std::string::npos);
      const std::string latest = text.substr(note + 19);
      EXPECT_GE(latest.size(), kTail) << "at least the tail budget of latest lines";
      // The mirror starts as the copy does and ends with every line of it
      // after the note.
      const std::string mirrored = mirror.Read();
      EXPECT_EQ(Parse(mirrored).numbers.front(), 0);
      ASSERT_GE(mirrored.size(), latest.size());
      EXPECT_EQ(mirrored.compare(mirrored.size() - latest.size(), latest.size(), latest), 0);
    }
    const std::size_t bound = kHead + kTail + 2 * kBlock;
    EXPECT_LE(largestHeld, bound + kBookkeeping) << "capacity " << largestHeld << " against " << bound;
    EXPECT_LE(largestAllocated, bound + kBookkeeping) << "allocated " << largestAllocated << " against " << bound;
    EXPECT_LE(largestMirror, kHead + 2 * kTail + 2 * kBlock + 128) << "mirror " << largestMirror;
  }
}

// A repeated line is kept once and counted; the mirror holds the count of a
// repeat still running as it stands (a crash may come before the repeat
// ends), also when it is set in the middle of one, and ends up equal to
// the copy.
TEST(VlxErrorLogMemory, RepeatedLinesAreCountedNotKept) {
  VlxErrorLogMemory memory(64, 4096);
  MirrorFile mirror;
  auto log = [&](const std::string& line, int times) {
    for (int i = 0; i < times; ++i) memory.Append(line.data(), line.size());
  };
  log("same\n", 600);
  ASSERT_TRUE(memory.SetMirror(mirror.Fd()));
  EXPECT_EQ(mirror.Read(), "same\n[the line above repeated 599 more times]\n");
  log("same\n", 400);
  EXPECT_EQ(mirror.Read(), "same\n[the line above repeated 999 more times]\n");
  log("other\n", 2);
  log("last\n", 3);
  const std::string text =
      "same\n[the line above repeated 999 more times]\nother\n[the line above repeated 1 more times]\nlast\n"
      "[the line above repeated 2 more times]\n";
  EXPECT_EQ(memory.GetText(), text);
  EXPECT_EQ(mirror.Read(), text);
  log("end\n", 1);
  EXPECT_EQ(mirror.Read(), memory.GetText());
  EXPECT_EQ(memory.GetText(), text + "end\n");
  EXPECT_LT(memory.GetHeldBytes(), 4096u);
}

TEST(VlxErrorLogMemory, AnOverlongLineIsCutWhereACharacterStarts) {
  VlxErrorLogMemory memory(0, 4096);
  std::string line;
  while (line.size() < 5000) line += "\xC3\xA9";  // é
  line += "\n";
  memory.Append(line.data(), line.size());
  const std::string text = memory.GetText();
  EXPECT_LE(text.size(), 4096u / 4);
  const std::string cut = " [a line of 5001 bytes, cut]\n";
  const std::size_t note = text.find(cut);
  ASSERT_NE(note, std::string::npos) << text;
  EXPECT_EQ(note + cut.size(), text.size());
  EXPECT_EQ(note % 2, 0u) << "whole characters only";
  EXPECT_EQ(text.substr(0, note), line.substr(0, note));
}

// A mirror set late starts with the copy so far; a pipe works as well as a
// file (nothing is rewritten into it).
TEST(VlxErrorLogMemory, AMirrorStartsWithTheCopySoFarAndMayBeAPipe) {
  VlxErrorLogMemory memory(16, 4096);
  for (const char* line : {"first line\n", "second line\n", "second line\n"}) memory.Append(line, std::strlen(line));
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_TRUE(memory.SetMirror(ends[1]));
  memory.Append("third line\n", 11);
  ASSERT_TRUE(memory.SetMirror(-1));
  memory.Append("not mirrored\n", 13);
  EXPECT_FALSE(memory.SetMirror(ends[0])) << "the reading end cannot be written";
  EXPECT_EQ(memory.GetMirror(), -1);
  ::close(ends[1]);
  std::string piped;
  char buf[256];
  for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) piped.append(buf, std::size_t(n));
  ::close(ends[0]);
  // A pipe cannot take back a count: it gets the repeat's once it ends.
  EXPECT_EQ(piped, "first line\nsecond line\n[the line above repeated 1 more times]\nthird line\n");
  EXPECT_EQ(memory.GetText(),
            "first line\nsecond line\n[the line above repeated 1 more times]\nthird line\nnot mirrored\n");
}

}  // namespace
