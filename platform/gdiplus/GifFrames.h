// The frames of an animated GIF as a browser shows them: each frame drawn
// over what the earlier frames left (disposal methods none, background and
// previous; the transparent colour; local or global colour tables;
// interlaced rows), read with giflib from bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GifFrame {
  std::vector<std::uint8_t> bgra;  // the whole screen: B, G, R, A, rows top-down
  std::uint32_t delay = 0;         // hundredths of a second
};

struct GifAnimation {
  std::uint32_t width = 0;  // the logical screen
  std::uint32_t height = 0;
  std::uint32_t loopCount = 0;  // NETSCAPE2.0 repetitions, 0 = for ever
  std::vector<GifFrame> frames;
};

enum class GifReadResult { Ok, NotGif, Corrupt, TooLarge, OutOfMemory };

// Frames of whole images only: data cut short ends the animation (the frames
// before it are kept; none at all is Corrupt). The screen must hold at most
// `maxPixels` pixels, and all frames together at most `maxTotalPixels`;
// a single image descriptor may cover at most `maxPixels` pixels however
// much of it lies off the screen.
GifReadResult ReadGifAnimation(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                               std::uint64_t maxTotalPixels, GifAnimation* out);
