// Output parameters: photo and page sizes, the stereoscope layout, the
// photo orientation and how the layers follow it, lens values, save flags.
//
// Output types index the per-target lists as follows:
//   type  output             save flag  file-name slot  page offset / results
//   0     lens print         1          1               0
//   1     anaglyph           2          2               1
//   2     GIF                -          3               2
//   3     direct-view pair   3          5               3
//   4     cross-view pair    4          6               4
//   5     stereoscope        5          7               5
//   6     perspectives       -          4               6
//   7     pitch-test sheet   0          0               7
#include <cmath>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "platform/win32/ResultCodes.h"

namespace {

// Width and height of a page, in pixels or in millimetres depending on what the caller asked
// FixedPage for.
struct PageSize {
  std::uint32_t width;
  std::uint32_t height;
};

// Landscape page of the fixed-size types; portrait swaps the sides.
PageSize FixedPage(std::uint32_t type, bool inPixels) {
  // Anaglyph is 510 x 340 px or 43 x 28 mm. GIF is 150 x 100 in either unit. Direct-view,
  // cross-view and perspectives are 1771 x 1181 px, which is 150 x 100 mm at 300 dpi (150 / 25.4 *
  // 300 = 1771.6, truncated). Lens print, stereoscope and pitch-test sheet fall to 0 x 0.
  switch (type) {
    case ConvertInfo::kOutputAnagliph:
      return inPixels ? PageSize{510, 340} : PageSize{43, 28};
    case ConvertInfo::kOutputGif:
      return {150, 100};
    case ConvertInfo::kOutputViewDirect:
    case ConvertInfo::kOutputViewCross:
    case ConvertInfo::kOutputPerspectives:
      return inPixels ? PageSize{1771, 1181} : PageSize{150, 100};
    default:
      return {0, 0};
  }
}

// Millimetres of a value given in pixels at 300 dpi, truncated.
std::int32_t CustomSizeMm(std::uint32_t value, int inPixels) {
  // With inPixels zero the value is already in millimetres. Otherwise, for example, 1772 px / 300
  // * 25.4 = 150.03, which gives 150 mm.
  if (inPixels == 0) return static_cast<std::int32_t>(value);
  return static_cast<std::int32_t>(static_cast<float>(value) / 300.0f * 25.4f);
}

// Scales a centre and a size about the middle of the photo.
void RescaleAboutMiddle(VlxVector3* position, VlxVector3* size, float sx, float sy) {
  // Positions are fractions of the photo, so 0.5 is its middle. For example, x = 0.8 with sx = 0.5
  // becomes (0.3 * 0.5) + 0.5 = 0.65.
  size->x *= sx;
  size->y *= sy;
  position->x = (position->x - 0.5f) * sx + 0.5f;
  position->y = (position->y - 0.5f) * sy + 0.5f;
}

}  // namespace

std::uint32_t ConvertInfo::GetPhotoWidthMm() const {
  // 1 is landscape (140 x 90 mm) and 0 is portrait (90 x 140 mm). Any other value gives 0 for both
  // sides.
  if (HorizontalPhoto == 1) return 140;
  if (HorizontalPhoto == 0) return 90;
  return 0;
}

std::uint32_t ConvertInfo::GetPhotoHeightMm() const {
  if (HorizontalPhoto == 1) return 90;
  if (HorizontalPhoto == 0) return 140;
  return 0;
}

// GIF, perspectives and the pitch-test sheet are not printable.
int ConvertInfo::IsPrintableOutputType(std::uint32_t type) {
  switch (type) {
    case kOutputLensPrint:
    case kOutputAnagliph:
    case kOutputViewDirect:
    case kOutputViewCross:
    case kOutputStereoscope:
      return 1;
    default:
      return 0;
  }
}

namespace {
struct OutputTarget {
  std::uint32_t nameSlot;
  std::int32_t saveFlag;
};
// Indexed by output type, giving the file-name slot and the save flag. A save flag of -1 means the
// type has no flag, so its name is never switched off.
constexpr OutputTarget kOutputTargets[ConvertInfo::kTargetCount] = {{1, 1}, {2, 2}, {3, -1}, {5, 3},
                                                                    {6, 4}, {7, 5}, {4, -1}, {0, 0}};
}  // namespace

