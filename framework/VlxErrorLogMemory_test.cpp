#include "framework/VlxErrorLogMemory.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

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

TEST(VlxErrorLogMemory, RepeatedLinesAreCountedNotKept) {
  VlxErrorLogMemory memory(64, 4096);
  MirrorFile mirror;
  ASSERT_TRUE(memory.SetMirror(mirror.Fd()));
  auto log = [&](const std::string& line, int times) {
    for (int i = 0; i < times; ++i) memory.Append(line.data(), line.size());
  };
  log("same\n", 1000);
  log("other\n", 2);
  log("last\n", 3);
  EXPECT_EQ(memory.GetText(),
            "same\n[the line above repeated 999 more times]\nother\n[the line above repeated 1 more times]\nlast\n"
            "[the line above repeated 2 more times]\n");
  // The count of a repeat still running reaches the mirror when it ends.
  EXPECT_EQ(mirror.Read(),
            "same\n[the line above repeated 999 more times]\nother\n[the line above repeated 1 more times]\nlast\n");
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
  for (const char* line : {"first line\n", "second line\n"}) memory.Append(line, std::strlen(line));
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
  EXPECT_EQ(piped, "first line\nsecond line\nthird line\n");
  EXPECT_EQ(memory.GetText(), "first line\nsecond line\nthird line\nnot mirrored\n");
}

}  // namespace
