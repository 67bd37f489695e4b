// A surface: one placed image inside a layer. Position and scale are
// fractions of the layer's pixel size; the canvas values (replacing layers
// only) are fractions of the photo.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/VlxBaseObject.h"
#include "framework/VlxVector3.h"
#include "model/ConvertInfo.h"

class TextureCache;

class ConvertInfo::Surface : public VlxBaseObject {
 public:
  // No image, all vectors zero, no rotation, no cache.
  Surface();
  ~Surface() override;

  VlxVector3 GetPosition() const { return Position; }
  VlxVector3 GetScale() const { return Scale; }

  Sublayer* Image = nullptr;  // the sub-layer shown; not owned
  VlxVector3 CanvasPosition{0.0f, 0.0f, 0.0f};
  VlxVector3 CanvasSize{0.0f, 0.0f, 0.0f};
  float CanvasRotation = 0.0f;
  VlxVector3 Position{0.0f, 0.0f, 0.0f};
  VlxVector3 Scale{0.0f, 0.0f, 0.0f};
  float WorkCanvas[6] = {};  // the engine's, during a run
  VlxVector3 WorkPosition{0.0f, 0.0f, 0.0f};
  VlxVector3 WorkScale{0.0f, 0.0f, 0.0f};
  float Rotation = 0.0f;
  // Scaled image the engine prepares for the surface during a run: the
  // part of the scaled picture that the run's tiles show, whose first
  // pixel is pixel (ScaledCacheLeft, ScaledCacheTop) of the scaled picture.
  std::unique_ptr<TextureCache> ScaledCache;
  std::int32_t ScaledCacheLeft = 0;
  std::int32_t ScaledCacheTop = 0;
  Surface* Next = nullptr;
  VlxVector3 WorkBoundsCentre{0.0f, 0.0f, 0.0f};
  VlxVector3 WorkBoundsSize{0.0f, 0.0f, 0.0f};
  // The engine's, during a run: output pixels per extent pixel, and the
  // size of the picture scaled to the output.
  float OutputScaleX = 0.0f;
  float OutputScaleY = 0.0f;
  float ScaledWidth = 0.0f;
  float ScaledHeight = 0.0f;
  std::int32_t ScaledPixelWidth = 0;
  std::int32_t ScaledPixelHeight = 0;
};
