/*
 * Scales a picture's size to fit a requested box while keeping its proportions.
 */
#include "thumbnail/server/ThumbnailFit.h"

#include <algorithm>

bool FitThumbnail(SIZE wanted, std::uint32_t w, std::uint32_t h, SIZE& fit) {
  constexpr LONG kMaxSide = 32767;
  if (wanted.cx < 1 || wanted.cy < 1 || wanted.cx > kMaxSide || wanted.cy > kMaxSide || w == 0 || h == 0)
    return false;
  // Example: 150 × 100 asked at 128 × 128. 1 is not above 1.5, so cy = 128·100/150 = 85, and the
  // fit is 128 × 85.
  std::uint64_t cx = static_cast<std::uint64_t>(wanted.cx), cy = static_cast<std::uint64_t>(wanted.cy);
  // Proportions are compared in single precision, sides computed in
  // integers.
  if (static_cast<float>(cx) / static_cast<float>(cy) > static_cast<float>(w) / static_cast<float>(h))
    cx = cy * w / h;
  else
    cy = cx * h / w;
  fit.cx = static_cast<LONG>(std::max<std::uint64_t>(cx, 1));
  fit.cy = static_cast<LONG>(std::max<std::uint64_t>(cy, 1));
  return true;
}
