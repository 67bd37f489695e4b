// The frames of an animated GIF as a browser shows them: each frame drawn
// over what the earlier frames left (disposal methods none, background and
// previous; the transparent colour; local or global colour tables;
// interlaced rows), read with giflib from bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One image of the file, clipped to the screen: only its own rectangle is
// kept, so that a file costs memory for what it draws, plus one canvas.
struct GifFrame {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;  // on the screen
  std::vector<std::uint8_t> bgra;  // width x height: B, G, R, A; alpha 0 where the frame leaves the canvas as it is
  int disposal = 0;                // what follows the frame: 2 clears its rectangle, 3 restores what was under it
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
// `maxPixels` pixels, and all frames shown as whole screens together at most
// `maxTotalPixels` (each frame becomes a picture of the screen's size); a
// single image descriptor may cover at most `maxPixels` pixels however
// much of it lies off the screen. Nothing of the screen's size is
// allocated here.
GifReadResult ReadGifAnimation(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                               std::uint64_t maxTotalPixels, GifAnimation* out);

// The one screen-sized canvas on which frames are shown.
class GifCanvas {
 public:
  // Draws `animation`'s frame `index` as a browser shows it: over what the
  // earlier frames left after their disposal. Going forward costs that
  // frame only; going back replays from the first. False for an index past
  // the frames; throws std::bad_alloc when the canvas cannot be had.
  bool Show(const GifAnimation& animation, std::size_t index);
  // B, G, R, A of the whole screen, rows top-down; empty before Show.
  const std::vector<std::uint8_t>& Pixels() const { return m_bgra; }

 private:
  void Draw(const GifAnimation& animation, std::size_t index);
  void Dispose(const GifAnimation& animation, std::size_t index);
  std::vector<std::uint8_t> m_bgra;
  std::vector<std::uint8_t> m_under;  // what frame m_shown covered, when it restores it
  std::size_t m_shown = 0;            // the frame on the canvas; valid when m_bgra is not empty
};
