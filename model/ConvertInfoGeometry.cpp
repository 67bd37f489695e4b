// Geometry helpers of the work area and the engine: the bounds of layers
// and selections, rotated extents, fitting a layer to the photo, placing a
// surface and restoring an image's aspect ratio.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>

#include "framework/VlxMatrix.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoHost.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// An angle folded into 0..pi/2 for the extents of a rectangle rotated by it.
float FoldAngle(float angle) {
  // Folding the absolute angle against pi makes a turn and its supplement give the same extents;
  // for example, 3pi/4 folds to pi/4.
  float r = std::fabs(angle);
  if (r > kPi - r) r = kPi - r;
  return r;
}

}  // namespace

// Returns the part of the layer, in fractions of the first surface's image, that every surface
// covers. The bounds start at an inverted infinite box and each surface narrows it. A layer with
// no surfaces or no first image gives centre (0, 0) and an infinite size.
void ConvertInfo::GetLayerBounds(const Layer* layer, VlxVector3* centre, VlxVector3* size) const {
  float left = -FLT_MAX;
  float top = -FLT_MAX;
  float right = FLT_MAX;
  float bottom = FLT_MAX;
  const Surface* first = layer->Surfaces->Next;
  if (first && first->Image) {
    // Every surface is measured with the first one's image size.
    const float imageWidth = static_cast<float>(first->Image->Width);
    const float imageHeight = static_cast<float>(first->Image->Height);
    for (const Surface* surface = first; surface; surface = surface->Next) {
      const float w = imageWidth * surface->Scale.x;
      const float h = imageHeight * surface->Scale.y;
      const float r = FoldAngle(surface->Rotation);
      // The largest rectangle of the surface's aspect, axis-aligned in the
      // layer, inside the rotated surface.
      float ew;
      float eh;
      // The two branches differ only in which side is the long one, so that phi stays at most
      // pi/4.
      if (w > h) {
        const float phi = std::atan(h / w);
        // This is half the inner rectangle's diagonal, (short side / 2) / sin(r + phi). Unturned
        // it is d / 2, so ew = w and eh = h. For a 200 x 100 surface turned a quarter, it gives ew
        // = 100 and eh = 50.
        const float k = (h * 0.5f) / std::cos(kPi / 2.0f - (r + phi));
        ew = 2.0f * k * std::cos(phi);
        eh = 2.0f * k * std::sin(phi);
      } else {
        const float phi = std::atan(w / h);
        const float k = (w * 0.5f) / std::cos(kPi / 2.0f - (r + phi));
        ew = 2.0f * k * std::sin(phi);
        eh = 2.0f * k * std::cos(phi);
      }
      // The result is in fractions of the first image's size, so that it is comparable with
      // Position.
      ew /= imageWidth;
      eh /= imageHeight;
      // Taking the maximum of the left edges and the minimum of the right edges keeps only the
      // area every surface shares.
      left = std::max(left, surface->Position.x - ew / 2.0f);
      right = std::min(right, surface->Position.x + ew / 2.0f);
      top = std::max(top, surface->Position.y - eh / 2.0f);
      bottom = std::min(bottom, surface->Position.y + eh / 2.0f);
    }
  }
  *centre = VlxVector3((left + right) / 2.0f, (top + bottom) / 2.0f, 0.0f);
  *size = VlxVector3(right - left, bottom - top, 0.0f);
}

// The axis-aligned box around a rectangle of the given photo fraction turned by angle, again in
// photo fractions. Each side is the larger projection of the two diagonals. A 70 x 45 mm rectangle
// turned a quarter gives 45 / 140 across and 70 / 90 down.
void ConvertInfo::GetRotatedExtent(const VlxVector3& size, float photoWidth, float photoHeight, float angle,
                                   VlxVector3* extent) {
  const float w = size.x * photoWidth;
  const float h = size.y * photoHeight;
  const float d = std::sqrt(w * w + h * h);
  // As in GetSelectionBounds: a zero size is a point, not 0 / 0.
  const float phi = std::atan2(h, w);
  extent->x = std::max(std::fabs(std::cos(phi + angle) * d), std::fabs(std::cos(angle - phi) * d)) / photoWidth;
  extent->y = std::max(std::fabs(std::sin(phi + angle) * d), std::fabs(std::sin(angle - phi) * d)) / photoHeight;
  extent->z = 0.0f;
}

