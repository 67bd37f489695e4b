// A skin texture for the sample: the default skin's rectangles drawn with
// gradients, borders and marks, so every control has a face.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kSampleSkinSize = 256;

// kSampleSkinSize x kSampleSkinSize ARGB texels, rows top to bottom.
std::vector<std::uint32_t> DrawSampleSkin();
