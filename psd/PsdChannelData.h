#pragma once
// Channel image data of layers, and the decoders shared with the merged
// image and the patterns.

#include <cstdint>

#include "psd/PsdDocument.h"

// Bytes of one decoded plane: depth 1 packs 8 pixels a byte per row, depth
// 16 takes two bytes a sample. 0 for empty or negative extents.
int64_t PsdPlaneLength(int64_t width, int64_t height, int depth);
// Bytes of one decoded row (see PsdPlaneLength).
int64_t PsdRowBytes(int64_t width, int depth);

// Takes `bytes` from the document's decode budget. Answers false (and takes
// nothing) when the file is far too small to hold data for that much memory:
// no compression this format uses expands more than about 1:1032, so a
// request beyond that ratio (plus a fixed allowance) is a broken file.
bool PsdTakeDecodeBudget(PsdDocument* doc, int64_t bytes);
// Sets the budget for a file of the document's length and depth.
void PsdInitDecodeBudget(PsdDocument* doc);

// Inflates a zlib stream into exactly `destinationLength` bytes at most.
// Answers 0 when the stream ended or the output is full, else
// PsdStatus::InflateError.
int PsdInflate(const uint8_t* source, int64_t sourceLength, uint8_t* destination,
               int64_t destinationLength);
// PsdInflate, then undoes the delta prediction row by row (rows of
// `rowWidth` samples; 16-bit big-endian samples at depth 16, bytes
// otherwise).
int PsdInflatePredicted(const uint8_t* source, int64_t sourceLength, uint8_t* destination,
                        int64_t destinationLength, int64_t rowWidth, int depth);
// PackBits: `rows` big-endian u16 byte counts at the start of `source`, then
// the packed rows one after another. Row r goes to destination + r *
// rowBytes and never gets more than rowBytes bytes; nothing is read outside
// the source. Rows missing from a short source are left as they are.
void PsdUnpackBits(const uint8_t* source, int64_t sourceLength, int64_t rows, uint8_t* destination,
                   int64_t rowBytes);

// Decodes the layer's channels and converts them into its pixels (ARGB, or
// CMYK+alpha for CMYK documents) and mask plane. Answers 0, -4, -5, -20,
// -101, -533 (sizes the file cannot back), -534 (provider buffer too small).
int PsdReadChannelData(PsdDocument* doc, PsdDocumentLayer* layer);
// Moves past the layer's channel data. Answers 0 or -5.
int PsdSkipChannelData(PsdDocument* doc, PsdDocumentLayer* layer);

// Allocates a zero-filled pixel or plane buffer that free() releases. Large
// buffers are offered to the kernel for huge pages: a layer is written once
// right after allocation, and faulting it in 4 KiB pages costs more than
// decoding it.
void* PsdAllocZeroed(int64_t bytes);

// Asks `provider` for a buffer of width x height pixels of `kind` and checks
// its size. Answers 0 with *buffer set, -4 for a null answer, -534 for a
// buffer smaller than needed.
int PsdProvideBuffer(PsdDocument* doc, PsdBufferProvider provider, int width, int height, int kind,
                     void** buffer);
