/*
 * Turns GIF bytes in memory into per-frame pictures and shows them on one shared canvas.
 * ReadGifAnimation drives giflib record by record, keeping the graphic control extension in force
 * for the next image and clipping each image to the logical screen, so a frame stores only its
 * visible rectangle. GifCanvas::Show then composites those rectangles onto a single screen-sized
 * buffer, applying each frame's disposal before the next is drawn. The canvas remembers which
 * frame it holds, so stepping forward costs one frame while stepping back replays from frame 0.
 */
#include "platform/gdiplus/GifFrames.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

// The giflib input callback. It copies at most what is left of the buffer, so a cut-off file
// yields a short read, which giflib reports as an error, instead of reading past the end.
int ReadBytes(GifFileType* gif, GifByteType* buffer, int count) {
  Source* s = static_cast<Source*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), s->size - s->position);
  std::memcpy(buffer, s->data + s->position, n);
  s->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error;
    DGifCloseFile(gif, &error);
  }
};

// The graphic control extension in force for the next image.
struct Control {
  int disposal = 0;
  int transparent = -1;
  std::uint32_t delay = 0;
};

// Rows of an interlaced image arrive in four passes.
std::uint32_t RowOf(std::uint32_t line, std::uint32_t height, bool interlaced) {
  if (!interlaced) return line;
  static const std::uint32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const std::uint32_t rows = height > start[pass] ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
    if (line < rows) return start[pass] + line * step[pass];
    line -= rows;
  }
  return height;
}

// Reads and discards the LZW data of an image that has no width or height, so the stream stays
// positioned at the next record.
bool SkipImageData(GifFileType* gif) {
  int codeSize;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block)
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

}  // namespace

GifReadResult ReadGifAnimation(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                               std::uint64_t maxTotalPixels, GifAnimation* out) {
  *out = GifAnimation{};
  if (!data || size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
    return GifReadResult::NotGif;
  Source source{data, size, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadBytes, &error));
  if (!gif) return GifReadResult::Corrupt;
  const std::uint32_t width = static_cast<std::uint32_t>(gif->SWidth);
  const std::uint32_t height = static_cast<std::uint32_t>(gif->SHeight);
  if (width == 0 || height == 0) return GifReadResult::Corrupt;
  const std::uint64_t screen = std::uint64_t{width} * height;
  if (screen > maxPixels) return GifReadResult::TooLarge;

  GifAnimation result;
  result.width = width;
  result.height = height;
  GifReadResult stop = GifReadResult::Ok;
  try {
    std::vector<std::uint8_t> line;
    Control control;
    std::uint64_t total = 0;
    bool done = false;
    while (!done) {
      GifRecordType type;
      // A read error here means the data was cut short. The loop ends with stop still Ok, so the
      // frames already complete are kept.
      if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;  // cut short: keep what is whole
      if (type == TERMINATE_RECORD_TYPE) break;
      if (type == EXTENSION_RECORD_TYPE) {
        int code;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) break;
        // Packed byte bits 2 to 4 give the disposal, bit 0 says whether byte 4 is the transparent
        // index, and bytes 2 and 3 give the little-endian delay.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
          control.disposal = (block[1] >> 2) & 7;
          control.delay = block[2] | (block[3] << 8);
          control.transparent = (block[1] & 1) ? block[4] : -1;
        }
        const bool netscape =
            code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
        bool failed = false;
        while (block) {
          if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
            failed = true;
            break;
          }
          // Loop count from the NETSCAPE2.0 sub-block whose first data byte is 1.
          if (netscape && block && block[0] >= 3 && block[1] == 1) result.loopCount = block[2] | (block[3] << 8);
        }
        if (failed) break;
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) continue;
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
      const GifImageDesc& desc = gif->Image;
      const std::uint32_t fw = static_cast<std::uint32_t>(desc.Width), fh = static_cast<std::uint32_t>(desc.Height);
      const std::uint32_t fx = static_cast<std::uint32_t>(desc.Left), fy = static_cast<std::uint32_t>(desc.Top);
      // Every frame is charged a full screen, because each one is shown as a whole screen. A 4000
      // x 4000 screen adds 16,000,000 per frame whatever the image's own size. The descriptor's
      // unclipped size is checked too, before anything is allocated for it.
      if (std::uint64_t{fw} * fh > maxPixels || (total += screen) > maxTotalPixels) {
        stop = GifReadResult::TooLarge;
        break;
      }
      const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
      // An image without pixels may lack a colour table; one with pixels cannot be coloured
      // without one.
      if (!map && fw && fh) {
        stop = GifReadResult::Corrupt;
        break;
      }
      GifFrame frame;
      // Clipping: with a screen of 3 and an image at x 5000, frame.x becomes 3 and the width
      // min(fw, 0) = 0. An image at (2,2) of size 1x1 keeps x 2 and width 1.
      frame.x = std::min(fx, width);
      frame.y = std::min(fy, height);
      frame.width = std::min<std::uint64_t>(fw, width - frame.x);
      frame.height = std::min<std::uint64_t>(fh, height - frame.y);
      // An image wholly off the screen, or of no width or height, covers
      // nothing: an empty rectangle both ways, so drawing and disposing it
      // touch no pixel.
      if (frame.width == 0 || frame.height == 0) frame.width = frame.height = 0;
      frame.disposal = control.disposal;
      frame.delay = control.delay;
      frame.bgra.assign(std::uint64_t{frame.width} * frame.height * 4, 0);
      bool whole = true;
      if (fw == 0 || fh == 0) {
        whole = SkipImageData(gif.get());
      } else {
        // Each line is read at the descriptor's full width, so that giflib consumes the whole row.
        // Only the first frame.width columns are copied.
        line.resize(fw);
        for (std::uint32_t i = 0; i < fh; ++i) {
          if (DGifGetLine(gif.get(), line.data(), static_cast<int>(fw)) == GIF_ERROR) {
            whole = false;
            break;
          }
          const std::uint64_t y = std::uint64_t{fy} + RowOf(i, fh, desc.Interlace);
          // Rows below the screen must still be decoded to advance the stream, but they are
          // dropped.
          if (y >= height) continue;
          for (std::uint32_t x = 0; x < frame.width; ++x) {
            const int index = line[x];
            // Transparent or out-of-table indices leave alpha 0, so Draw keeps the canvas pixel
            // under them.
            if (index == control.transparent || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            // Once y < height, fy is below height, so frame.y equals fy and y - frame.y is the row
            // inside the rectangle.
            std::uint8_t* p = &frame.bgra[((y - frame.y) * frame.width + x) * 4];
            p[0] = c.Blue;
            p[1] = c.Green;
            p[2] = c.Red;
            p[3] = 255;
          }
        }
      }
      // An incomplete image is not kept and ends the animation.
      if (!whole) break;
      result.frames.push_back(std::move(frame));
      // A control extension applies to the one image that follows it.
      control = Control{};
    }
  } catch (const std::bad_alloc&) {
    return GifReadResult::OutOfMemory;
  }
  // Unlike truncation, a limit or colour-table failure discards every frame read so far.
  if (stop != GifReadResult::Ok) return stop;
  if (result.frames.empty()) return GifReadResult::Corrupt;
  *out = std::move(result);
  return GifReadResult::Ok;
}