float ConvertInfo::GetSelectionBounds(std::span<Layer* const> selection, VlxVector3* centre, VlxVector3* size,
                                      float* outAngle, float angle) const {
  const float photoWidth = static_cast<float>(GetPhotoWidthMm());
  const float photoHeight = static_cast<float>(GetPhotoHeightMm());
  ConvertInfoWorkPlace* workPlace = Application ? Application->GetWorkPlace() : nullptr;
  const Surface* selectedSurface = workPlace ? workPlace->GetSelectedSurface() : nullptr;

  // The frame is the given angle, except for a single layer. A lone normal layer is framed by its
  // own rotation. A lone replacing layer is framed by the edited surface's canvas rotation.
  float frameAngle = angle;
  if (selection.size() == 1) {
    const Layer* only = selection[0];
    if (only->SurfacesType != kSurfacesReplacing) {
      frameAngle = only->Rotation;
    } else if (selectedSurface) {
      frameAngle = selectedSurface->CanvasRotation;
    }
  }
  VlxMatrix frame;
  frame.RotationZ(frameAngle);
  // Centres are turned into the frame's axes with unframe, so that the box can grow there along
  // plain x and y.
  const VlxMatrix unframe = frame.Inverse();

  VlxVector3 low(FLT_MAX, FLT_MAX, 0.0f);
  VlxVector3 high(-FLT_MAX, -FLT_MAX, 0.0f);
  auto addItem = [&](const VlxVector3& itemSize, const VlxVector3& itemCentre, float rotation) {
    const float w = photoWidth * itemSize.x;
    const float h = photoHeight * itemSize.y;
    const float d = std::sqrt(w * w + h * h);
    // atan2 gives a zero-size item the angle 0 (a point) where h / w
    // would be 0 / 0; for every other size the folded halves below are
    // the same whichever quadrant the angle lies in.
    const float phi = std::atan2(h, w);
    // The item's turn relative to the frame is folded, so halfX and halfY are half its rotated
    // bounding box in frame axes. With no turn, they are w / 2 and h / 2.
    const float r = FoldAngle(rotation - frameAngle);
    const float halfX = std::fabs(std::cos(phi - r) * d) * 0.5f;
    const float halfY = std::fabs(std::sin(phi + r) * d) * 0.5f;
    const VlxVector3 c = VlxVector3(itemCentre.x * photoWidth, itemCentre.y * photoHeight, 0.0f) * unframe;
    low.x = std::min(low.x, c.x - halfX);
    low.y = std::min(low.y, c.y - halfY);
    high.x = std::max(high.x, c.x + halfX);
    high.y = std::max(high.y, c.y + halfY);
  };
  for (const Layer* layer : selection) {
    if (layer->SurfacesType != kSurfacesReplacing) {
      addItem(layer->Scale, layer->Position, layer->Rotation);
      continue;
    }
    // A replacing layer counts by its surfaces' canvases: only the surface
    // being edited when it is one of this layer's.
    bool editedHere = false;
    // This must be a full pass before the next loop, since whether any other surface is skipped
    // depends on it.
    for (const Surface* s = layer->Surfaces->Next; s; s = s->Next) editedHere = editedHere || s == selectedSurface;
    for (const Surface* s = layer->Surfaces->Next; s; s = s->Next) {
      if (editedHere && s != selectedSurface) continue;
      addItem(s->CanvasSize, s->CanvasPosition, s->CanvasRotation);
    }
  }
  if (outAngle) *outAngle = frameAngle;

  // The box's corners go back onto the photo to give its centre. The width and height are turned
  // back into frame axes, so size is measured along the frame and not along the photo. Two
  // unturned layers spanning 21..49 and 91..119 mm on a 140 mm photo give 98 / 140 = 0.7.
  const VlxVector3 highOnPhoto = high * frame;
  const VlxVector3 lowOnPhoto = low * frame;
  const VlxVector3 middle = (highOnPhoto + lowOnPhoto) * 0.5f;
  const VlxVector3 extent = (highOnPhoto - lowOnPhoto) * unframe;
  *centre = VlxVector3(middle.x / photoWidth, middle.y / photoHeight, 0.0f);
  *size = VlxVector3(extent.x / photoWidth, extent.y / photoHeight, 0.0f);
  return size->x;
}

