/*
 * Turns a model's picture output type into a page layout and relates a job's items to the views a
 * picture is drawn in. One set of helpers counts views: an item's own count, the job's largest
 * count, and the mapping from an output view to an item's view, with its depth shift in mm and,
 * for views items, its surface index, folded for mirrored layers. GetWiggleViews orders views back
 * and forth for a wiggle animation. GetOutputPageLayout chooses the page: one whole-page picture
 * for GIF and perspectives, two pictures side by side for the direct and cross pairs, or a
 * stereoscope card measured in mm and checked before it is laid out. The mm-to-pixel helpers all
 * use kOutputPageDpi.
 */
#include "convert/OutputLayouts.h"

#include <cmath>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoLayer.h"
#include "model/ValueRanges.h"

namespace {

// A stereoscope laid out on the largest page reads back from its project
// as it was.
static_assert(kMaxOutputPageSide * 25.4 / kOutputPageDpi <= value_ranges::kStereoscopeSide.high &&
              kMaxOutputPageSide * 25.4 / kOutputPageDpi <= value_ranges::kStereoscopeOffset.high);

// Page backgrounds as packed 24-bit RGB.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

OutputRect WholePage(std::uint32_t width, std::uint32_t height) {
  return {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// One picture that fills the whole page and is clipped to it, on white.
void LayoutSingleView(std::uint32_t width, std::uint32_t height, std::uint32_t dpi, OutputPageLayout* out) {
  *out = {};
  out->width = width;
  out->height = height;
  out->dpi = dpi;
  out->background = kWhite;
  out->pictureCount = 1;
  out->picture[0] = out->clip[0] = WholePage(width, height);
}

}  // namespace

int IsPictureOutputType(std::uint32_t type) {
  // The picture types form a contiguous range of the output enum, from kOutputGif to
  // kOutputPerspectives.
  return type >= ConvertInfo::kOutputGif && type <= ConvertInfo::kOutputPerspectives ? 1 : 0;
}

std::uint32_t GetOutputTypeDpi(std::uint32_t type) {
  // A GIF has no print resolution; other picture types use the page dpi and all other types 720.
  if (type == ConvertInfo::kOutputGif) return 0;
  // The anaglyph's 510 px are the 43 mm its panel shows: a 300 dpi picture
  // like the pairs, not a lens-print page.
  if (type == ConvertInfo::kOutputAnagliph) return kOutputPageDpi;
  return IsPictureOutputType(type) ? kOutputPageDpi : 720;
}

std::uint32_t GetItemViews(const NovarConvertJob::LayerItem& item, std::uint32_t pixelsPerLensRounded) {
  // Empty slots and items of kind None have no views; a views item has one view per surface, and
  // every other item has one per rounded pixel of a lens.
  if (!item.SurfaceCount || item.Kind == NovarConvertJob::kKindNone) return 0;
  return item.Kind == NovarConvertJob::kKindViews ? item.SurfaceCount : pixelsPerLensRounded;
}

// Returns the largest count over all kMaxItems slots, or 0 when every slot is empty.
std::uint32_t GetOutputViewCount(const NovarConvertJob::LayerItem* items, std::uint32_t pixelsPerLensRounded) {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < NovarConvertJob::kMaxItems; ++i) {
    const std::uint32_t views = GetItemViews(items[i], pixelsPerLensRounded);
    if (views > n) n = views;
  }
  return n;
}

std::uint32_t GetLayerView(std::uint32_t view, std::uint32_t viewCount, std::uint32_t layerViews) {
  // With a single output view or a single layer view, everything maps to view 0. A view past the
  // end is clamped to the last.
  if (viewCount < 2 || layerViews < 2) return 0;
  if (view >= viewCount) view = viewCount - 1;
  // Integer rounding of view (V - 1) / (N - 1), halves up.
  const std::uint64_t num = std::uint64_t{view} * (layerViews - 1);
  const std::uint64_t den = viewCount - 1;
  // Example: view 5 of 11 onto 3 layer views gives num 10 and den 10, so (20 + 10) / 20 = 1. View
  // 2 gives (8 + 10) / 20 = 0, since 0.4 rounds down. The 64-bit products cannot overflow.
  return static_cast<std::uint32_t>((2 * num + den) / (2 * den));
}

float GetLayerViewShiftMm(float depth, double lensesPerInch, std::uint32_t layerView, std::uint32_t layerViews,
                          std::int32_t lenseOrientation) {
  // No shift for a single view, for vario lenses, or for a zero, negative or NaN lens count.
  if (layerViews < 2 || lenseOrientation == ConvertInfo::kLenseVario || !(lensesPerInch > 0.0)) return 0.0f;
  // Phase runs from +0.5 at the first view to -0.5 at the last. Example: 7 lenses of depth at 70
  // lpi gives 0.5 * 7 * 25.4 / 70 = 1.27 mm for view 0, and 0 for the middle view 5 of 11.
  const float phase = 0.5f - static_cast<float>(layerView) / static_cast<float>(layerViews - 1);
  return phase * depth * 25.4f / static_cast<float>(lensesPerInch);
}

std::uint32_t GetViewSurfaceIndex(const NovarConvertJob::LayerItem& item, std::uint32_t layerView) {
  if (item.Kind != NovarConvertJob::kKindViews) return 0;
  std::uint32_t index = layerView;
  // A view past the surfaces takes the last surface.
  if (item.SurfaceCount && index >= item.SurfaceCount) index = item.SurfaceCount - 1u;
  if (item.Layer && item.Layer->Mirror && item.Layer->SurfacesType == ConvertInfo::kSurfacesNormal) {
    const std::uint32_t half = item.SurfaceCount / 2u;
    // For a mirrored layer of normal surfaces, the second half runs back through the first: with 6
    // surfaces, indices 3, 4 and 5 become 2, 1 and 0.
    if (index >= half) index = 2 * half - index - 1;
  }
  return index;
}

std::vector<std::uint32_t> GetWiggleViews(std::uint32_t viewCount) {
  std::vector<std::uint32_t> views;
  // Fewer than two views cannot wiggle, so the sequence is the single view 0.
  if (viewCount < 2) return {0};
  for (std::uint32_t i = 0; i < viewCount; ++i) views.push_back(i);
  // Runs back down without repeating either end, so 4 views give 0, 1, 2, 3, 2, 1 and 2 views give
  // 0, 1.
  for (std::uint32_t i = viewCount - 2; i >= 1; --i) views.push_back(i);
  return views;
}

std::int32_t OutputMmToPixels(float mm) {
  // Rounds to the nearest pixel, so 25.4 mm is exactly kOutputPageDpi pixels.
  return static_cast<std::int32_t>(std::lround(static_cast<double>(mm) * kOutputPageDpi / 25.4));
}

std::uint32_t OutputPageMmToPixels(std::uint32_t mm) {
  // Truncates rather than rounds; the 64-bit product keeps large sizes from overflowing.
  return static_cast<std::uint32_t>(std::uint64_t{mm} * kOutputPageDpi * 10 / 254);
}

void LayoutStereoPair(std::uint32_t pageWidth, std::uint32_t pageHeight, float photoWidth, float photoHeight,
                      int cross, OutputPageLayout* out) {
  *out = {};
  out->width = pageWidth;
  out->height = pageHeight;
  out->dpi = kOutputPageDpi;
  out->background = kWhite;
  out->pictureCount = 2;
  // For an odd page width, the left half is the narrower one.
  const std::int32_t leftHalf = static_cast<std::int32_t>(pageWidth / 2);
  const std::int32_t rightHalf = static_cast<std::int32_t>(pageWidth) - leftHalf;
  const std::int32_t height = static_cast<std::int32_t>(pageHeight);
  // Both pictures the same size: the largest of the photo's aspect that
  // fits the narrower half.
  const double aspect = static_cast<double>(photoWidth) / static_cast<double>(photoHeight);
  std::int32_t w = leftHalf;
  // Example: a 1000 x 400 page and a 3:2 photo give w = 500 and h = 333, which fits, so both
  // pictures sit at y = 33.
  std::int32_t h = static_cast<std::int32_t>(std::lround(w / aspect));
  if (h > height) {
    h = height;
    w = static_cast<std::int32_t>(std::lround(h * aspect));
    // Rounding the width back from the height can exceed the half by a pixel, so it is clamped.
    if (w > leftHalf) w = leftHalf;
  }
  const std::int32_t y = (height - h) / 2;
  out->picture[0] = {(leftHalf - w) / 2, y, w, h};
  out->picture[1] = {leftHalf + (rightHalf - w) / 2, y, w, h};
  // In the cross layout the left picture shows eye 1 and the right one eye 0.
  out->eyeOf[0] = cross ? 1 : 0;
  out->eyeOf[1] = cross ? 0 : 1;
  out->clip[0] = out->clip[1] = WholePage(pageWidth, pageHeight);
}

HRESULT GetOutputPageLayout(const ConvertInfo& model, std::uint32_t type, OutputPageLayout* out,
                            const char** messageId) {
  *messageId = nullptr;
  const float photoWidth = static_cast<float>(model.GetPhotoWidthMm());
  const float photoHeight = static_cast<float>(model.GetPhotoHeightMm());
  // A type outside the picture range, or a photo without a size, cannot be laid out.
  if (!IsPictureOutputType(type) || photoWidth <= 0.0f || photoHeight <= 0.0f) {
    *messageId = "message_error_output_type_not_supported";
    return E_INVALIDARG;
  }
  switch (type) {
    case ConvertInfo::kOutputGif:
      LayoutSingleView(model.GetOutputWidth(type, 1), model.GetOutputHeight(type, 1), 0, out);
      return S_OK;
    case ConvertInfo::kOutputPerspectives:
      LayoutSingleView(model.GetOutputWidth(type, 1), model.GetOutputHeight(type, 1), kOutputPageDpi, out);
      return S_OK;
    case ConvertInfo::kOutputViewDirect:
    case ConvertInfo::kOutputViewCross:
      LayoutStereoPair(model.GetOutputWidth(type, 1), model.GetOutputHeight(type, 1), photoWidth, photoHeight,
                       type == ConvertInfo::kOutputViewCross, out);
      return S_OK;
    default:
      break;
  }

  // The stereoscope card; its page is held in mm.
  const std::uint32_t pageMmWidth = model.GetOutputWidth(type, 0);
  const std::uint32_t pageMmHeight = model.GetOutputHeight(type, 0);
  const double maxMm = kMaxOutputPageSide * 25.4 / kOutputPageDpi;
  // The page must have a size and neither side may exceed the largest page in mm.
  if (pageMmWidth == 0 || pageMmHeight == 0 || pageMmWidth > maxMm || pageMmHeight > maxMm) {
    *messageId = "message_error_stereoscope_page_size";
    return E_INVALIDARG;
  }
  const float pageW = static_cast<float>(pageMmWidth);
  const float centres = static_cast<float>(model.GetStereoscopeCentersDistance());
  const float imageW = model.GetStereoscopeImageWidth();
  const float imageH = model.GetStereoscopeImageHeight();
  const float top = model.GetStereoscopeOffsetTop();
  // The centres must stay 3 mm from the left edge and more than 3 mm from the right edge; image
  // sizes and the top offset must be positive or finite numbers.
  if (centres < 3.0f || centres >= pageW - 3.0f || !(imageW > 0.0f) || !(imageH > 0.0f) || !std::isfinite(imageW) ||
      !std::isfinite(imageH) || !std::isfinite(top)) {
    *messageId = "message_error_stereoscope_layout";
    return E_INVALIDARG;
  }
  // Pictures wider than the distance between their centres would overlap.
  if (imageW > centres) {
    *messageId = "message_error_stereoscope_overlap";
    return E_INVALIDARG;
  }

  *out = {};
  out->width = OutputPageMmToPixels(pageMmWidth);
  out->height = OutputPageMmToPixels(pageMmHeight);
  out->dpi = kOutputPageDpi;
  out->background = kBlack;
  out->pictureCount = 2;
  const std::int32_t halfWidth = static_cast<std::int32_t>(out->width / 2);
  // Top and bottom are each rounded from mm, so the height is y1 - y0 and adjoining edges are not
  // rounded twice.
  const std::int32_t y0 = OutputMmToPixels(top);
  const std::int32_t y1 = OutputMmToPixels(top + imageH);
  // Both pictures of one size, so that one rendering of the eyes serves
  // both.
  const std::int32_t width = OutputMmToPixels(imageW);
  for (int eye = 0; eye < 2; ++eye) {
    // Each picture is centred half the centre distance left or right of the page's middle.
    const float centre = pageW * 0.5f + (eye == 0 ? -0.5f : 0.5f) * centres;
    const std::int32_t x0 = OutputMmToPixels(centre - imageW * 0.5f);
    out->picture[eye] = {x0, y0, width, y1 - y0};
    out->eyeOf[eye] = static_cast<std::uint32_t>(eye);
    // Each eye is clipped to its own half of the page.
    out->clip[eye] = eye == 0 ? OutputRect{0, 0, halfWidth, static_cast<std::int32_t>(out->height)}
                              : OutputRect{halfWidth, 0, static_cast<std::int32_t>(out->width) - halfWidth,
                                           static_cast<std::int32_t>(out->height)};
  }
  // Rounding can still give an empty picture; the layout is then cleared and refused.
  if (out->picture[0].width <= 0 || out->picture[0].height <= 0) {
    *messageId = "message_error_stereoscope_layout";
    *out = {};
    return E_INVALIDARG;
  }
  return S_OK;
}
