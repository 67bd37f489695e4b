// The program log's in-memory copy, which crash and bug reports carry, held
// within a fixed budget however long the program runs: the first lines of
// the run (its start, version and settings), then the latest lines, with a
// line in between saying how many were left out. A line equal to the one
// before it is counted instead of kept again.
//
// The latest lines are held in blocks of a 32nd of the tail budget, a line
// longer than a block being kept cut to one. A block leaves only whole, and
// one that is full gives back the room it will not fill, so that memory
// stays below head + tail + two blocks whatever the lengths of the lines.
//
// The copy can be mirrored into a file that another process reads after a
// crash (VlxCrashHandover). Each kept line is written to it as it comes; when
// the file has grown by a tail budget since it last matched the copy, it is
// rewritten as the copy, so it stays within head + twice the tail budget +
// two blocks. While a line repeats, the count so far stands after the text
// in a mirror that is a file, so that a crash in the middle of a repeat
// leaves it counted.
//
// One thread at a time: VlxErrorLog holds its lock around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class VlxErrorLogMemory {
 public:
  // The program's budget: a crash report holds at least the latest 4 MiB
  // of the log, after its first 64 KiB.
  static constexpr std::size_t kHeadBytes = 64u << 10;
  static constexpr std::size_t kTailBytes = 4u << 20;

  explicit VlxErrorLogMemory(std::size_t headBytes = kHeadBytes, std::size_t tailBytes = kTailBytes);
  VlxErrorLogMemory(const VlxErrorLogMemory&) = delete;
  VlxErrorLogMemory& operator=(const VlxErrorLogMemory&) = delete;

  // Keeps one line (its text ends with a line feed). A line longer than a
  // block is kept cut to that, with a note of its size.
  // Throws std::bad_alloc when memory runs out; the line is then missing.
  void Append(const char* line, std::size_t length);

  // Hands the copy to `piece` in order, as pieces of text, until it returns
  // false: the first lines, the note of lines left out (when any), the latest
  // lines and, when the last line is repeating and `withRepeats`, the note of
  // its repeats so far.
  template <class Piece>
  bool ForEachPiece(Piece piece, bool withRepeats = true) const {
    if (!m_head.empty() && !piece(m_head.data(), m_head.size())) return false;
    if (m_leftOutLines != 0) {
      const std::string note = LeftOutNote();
      if (!piece(note.data(), note.size())) return false;
    }
    for (const Block& block : m_tail)
      if (!piece(block.text.data(), block.text.size())) return false;
    if (withRepeats && m_repeats != 0) {
      const std::string note = RepeatNote(m_repeats);
      if (!piece(note.data(), note.size())) return false;
    }
    return true;
  }
  std::string GetText() const;

  // Bytes of memory the copy holds now (its buffers' sizes, not their
  // contents).
  std::size_t GetHeldBytes() const;
  std::uint64_t GetLeftOutLines() const { return m_leftOutLines; }

  // Writes the copy to `fd` and mirrors every later line into it; -1 stops.
  // The descriptor stays the caller's. False when writing failed (nothing is
  // mirrored then). A later write failure also ends the mirroring.
  bool SetMirror(int fd);
  int GetMirror() const { return m_mirror; }

 private:
  struct Block {
    std::string text;
    std::uint32_t lines = 0;
  };

  std::size_t BlockBytes() const { return m_tailBudget / 32; }
  bool IsLastLine(const char* line, std::size_t length) const;
  void Keep(const char* text, std::size_t length);
  void Mirror(const char* text, std::size_t length);
  void MirrorRepeats();
  bool MirrorWrite(const char* text, std::size_t length);
  bool RewriteMirror();
  std::string LeftOutNote() const;
  static std::string RepeatNote(std::uint64_t repeats);

  std::size_t m_headBudget;
  std::size_t m_tailBudget;
  std::string m_head;
  bool m_headClosed = false;
  std::deque<Block> m_tail;
  std::size_t m_tailSize = 0;
  std::uint64_t m_leftOutLines = 0;
  std::uint64_t m_leftOutBytes = 0;
  // The last kept line ends the head or the newest block.
  bool m_hasLastLine = false;
  std::size_t m_lastLength = 0;
  std::uint64_t m_repeats = 0;

  int m_mirror = -1;
  bool m_mirrorSeekable = false;
  std::int64_t m_mirrorStart = 0;  // where the copy starts in the file
  std::uint64_t m_mirrorSize = 0;  // bytes of it written since then
  std::uint64_t m_mirrorBase = 0;  // its size when it last matched the copy
};
