#pragma once
// Buffered big-endian input stream of a PsdDocument.
//
// Short reads are served from a 4096-byte buffer, long reads and skips go to
// the file directly. The stream never reports errors: short reads show up as
// short counts and typed reads past the end answer zero. `consumed` always
// equals the position in the file, and never exceeds the file length.

#include <cstdint>

#include "psd/PsdDocument.h"

constexpr int PsdStreamBufferSize = 4096;

// Opens `path` for binary reading and measures its length. Answers 0 or
// PsdStatus::OpenFailed.
int PsdStreamOpen(PsdDocument* doc, const char* path);
// Frees the buffer and closes the file, each only when present.
void PsdStreamClose(PsdDocument* doc);

// Copies up to n bytes into destination; answers the bytes delivered. A null
// destination or n < 1 delivers nothing.
int64_t PsdStreamRead(PsdDocument* doc, void* destination, int64_t n);
// Reads exactly n bytes: 0, or PsdStatus::UnexpectedEnd when the file ended
// first (what was available has been consumed).
int PsdStreamReadExact(PsdDocument* doc, void* destination, int64_t n);
// Moves forward n bytes, never past the end of the file; answers the bytes
// actually skipped. n < 1 skips nothing.
int64_t PsdStreamSkip(PsdDocument* doc, int64_t n);
// The same skip for passing over a layer's channel data, whose callers never
// pass less than 1 (a smaller n skips nothing: the stream never moves back).
int64_t PsdStreamSkipChannel(PsdDocument* doc, int64_t n);
// Moves forward to the absolute file position `end` (never back). Answers 0,
// or PsdStatus::UnexpectedEnd when the file ends before `end`.
int PsdStreamSkipTo(PsdDocument* doc, int64_t end);

// Bytes consumed since the start of the file (the current position).
int64_t PsdStreamPosition(const PsdDocument* doc);
// Bytes left in the file.
int64_t PsdStreamRemaining(const PsdDocument* doc);

// Big-endian typed reads; 0 (false, 0.0) when the file ended before all bytes.
uint8_t PsdStreamReadU8(PsdDocument* doc);
uint16_t PsdStreamReadU16(PsdDocument* doc);
uint32_t PsdStreamReadU32(PsdDocument* doc);
float PsdStreamReadFloat(PsdDocument* doc);
double PsdStreamReadDouble(PsdDocument* doc);
bool PsdStreamReadBool(PsdDocument* doc);
// A colour-space record (u16 space, four u16 components) as ARGB. An unknown
// space gives 0x00FFFFFF; the refusal is not passed on.
uint32_t PsdStreamReadColor(PsdDocument* doc);
// A four-character blend key as PsdBlendMode (0 for unknown keys and at end).
int32_t PsdStreamReadBlendKey(PsdDocument* doc);
// The PsdBlendMode of a key; 0 for keys not in the table.
int32_t PsdBlendModeFromKey(const char key[4]);
// Process-wide flag of the floating-point reads, settled at first use: 1 on
// a little-endian host, else 0.
int PsdFloatByteOrder();
// The same for the host byte order that undoing ZIP prediction names, a
// flag of its own: 1 on a little-endian host, else 0.
int PsdHostByteOrder();
