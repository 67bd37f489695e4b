/*
 * Fills the padding around an already filled inner block by copying pixels. First each inner row
 * is extended sideways; then whole rows are copied upward and downward, so the corners take the
 * nearest inner corner pixel.
 */
#include "framework/VlxRectEdges.h"

#include <cstring>

void VlxRepeatRectEdges(BYTE* rows, std::int64_t pitch, std::uint32_t pixelSize, std::int64_t left,
                        std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t x0, std::int64_t y0,
                        std::int64_t x1, std::int64_t y1) {
  const std::int64_t d = pixelSize;
  auto rowAt = [&](std::int64_t y) { return rows + (y - top) * pitch; };
  const std::int64_t leftMissing = x0 - left, rightMissing = right - x1;
  const std::int64_t width = right - left;
  if (leftMissing > 0 || rightMissing > 0) {
    for (std::int64_t y = y0; y < y1; ++y) {
      BYTE* r = rowAt(y);
      // With left 0 and x0 3, columns 0 to 2 each copy the pixel at column 3, byte offset 3 x d.
      for (std::int64_t x = 0; x < leftMissing; ++x) std::memcpy(r + x * d, r + leftMissing * d, d);
      const BYTE* last = r + (width - rightMissing - 1) * d;
      for (std::int64_t x = width - rightMissing; x < width; ++x) std::memcpy(r + x * d, last, d);
    }
  }
  const std::size_t rowSize = static_cast<std::size_t>(width * d);
  // These row copies run after the sideways fill, so every copied row already carries its side
  // columns.
  for (std::int64_t y = top; y < y0; ++y) std::memcpy(rowAt(y), rowAt(y0), rowSize);
  for (std::int64_t y = y1; y < bottom; ++y) std::memcpy(rowAt(y), rowAt(y1 - 1), rowSize);
}