// Sizes the layer so that the file covers the photo without distortion and the image sits where it
// lies in its file. The rotation is reset. Without a usable surface image, the layer's own covered
// pixels stand for the whole file, with no offset.
void ConvertInfo::FitLayerToPhoto(Layer* layer, Surface* surface) {
  float fileWidth;
  float fileHeight;
  float imageWidth;
  float imageHeight;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  if (surface && surface->Image && surface->Image->Owner) {
    const Sublayer* image = surface->Image;
    fileWidth = static_cast<float>(image->Owner->Width);
    fileHeight = static_cast<float>(image->Owner->Height);
    imageWidth = static_cast<float>(image->Width);
    imageHeight = static_cast<float>(image->Height);
    offsetX = static_cast<float>(image->OffsetX);
    offsetY = static_cast<float>(image->OffsetY);
  } else {
    VlxVector3 centre;
    VlxVector3 size;
    GetLayerBounds(layer, &centre, &size);
    fileWidth = static_cast<float>(layer->PixelWidth) * size.x;
    fileHeight = static_cast<float>(layer->PixelHeight) * size.y;
    imageWidth = fileWidth;
    imageHeight = fileHeight;
  }
  const float a = fileWidth / static_cast<float>(GetPhotoWidthMm());
  const float b = fileHeight / static_cast<float>(GetPhotoHeightMm());
  // a and b are the file's pixels per millimetre across and down. The axis with more of them
  // overhangs. For 400 x 200 pixels on 140 x 90 mm, kx = 9 / 7 and ky = 1.
  const float kx = a > b ? a / b : 1.0f;
  const float ky = a > b ? 1.0f : b / a;
  // For a 100 x 50 image at offset (200, 100) in that file, the centre is at 0.625 of the file
  // each way. That gives x = 0.125 * 9 / 7 + 0.5 and y = 0.625.
  const VlxVector3 position(((imageWidth * 0.5f + offsetX) / fileWidth - 0.5f) * kx + 0.5f,
                            ((imageHeight * 0.5f + offsetY) / fileHeight - 0.5f) * ky + 0.5f, 0.0f);
  const VlxVector3 scale(imageWidth / fileWidth * kx, imageHeight / fileHeight * ky, layer->Scale.z);
  // Position and Scale are prepended to the last recorded group, so one undo also restores them.
  if (History* history = RecordingHistory()) {
    history->PrependToLastGroup(
        std::make_unique<HistoryElementNumber<VlxVector3>>(&layer->Position, layer->Position, position, nullptr, 0));
    history->PrependToLastGroup(
        std::make_unique<HistoryElementNumber<VlxVector3>>(&layer->Scale, layer->Scale, scale, nullptr, 0));
  }
  layer->Position = position;
  layer->Scale = scale;
  layer->Rotation = 0.0f;
}

void ConvertInfo::ResetSurfacePlacement(Surface* surface, Layer* layer) {
  if (!layer) layer = FindLayerOfSurface(surface);
  if (!layer || !surface->Image) return;
  // The image size is given as a fraction of the layer's pixels, so a 50 x 40 image on a 200 x 100
  // layer gets (0.25, 0.4). The surface and its canvas are both centred.
  const VlxVector3 size(static_cast<float>(surface->Image->Width) / static_cast<float>(layer->PixelWidth),
                        static_cast<float>(surface->Image->Height) / static_cast<float>(layer->PixelHeight), 0.0f);
  surface->Position = VlxVector3(0.5f, 0.5f, 0.0f);
  surface->Scale = size;
  surface->CanvasPosition = VlxVector3(0.5f, 0.5f, 0.0f);
  surface->CanvasSize = size;
}

void ConvertInfo::RestoreAspectRatio(Layer* layer, Surface* surface) {
  if (surface && !layer) layer = FindLayerOfSurface(surface);
  if (!layer) return;
  const float photoWidth = static_cast<float>(GetPhotoWidthMm());
  const float photoHeight = static_cast<float>(GetPhotoHeightMm());
  VlxVector3* vector;
  float shown;   // aspect ratio the item is shown at
  float wanted;  // aspect ratio of its image
  // A replacing layer's surface is judged by its canvas on the photo in millimetres, and another
  // surface by its scale in layer pixels. A layer is judged by its scale on the photo, relative to
  // its covered bounds, against its pixel ratio.
  if (surface) {
    if (!surface->Image) return;
    wanted = static_cast<float>(surface->Image->Width) / static_cast<float>(surface->Image->Height);
    if (layer->SurfacesType == kSurfacesReplacing) {
      vector = &surface->CanvasSize;
      shown = (photoWidth * vector->x) / (photoHeight * vector->y);
    } else {
      vector = &surface->Scale;
      shown = (static_cast<float>(layer->PixelWidth) * vector->x) / (static_cast<float>(layer->PixelHeight) * vector->y);
    }
  } else {
    vector = &layer->Scale;
    VlxVector3 centre;
    VlxVector3 bounds;
    GetLayerBounds(layer, &centre, &bounds);
    shown = (photoWidth * vector->x / bounds.x) / (photoHeight * vector->y / bounds.y);
    wanted = static_cast<float>(layer->PixelWidth) / static_cast<float>(layer->PixelHeight);
  }
  // With q > 1 the item shows too wide and its height grows; otherwise its width grows. A layer
  // shown at 140 / 90 with a 2:1 ratio gives q = 7 / 9, so x = 0.5 becomes 9 / 14.
  const float q = shown / wanted;
  // A zero pixel size or scale leaves no aspect ratio to restore; a NaN or
  // infinite scale would make the item vanish for good.
  if (!std::isfinite(q) || q <= 0.0f) return;
  VlxVector3 restored = *vector;
  if (q > 1.0f) {
    restored.y = vector->y * q;
  } else {
    restored.x = vector->x / q;
  }
  // The change goes through one element either way. Without a history, Redo writes the restored
  // value straight into the vector.
  auto element = std::make_unique<HistoryElementNumber<VlxVector3>>(vector, *vector, restored, nullptr, 0);
  if (History* history = GetHistory()) {
    history->AddElement(std::move(element), 1);
  } else {
    element->Redo();
  }
}