// Example: with frame 1 shown, Show(3) disposes 1, draws 2, disposes 2 and draws 3. Show(1) with
// frame 3 shown clears the canvas, draws 0, disposes 0 and draws 1.
bool GifCanvas::Show(const GifAnimation& animation, std::size_t index) {
  if (index >= animation.frames.size()) return false;
  if (!m_bgra.empty() && m_shown == index) return true;
  if (m_bgra.empty() || index < m_shown) {
    m_bgra.assign(std::uint64_t{animation.width} * animation.height * 4, 0);  // transparent until drawn
    Draw(animation, 0);
  }
  while (m_shown < index) {
    Dispose(animation, m_shown);
    Draw(animation, m_shown + 1);
  }
  return true;
}

void GifCanvas::Draw(const GifAnimation& animation, std::size_t index) {
  const GifFrame& f = animation.frames[index];
  const std::size_t row = std::size_t{f.width} * 4;
  m_under.clear();
  for (std::uint32_t y = 0; y < f.height; ++y) {
    std::uint8_t* to = &m_bgra[((std::uint64_t{f.y} + y) * animation.width + f.x) * 4];
    // Saves what frame index covers, for disposal 3. Each Draw clears m_under, so it only ever
    // holds the area under m_shown, which is the frame Dispose is next called for.
    if (f.disposal == 3) m_under.insert(m_under.end(), to, to + row);
    const std::uint8_t* from = &f.bgra[y * row];
    for (std::uint32_t x = 0; x < f.width; ++x)
      if (from[x * 4 + 3]) std::memcpy(to + x * 4, from + x * 4, 4);
  }
  m_shown = index;
}

void GifCanvas::Dispose(const GifAnimation& animation, std::size_t index) {
  const GifFrame& f = animation.frames[index];
  // Disposal 2 clears to transparent zeros, not to a background colour. Disposal 3 copies back the
  // rows Draw saved.
  if (f.disposal != 2 && f.disposal != 3) return;
  const std::size_t row = std::size_t{f.width} * 4;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    std::uint8_t* to = &m_bgra[((std::uint64_t{f.y} + y) * animation.width + f.x) * 4];
    if (f.disposal == 2) std::memset(to, 0, row);
    else std::memcpy(to, &m_under[y * row], row);
  }
}
