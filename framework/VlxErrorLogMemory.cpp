#include "framework/VlxErrorLogMemory.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// All `size` bytes at `at` (pwrite), or at the descriptor's own offset when
// `at` is negative (a pipe), through short and interrupted calls.
bool WriteAll(int fd, const char* data, std::size_t size, std::int64_t at) {
  while (size > 0) {
    const ssize_t n = at < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    if (at >= 0) at += n;
  }
  return true;
}

// The smallest block, so that a cut line keeps some of its text beside its
// note.
constexpr std::size_t kSmallestBlock = 128;

}  // namespace

VlxErrorLogMemory::VlxErrorLogMemory(std::size_t headBytes, std::size_t tailBytes)
    : m_headBudget(headBytes), m_tailBudget(std::max<std::size_t>(tailBytes, 32 * kSmallestBlock)) {}

void VlxErrorLogMemory::Append(const char* line, std::size_t length) {
  const std::size_t longest = BlockBytes();
  std::string cut;
  if (length > longest) {
    // Cut where a character starts, so the kept part stays valid UTF-8.
    std::size_t keep = longest - 64;
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
    char note[64];
    std::snprintf(note, sizeof note, " [a line of %zu bytes, cut]\n", length);
    cut = std::string(line, keep) + note;
    line = cut.data();
    length = cut.size();
  }
  if (IsLastLine(line, length)) {
    ++m_repeats;
    MirrorRepeats();
    return;
  }
  m_hasLastLine = false;
  if (m_repeats != 0) {
    const std::string note = RepeatNote(m_repeats);
    m_repeats = 0;
    Keep(note.data(), note.size());
  }
  Keep(line, length);
  m_lastLength = length;
  m_hasLastLine = true;
}

bool VlxErrorLogMemory::IsLastLine(const char* line, std::size_t length) const {
  if (!m_hasLastLine || length != m_lastLength) return false;
  const std::string& kept = m_headClosed ? m_tail.back().text : m_head;
  return std::memcmp(kept.data() + kept.size() - length, line, length) == 0;
}

void VlxErrorLogMemory::Keep(const char* text, std::size_t length) {
  if (!m_headClosed) {
    if (m_head.size() + length <= m_headBudget) {
      if (m_head.empty()) m_head.reserve(m_headBudget);
      m_head.append(text, length);
      Mirror(text, length);
      return;
    }
    // From here on the start of the run is complete: later lines, however
    // short, go to the latest lines so that the order stays.
    m_headClosed = true;
  }
  const std::size_t blockBytes = BlockBytes();
  if (m_tail.empty() || m_tail.back().text.size() + length > blockBytes) {
    Block block;
    block.text.reserve(blockBytes);
    // The full block gives back the room it will not fill (a copy is made
    // to its size): lines of just over half a block would otherwise hold
    // twice their text.
    if (!m_tail.empty() && m_tail.back().text.capacity() > m_tail.back().text.size())
      std::string(m_tail.back().text).swap(m_tail.back().text);
    m_tail.push_back(std::move(block));
  }
  Block& last = m_tail.back();
  last.text.append(text, length);
  ++last.lines;
  m_tailSize += length;
  // Whole blocks leave from the front while what stays still fills the
  // budget.
  while (m_tail.size() > 1 && m_tailSize - m_tail.front().text.size() >= m_tailBudget) {
    m_leftOutLines += m_tail.front().lines;
    m_leftOutBytes += m_tail.front().text.size();
    m_tailSize -= m_tail.front().text.size();
    m_tail.pop_front();
  }
  Mirror(text, length);
}

void VlxErrorLogMemory::Mirror(const char* text, std::size_t length) {
  if (m_mirror < 0) return;
  if (!MirrorWrite(text, length) ||
      (m_mirrorSeekable && m_mirrorSize >= m_mirrorBase + m_tailBudget && !RewriteMirror()))
    m_mirror = -1;
}

bool VlxErrorLogMemory::MirrorWrite(const char* text, std::size_t length) {
  if (!WriteAll(m_mirror, text, length, m_mirrorSeekable ? m_mirrorStart + std::int64_t(m_mirrorSize) : -1))
    return false;
  m_mirrorSize += length;
  return true;
}

bool VlxErrorLogMemory::RewriteMirror() {
  // Written over the old text from its start, then cut to length: the
  // first lines stay where they were, and a reader never finds the file
  // empty or shorter than the copy.
  m_mirrorSize = 0;
  const bool written = ForEachPiece([&](const char* text, std::size_t length) { return MirrorWrite(text, length); }, false);
  if (!written || ::ftruncate(m_mirror, off_t(m_mirrorStart + std::int64_t(m_mirrorSize))) != 0) return false;
  m_mirrorBase = m_mirrorSize;
  return true;
}

void VlxErrorLogMemory::MirrorRepeats() {
  // After the text and not counted in it: the next text kept, the final
  // count first, is written over it. A pipe gets the count once, when the
  // repeat ends.
  if (m_mirror < 0 || !m_mirrorSeekable || m_repeats == 0) return;
  const std::string note = RepeatNote(m_repeats);
  if (!WriteAll(m_mirror, note.data(), note.size(), m_mirrorStart + std::int64_t(m_mirrorSize))) m_mirror = -1;
}

bool VlxErrorLogMemory::SetMirror(int fd) {
  m_mirror = -1;
  if (fd < 0) return true;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  m_mirrorSeekable = at >= 0;
  m_mirrorStart = m_mirrorSeekable ? std::int64_t(at) : 0;
  m_mirrorSize = 0;
  m_mirror = fd;
  if (!ForEachPiece([&](const char* text, std::size_t length) { return MirrorWrite(text, length); }, false)) {
    m_mirror = -1;
    return false;
  }
  m_mirrorBase = m_mirrorSize;
  MirrorRepeats();
  return m_mirror >= 0;
}

std::string VlxErrorLogMemory::GetText() const {
  std::string text;
  ForEachPiece([&](const char* piece, std::size_t length) {
    text.append(piece, length);
    return true;
  });
  return text;
}

std::size_t VlxErrorLogMemory::GetHeldBytes() const {
  std::size_t held = m_head.capacity() + sizeof(Block) * m_tail.size();
  for (const Block& block : m_tail) held += block.text.capacity();
  return held;
}

std::string VlxErrorLogMemory::LeftOutNote() const {
  char note[128];
  std::snprintf(note, sizeof note, "[... %llu lines (%llu bytes) of the log left out here ...]\n",
                static_cast<unsigned long long>(m_leftOutLines), static_cast<unsigned long long>(m_leftOutBytes));
  return note;
}

std::string VlxErrorLogMemory::RepeatNote(std::uint64_t repeats) {
  char note[96];
  std::snprintf(note, sizeof note, "[the line above repeated %llu more times]\n",
                static_cast<unsigned long long>(repeats));
  return note;
}