std::uint32_t ConvertInfo::GetOutputFileNameSlot(std::uint32_t type) {
  // An out-of-range type gives slot 0.
  return type < kTargetCount ? kOutputTargets[type].nameSlot : 0;
}

std::int32_t ConvertInfo::GetOutputSaveFlag(std::uint32_t type) {
  return type < kTargetCount ? kOutputTargets[type].saveFlag : -1;
}

const char* ConvertInfo::GetOutputTargetName(std::uint32_t type) const {
  if (type >= kTargetCount) return "";
  const OutputTarget& target = kOutputTargets[type];
  // A target whose save flag is off has no name. For example, type 3 (direct-view) reads
  // SaveFlags[3] and then name slot 5.
  if (target.saveFlag >= 0 && SaveFlags[target.saveFlag] == 0) return "";
  return OutputFileNames[target.nameSlot];
}

std::uint32_t ConvertInfo::GetOutputWidth(std::uint32_t type, int inPixels) const {
  // The stereoscope uses its stored custom size in millimetres, whatever inPixels or the
  // orientation is. Other types take FixedPage with its sides swapped when portrait, so a portrait
  // anaglyph in pixels is 340 wide.
  if (type == kOutputStereoscope) return CustomOutputWidth;
  const PageSize page = FixedPage(type, inPixels != 0);
  return HorizontalPhoto == 0 ? page.height : page.width;
}

std::uint32_t ConvertInfo::GetOutputHeight(std::uint32_t type, int inPixels) const {
  if (type == kOutputStereoscope) return CustomOutputHeight;
  const PageSize page = FixedPage(type, inPixels != 0);
  return HorizontalPhoto == 0 ? page.width : page.height;
}

std::int32_t ConvertInfo::SetCustomOutputWidth(std::uint32_t type, std::uint32_t value, int inPixels) {
  // The converted millimetres are returned for every type, but only the stereoscope stores them.
  const std::int32_t mm = CustomSizeMm(value, inPixels);
  if (type == kOutputStereoscope) CustomOutputWidth = static_cast<std::uint32_t>(mm);
  return mm;
}

std::int32_t ConvertInfo::SetCustomOutputHeight(std::uint32_t type, std::uint32_t value, int inPixels) {
  const std::int32_t mm = CustomSizeMm(value, inPixels);
  if (type == kOutputStereoscope) CustomOutputHeight = static_cast<std::uint32_t>(mm);
  return mm;
}

void ConvertInfo::SetStereoscopeImageWidth(float mm, int keepAspect) {
  StereoscopeImageWidth = mm;
  // Keeping the aspect divides by the photo's width-to-height ratio. For example, 70 mm wide on a
  // landscape photo (140 / 90) gives 45 mm high.
  if (mm > 0.0f && keepAspect != 0) {
    const float aspect = static_cast<float>(GetPhotoWidthMm()) / static_cast<float>(GetPhotoHeightMm());
    StereoscopeImageHeight = mm / aspect;
  }
}

void ConvertInfo::SetStereoscopeImageHeight(float mm, int keepAspect) {
  StereoscopeImageHeight = mm;
  if (mm > 0.0f && keepAspect != 0) {
    const float aspect = static_cast<float>(GetPhotoWidthMm()) / static_cast<float>(GetPhotoHeightMm());
    StereoscopeImageWidth = aspect * mm;
  }
}

// A changed value of 0 or 1 refits the image size and then recentres it. A value of 2 only
// recentres it vertically. Any other value changes nothing.
void ConvertInfo::UpdateStereoscopeLayout(int changed) {
  const float pageWidth = static_cast<float>(CustomOutputWidth);
  const float pageHeight = static_cast<float>(CustomOutputHeight);
  if (changed == 0 || changed == 1) {
    const float centres = static_cast<float>(StereoscopeCentersDistance);
    const float photoWidth = static_cast<float>(GetPhotoWidthMm());
    const float photoHeight = static_cast<float>(GetPhotoHeightMm());
    // Room from the middle of the page to an image centre, and from an
    // image centre to the page edge, each less the 1.5 mm margin.
    const float inner = centres * 0.5f - 1.5f;
    // For example, a 180 x 100 mm page with 70 mm between centres gives inner 33.5 and outer 53.5.
    // The width is then 67 and the height 97. A landscape photo (ratio 1.56 > 67 / 97) gets 67 x
    // 43.07 mm and a top offset of 28.46.
    const float outer = pageWidth * 0.5f - centres * 0.5f - 1.5f;
    const float width = 2.0f * (outer > inner ? inner : outer);
    const float height = pageHeight - 3.0f;
    if (photoWidth / photoHeight > width / height) {
      StereoscopeImageWidth = width;
      StereoscopeImageHeight = width / photoWidth * photoHeight;
    } else {
      StereoscopeImageHeight = height;
      StereoscopeImageWidth = height / photoHeight * photoWidth;
    }
  } else if (changed != 2) {
    return;
  }
  StereoscopeOffsetTop = (pageHeight - StereoscopeImageHeight) * 0.5f;
}

