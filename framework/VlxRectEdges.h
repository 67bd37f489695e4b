// Rectangle reads that reach past an image repeat its nearest pixel. The
// TIFF reader and the image buffer fill the parts outside the image in the
// same way, so a layer read from either gives the same edges.
#pragma once

#include <cstdint>

#include "platform/win32/BaseTypes.h"

// `rows` holds the rectangle {left, top, right, bottom} (image coordinates)
// with row y at rows + (y - top) x pitch and `pixelSize` bytes a pixel; the
// part {x0, y0, x1, y1} inside the image is already filled and not empty.
// Fills the rest: columns left of it take the first filled pixel of their
// row, columns right of it the last, then rows above take the first filled
// row and rows below the last.
void VlxRepeatRectEdges(BYTE* rows, std::int64_t pitch, std::uint32_t pixelSize, std::int64_t left,
                        std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t x0, std::int64_t y0,
                        std::int64_t x1, std::int64_t y1);
