#include "framework/VlxUtf8Cut.h"

#include <cstring>

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The bytes of the sequence a lead byte opens; 0 for a byte that opens
// none (a continuation byte or one UTF-8 never uses).
std::size_t SequenceLength(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::size_t Utf8CutLength(const char* text, std::size_t maxBytes) {
  if (!text) return 0;
  const std::size_t length = strnlen(text, maxBytes + 1);
  if (length <= maxBytes) return length;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // The first byte left out continues a sequence: the cut is moved to the
  // sequence's lead byte when that lead (at most three bytes back) opens a
  // sequence that reaches past the cut.
  if (!IsContinuation(bytes[maxBytes])) return maxBytes;
  for (std::size_t back = 1; back <= 3 && back <= maxBytes; ++back) {
    const unsigned char c = bytes[maxBytes - back];
    if (IsContinuation(c)) continue;
    return SequenceLength(c) > back ? maxBytes - back : maxBytes;
  }
  return maxBytes;
}

std::size_t Utf8CopyCut(char* field, std::size_t size, const char* text) {
  if (!field || size == 0) return 0;
  const std::size_t length = Utf8CutLength(text, size - 1);
  if (length) std::memmove(field, text, length);
  field[length] = '\0';
  return length;
}
