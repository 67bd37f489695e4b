// Cutting UTF-8 text to a fixed-size field without splitting a character:
// a name cut in the middle of a sequence leaves a broken byte at its end,
// and text made from it later (a saved project reloaded, a file name) is
// garbled as a whole.
#pragma once

#include <cstddef>

// The length of the longest start of the NUL-terminated `text` that is at
// most `maxBytes` long and does not end inside a UTF-8 sequence: when the
// cut would fall inside a character, the whole character is left out.
// Bytes that are not well-formed UTF-8 count as characters of one byte, so
// other text is cut at `maxBytes` as before. Reads at most maxBytes + 1
// bytes of `text`; a null `text` has length 0.
std::size_t Utf8CutLength(const char* text, std::size_t maxBytes);

// Copies `text` into the field of `size` bytes, cut by Utf8CutLength to
// size - 1 bytes and NUL-terminated; the length copied. A field of size 0
// is left untouched.
std::size_t Utf8CopyCut(char* field, std::size_t size, const char* text);
