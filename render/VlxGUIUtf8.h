// Cutting UTF-8 texts into the fixed text buffers of the controls without
// splitting a character.
#pragma once

#include <cstddef>

// The length in bytes of the longest start of `text` (NUL-terminated) that
// has at most maxBytes bytes and ends on a character boundary.
std::size_t VlxGUIUtf8Prefix(const char* text, std::size_t maxBytes);

// Copies as much of `text` as fits into `buffer` of `size` bytes (size - 1
// bytes and the terminator), cut on a character boundary. A null text
// copies an empty one; nothing happens for size 0.
void VlxGUICopyUtf8(char* buffer, std::size_t size, const char* text);
