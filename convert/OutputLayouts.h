// Page geometry of the output types made from whole view pictures rather
// than interlaced tiles: the wiggle GIF (2), the direct-view (3) and
// cross-view (4) pairs, the stereoscope card (5) and the perspectives (6).
//
// Views. A project has N views, N being the largest Views of the job's
// items (a views layer: its surface count; any other kind: the lens
// print's pixels per lens, rounded up). View 0 is the leftmost eye
// position and view N - 1 the rightmost; view i shows a layer of V views at
// its own view round(i (V - 1) / (N - 1)), moved sideways by its depth as
// the lens print moves that view. The left and right eye pictures of the
// pairs and the card are views 0 and N - 1 of a two-view project: the
// anaglyph's eyes.
//
// Pages. Types 3 to 6 are laid out, written and listed at 300 dpi; the GIF
// is a screen image. Every picture shows the whole photo over its
// rectangle, as the anaglyph shows it over its page.
//  - Pairs: page 1771 x 1181 (portrait 1181 x 1771) on white, the two eye
//    pictures side by side, each the largest of the photo's aspect that
//    fits its half, centred in it; the direct pair has the left eye on the
//    left, the cross pair on the right.
//  - Stereoscope card: the custom page (mm at 300 dpi) on black, the two
//    pictures (of one size in pixels) of the model's stereoscope size with
//    their centres the centres distance apart about the page's middle,
//    their top edge the stored offset from the top, each clipped to its
//    half of the page.
//  - GIF and perspectives: one view over the whole page (150 x 100 and
//    1771 x 1181, portrait swapped).
#pragma once

#include <cstdint>
#include <vector>

#include "convert/NovarConvertJob.h"
#include "platform/win32/ResultCodes.h"

class ConvertInfo;

// The resolution types 3 to 6 are written and listed with.
constexpr std::uint32_t kOutputPageDpi = 300;
// Display time of a wiggle frame, hundredths of a second.
constexpr std::uint32_t kWiggleFrameDelay = 10;
// The resolution a result of output type `type` is written and listed
// with: kOutputPageDpi for the anaglyph and types 3 to 6, 720 for the lens
// print (and any other value), 0 for the GIF (a screen image).
std::uint32_t GetOutputTypeDpi(std::uint32_t type);
// The largest page side, in pixels, a custom page may have.
constexpr std::uint32_t kMaxOutputPageSide = 32767;

// A rectangle in page pixels; x and y may be negative (a card picture that
// reaches past the page).
struct OutputRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The layout of one output page.
struct OutputPageLayout {
  std::uint32_t width = 0;  // page, pixels
  std::uint32_t height = 0;
  std::uint32_t dpi = 0;  // kOutputPageDpi, or 0 for the GIF's screen image
  std::uint32_t background = 0;  // 0xRRGGBB
  // Pictures on the page: 1 (a view over the whole page) or 2 (eyes).
  std::uint32_t pictureCount = 0;
  // picture[k] shows eye eyeOf[k] (0 left, 1 right) for a pair or card;
  // for one picture, eyeOf[0] is 0 and the picture is a view.
  OutputRect picture[2];
  std::uint32_t eyeOf[2] = {0, 0};
  // The part of each picture that may be drawn (the whole page, or the
  // picture's half for the card).
  OutputRect clip[2];
};

// 1 for the output types this file lays out (2 to 6).
int IsPictureOutputType(std::uint32_t type);

// N: the largest Views of the job's nine item slots, Views counting as the
// surface count for a views item (kind 1), as pixelsPerLensRounded for the
// other kinds, and 0 for an item without a kind or an empty slot.
std::uint32_t GetOutputViewCount(const NovarConvertJob::LayerItem* items, std::uint32_t pixelsPerLensRounded);

// The Views of one item under the rule above.
std::uint32_t GetItemViews(const NovarConvertJob::LayerItem& item, std::uint32_t pixelsPerLensRounded);

// The layer's own view for project view `view` of `viewCount`:
// round(view (layerViews - 1) / (viewCount - 1)); 0 when either count is
// below 2.
std::uint32_t GetLayerView(std::uint32_t view, std::uint32_t viewCount, std::uint32_t layerViews);

// How far a layer of depth `depth` (in lens widths, as the lens print
// takes it) is moved to the right on the photo in its view `layerView` of
// `layerViews`, in millimetres: (0.5 - layerView / (layerViews - 1)) x
// depth x 25.4 / lensesPerInch. 0 with fewer than 2 views, with the vario
// lens orientation (1), or for a pitch that is not positive.
float GetLayerViewShiftMm(float depth, double lensesPerInch, std::uint32_t layerView, std::uint32_t layerViews,
                          std::int32_t lenseOrientation);

// The surface index a views item (kind 1) shows in its view `layerView`:
// the view itself, a mirrored layer's second half running back
// (2 (SurfaceCount / 2) - index - 1). Other kinds: 0.
std::uint32_t GetViewSurfaceIndex(const NovarConvertJob::LayerItem& item, std::uint32_t layerView);

// The views of the wiggle's frames: 0, 1, ..., N - 1, N - 2, ..., 1 (2N - 2
// frames); a single frame of view 0 when N is below 2.
std::vector<std::uint32_t> GetWiggleViews(std::uint32_t viewCount);

// Pixels of a length in millimetres at kOutputPageDpi, rounded (places on
// a page).
std::int32_t OutputMmToPixels(float mm);
// Pixels of a page side in millimetres at kOutputPageDpi, cut as the
// model's fixed pages are (150 mm: 1771 px).
std::uint32_t OutputPageMmToPixels(std::uint32_t mm);

// The two eye pictures of a pair on a page of pageWidth x pageHeight for a
// photo of photoWidth x photoHeight (any unit): each the largest of the
// photo's aspect that fits its half, centred in it. `cross` puts the left
// eye into the right half. The halves are floor(W / 2) and the rest.
void LayoutStereoPair(std::uint32_t pageWidth, std::uint32_t pageHeight, float photoWidth, float photoHeight,
                      int cross, OutputPageLayout* out);

// The layout of output type `type` (2 to 6) for the model. S_OK; or
// E_INVALIDARG with *messageId set to the text that explains the refusal
// (nothing is laid out):
//  - "message_error_stereoscope_page_size": a custom page side of 0 mm or
//    one over kMaxOutputPageSide pixels;
//  - "message_error_stereoscope_layout": a centres distance below 3 mm or
//    not below the page width less 3 mm, or a picture width or height that
//    is not positive (or not finite);
//  - "message_error_stereoscope_overlap": a picture wider than the centres
//    distance, which would reach into the other eye's half;
//  - "message_error_output_type_not_supported": any other type, or a photo
//    orientation the model does not know.
HRESULT GetOutputPageLayout(const ConvertInfo& model, std::uint32_t type, OutputPageLayout* out,
                            const char** messageId);
