// The pages of the picture output types (GIF, pairs, stereoscope card,
// perspectives) put together from whole view pictures, and the wiggle GIF
// written from them. Where the pictures come from is the caller's: the
// engine draws them on the device, tests draw them in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/OutputLayouts.h"
#include "platform/win32/ResultCodes.h"

class ResultStaging;

// Draws one view of the project over a whole picture.
class OutputViewSource {
 public:
  virtual ~OutputViewSource() = default;
  // Draws project view `view` of `viewCount` (the left and right eyes are
  // views 0 and 1 of 2) as the whole photo over width x height pixels:
  // rows of 3 bytes (R, G, B), `pitch` bytes apart, top row first. 0, or a
  // failure code that ends the output.
  virtual HRESULT RenderView(std::uint32_t view, std::uint32_t viewCount, std::uint32_t width, std::uint32_t height,
                             std::uint8_t* rgb, std::size_t pitch) = 0;
};

// Fills `page` (rows of layout.width x 3 bytes, at least layout.height
// rows) with the layout's background, then draws each picture: with two
// pictures picture k shows eye layout.eyeOf[k] (view eyeOf[k] of 2), with
// one it shows view `view` of `viewCount`; each is cut to its clip
// rectangle and the page. Returns 0, E_INVALIDARG for an empty layout or
// too small a buffer, E_OUTOFMEMORY, or the source's failure.
HRESULT ComposeOutputPage(const OutputPageLayout& layout, std::uint32_t view, std::uint32_t viewCount,
                          OutputViewSource* source, std::uint8_t* page, std::size_t pageBytes);

// Writes the wiggle of `viewCount` views (GetWiggleViews) as an animated
// GIF of the layout's page to `path`, each frame kWiggleFrameDelay
// hundredths of a second, looping for ever; under a staging name when
// `staging` is given. `progress` (may be null) is told the fraction done
// after each frame. Returns 0 or the first failure (the source's, the
// writer's); a failure leaves no file.
HRESULT WriteWiggleGif(const OutputPageLayout& layout, std::uint32_t viewCount, OutputViewSource* source,
                       const char* path, ResultStaging* staging, void (*progress)(void*, float) = nullptr,
                       void* progressContext = nullptr);