HRESULT ConvertInfo::SetHorizontalPhoto(std::int32_t orientation) {
  if (orientation != 0 && orientation != 1) return E_INVALIDARG;
  // The old sides come from LayoutOrientation, the orientation the layers were last fitted to, so
  // a repeated call rescales by 1. Values other than 0 and 1 are refused before anything changes.
  const float oldWidth = LayoutOrientation != 0 ? 140.0f : 90.0f;
  const float oldHeight = LayoutOrientation != 0 ? 90.0f : 140.0f;
  HorizontalPhoto = orientation;
  RescaleToPhoto(oldWidth, oldHeight);
  return S_OK;
}

int ConvertInfo::RescaleToPhoto(float oldWidth, float oldHeight) {
  const float newWidth = static_cast<float>(GetPhotoWidthMm());
  const float newHeight = static_cast<float>(GetPhotoHeightMm());
  float sx = 1.0f;
  float sy = 1.0f;
  // Width locked: sx stays 1 and sy keeps the aspect, e.g. 90 x 140 to 140 x 90 gives sy = 140/90
  // * 140/90 = 2.42. Both unlocked: sizes keep their millimetres, with sx = 90/140 = 0.64 and sy =
  // 1.56. Both locked: nothing moves.
  if (LockWidth != 0 && LockHeight == 0) {
    sy = newWidth / oldWidth * oldHeight / newHeight;
  } else if (LockWidth == 0 && LockHeight != 0) {
    sx = newHeight / oldHeight * oldWidth / newWidth;
  } else if (LockWidth == 0 && LockHeight == 0) {
    sx = oldWidth / newWidth;
    sy = oldHeight / newHeight;
  }
  for (Layer* layer : GetAllLayers()) {
    RescaleAboutMiddle(&layer->Position, &layer->Scale, sx, sy);
    // Only surfaces of replacing layers have their own canvas placement to rescale.
    if (layer->SurfacesType != kSurfacesReplacing) continue;
    for (Surface* surface = layer->Surfaces->Next; surface; surface = surface->Next) {
      RescaleAboutMiddle(&surface->CanvasPosition, &surface->CanvasSize, sx, sy);
    }
  }
  // Records the new orientation so that the next change rescales from it.
  LayoutOrientation = static_cast<std::uint32_t>(HorizontalPhoto);
  return 1;
}

float ConvertInfo::GetPixelsPerLense() const {
  // Whole pixels under one lens, truncated. For example, 720 / 62 = 11.6 gives 11.
  return static_cast<float>(static_cast<int>(static_cast<float>(Resolution) / static_cast<float>(LenseSize)));
}

HRESULT ConvertInfo::SetLenseSize(double lensesPerInch) {
  // NaN, infinite and out-of-range values are refused, and LenseSize keeps its old value.
  if (!std::isfinite(lensesPerInch) || lensesPerInch < kMinLenseSize || lensesPerInch > kMaxLenseSize) {
    return E_INVALIDARG;
  }
  LenseSize = lensesPerInch;
  return S_OK;
}

void ConvertInfo::UpgradeSaveFlags(std::uint32_t version) {
  // Versions after 11 keep their stored flags. For older ones each flag 1 to 5 is on exactly when
  // its target has a file name, and flag 0 is cleared.
  if (version > 11) return;
  // Save flags 1 to 5 and the file-name slots of their targets.
  static constexpr std::uint32_t kNameSlotOfFlag[kSaveFlagCount] = {0, 1, 2, 5, 6, 7};
  SaveFlags[0] = 0;
  for (std::uint32_t flag = 1; flag < kSaveFlagCount; ++flag) {
    SaveFlags[flag] = OutputFileNames[kNameSlotOfFlag[flag]][0] != '\0' ? 1 : 0;
  }
}
