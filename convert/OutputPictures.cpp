/*
 * Builds the RGB page of a picture output type and the wiggle GIF made from such pages. For each
 * page the whole page is filled with the background. Each picture is then drawn by the
 * OutputViewSource at its full rectangle into a scratch buffer, and only the part inside its clip
 * and the page is copied onto the page. The GIF writer composes each distinct wiggle view once,
 * keeps a copy, and hands the frames to WiggleGifWriter in wiggle order. Finish runs only after
 * every frame has been added.
 */
#include "convert/OutputPictures.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "convert/WiggleGifWriter.h"

namespace {

// The part of `r` inside `clip` and inside the page.
OutputRect Intersect(const OutputRect& r, const OutputRect& clip, std::uint32_t width, std::uint32_t height) {
  // Works in 64 bits so that x + width cannot overflow. The 0 lower bound cuts off a card picture
  // with a negative x.
  const std::int64_t x0 = std::max<std::int64_t>({r.x, clip.x, 0});
  const std::int64_t y0 = std::max<std::int64_t>({r.y, clip.y, 0});
  const std::int64_t x1 = std::min<std::int64_t>(
      {std::int64_t{r.x} + r.width, std::int64_t{clip.x} + clip.width, std::int64_t{width}});
  const std::int64_t y1 = std::min<std::int64_t>(
      {std::int64_t{r.y} + r.height, std::int64_t{clip.y} + clip.height, std::int64_t{height}});
  // No overlap gives an empty rectangle, which the caller skips.
  if (x1 <= x0 || y1 <= y0) return {};
  return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
          static_cast<std::int32_t>(y1 - y0)};
}

}  // namespace

HRESULT ComposeOutputPage(const OutputPageLayout& layout, std::uint32_t view, std::uint32_t viewCount,
                          OutputViewSource* source, std::uint8_t* page, std::size_t pageBytes) {
  if (!source || !page || layout.width == 0 || layout.height == 0 || layout.pictureCount == 0 ||
      layout.pictureCount > 2)
    return E_INVALIDARG;
  const std::size_t pitch = std::size_t{layout.width} * 3;
  // Comparing by division avoids overflowing width x 3 x height. The pitch is not 0, because a
  // width of 0 was refused above.
  if (pageBytes / pitch < layout.height) return E_INVALIDARG;
  // 0xRRGGBB split into bytes: for example 0xFFFFFF gives 255, 255, 255, and 0 gives black.
  const std::uint8_t background[3] = {static_cast<std::uint8_t>(layout.background >> 16),
                                      static_cast<std::uint8_t>(layout.background >> 8),
                                      static_cast<std::uint8_t>(layout.background)};
  for (std::size_t i = 0; i < std::size_t{layout.width} * layout.height; ++i) std::memcpy(page + 3 * i, background, 3);

  // One scratch buffer serves both pictures. assign resizes it and zeroes it again for each
  // picture.
  std::vector<std::uint8_t> picture;
  for (std::uint32_t k = 0; k < layout.pictureCount; ++k) {
    const OutputRect& r = layout.picture[k];
    const OutputRect visible = Intersect(r, layout.clip[k], layout.width, layout.height);
    // A picture with nothing visible is skipped without asking the source to draw it.
    if (visible.width <= 0 || r.width <= 0 || r.height <= 0) continue;
    const std::size_t picturePitch = std::size_t(r.width) * 3;
    try {
      // The whole rectangle is drawn even when only part of it shows, so a clipped card picture
      // keeps the scale of its full size and shows just part of the photo.
      picture.assign(picturePitch * std::size_t(r.height), 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const bool eyes = layout.pictureCount == 2;
    // With two pictures, `view` and `viewCount` are ignored and the eye is drawn as view 0 or 1 of
    // 2.
    if (HRESULT hr = source->RenderView(eyes ? layout.eyeOf[k] : view, eyes ? 2 : viewCount,
                                        static_cast<std::uint32_t>(r.width), static_cast<std::uint32_t>(r.height),
                                        picture.data(), picturePitch);
        FAILED(hr))
      return hr;
    for (std::int32_t y = visible.y; y < visible.y + visible.height; ++y) {
      // Picture coordinates are page coordinates less the picture's origin. A card picture at x
      // -10 that is visible from 0 is copied from its column 10 onward.
      const std::uint8_t* from = picture.data() + std::size_t(y - r.y) * picturePitch + std::size_t(visible.x - r.x) * 3;
      std::memcpy(page + std::size_t(y) * pitch + std::size_t(visible.x) * 3, from, std::size_t(visible.width) * 3);
    }
  }
  return S_OK;
}

HRESULT WriteWiggleGif(const OutputPageLayout& layout, std::uint32_t viewCount, OutputViewSource* source,
                       const char* path, ResultStaging* staging, void (*progress)(void*, float),
                       void* progressContext) {
  WiggleGifWriter writer(path, layout.width, layout.height, kWiggleFrameDelay, staging);
  // For N 4 the views are 0, 1, 2, 3, 2, 1: six frames but only four compositions.
  const std::vector<std::uint32_t> views = GetWiggleViews(viewCount);
  std::vector<std::uint8_t> page;
  try {
    page.resize(std::size_t{layout.width} * layout.height * 3);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The way back shows the same pictures as the way out: each view is
  // drawn once.
  std::vector<std::vector<std::uint8_t>> drawn(viewCount < 2 ? 1 : viewCount);
  for (std::size_t f = 0; f < views.size(); ++f) {
    // An empty slot means the view is not drawn yet. The copy frees `page` for the next
    // composition, at the cost of keeping one full page per view. An empty layout makes the first
    // composition fail with E_INVALIDARG.
    std::vector<std::uint8_t>& frame = drawn[views[f]];
    if (frame.empty()) {
      if (HRESULT hr = ComposeOutputPage(layout, views[f], viewCount, source, page.data(), page.size()); FAILED(hr))
        return hr;
      frame = page;
    }
    if (HRESULT hr = writer.AddFrame(frame.data(), std::size_t{layout.width} * 3); FAILED(hr)) return hr;
    // The fraction after frame f is (f + 1) / frames: 1/6 up to 6/6 for N 4.
    if (progress) progress(progressContext, static_cast<float>(f + 1) / static_cast<float>(views.size()));
  }
  return writer.Finish();
}
