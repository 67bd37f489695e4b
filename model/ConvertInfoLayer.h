// A layer of the project: a list of surfaces behind a sentinel, placed on
// the photo at a depth. Position and size are fractions of the photo.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/VlxBaseObject.h"
#include "framework/VlxVector3.h"
#include "model/ConvertInfo.h"

class TextureCache;
class VlxBaseVideoManager;
class _VlxVertexBuffer;

class ConvertInfo::Layer : public VlxBaseObject {
 public:
  using SurfacesTypes = ConvertInfo::LayerSurfacesType;
  using ReplaceStruct = ConvertInfo::ReplaceStruct;

  // Zero geometry, enabled, not mirrored, normal surfaces, a new sentinel
  // surface, Replace {-1, -1}, no grid and no caches.
  Layer();
  // Releases the height-map grid and every surface (the sentinel
  // included); the scaled caches go with the layer.
  ~Layer() override;

  VlxVector3 GetPosition() const { return Position; }
  VlxVector3 GetScale() const { return Scale; }

  // The height-map grid of a height-map layer: n x n f32 heights sampled
  // from the second surface's texture (row i, column j at j / (n - 1) of
  // its width and i / (n - 1) of its height), made on first use and kept.
  // Null when n is below 2, the layer has no second surface with a
  // texture, or the buffer or texture cannot be had.
  _VlxVertexBuffer* GetHeightMapTexture(VlxBaseVideoManager* videoManager, std::uint32_t n);
  // Drops the grid so that it is built again from the current surfaces.
  void ReleaseHeightMapTexture();

  _VlxVertexBuffer* HeightMapTexture = nullptr;  // one reference owned
  std::uint32_t PixelWidth = 0;   // largest sub-layer size of its surfaces
  std::uint32_t PixelHeight = 0;
  VlxVector3 Position{0.0f, 0.0f, 0.0f};  // centre on the photo
  VlxVector3 Scale{0.0f, 0.0f, 0.0f};     // size on the photo
  VlxVector3 WorkPosition{0.0f, 0.0f, 0.0f};  // the engine's, during a run
  VlxVector3 WorkExtent{0.0f, 0.0f, 0.0f};
  float Rotation = 0.0f;  // radians
  float Depth = 0.0f;     // signed, 0 on the picture plane
  float HeightMapHeight = 0.0f;
  float WorkShiftX = -1.0f;  // the engine's, during a run
  float WorkShiftY = -1.0f;
  float WorkShiftExtent = 0.0f;  // the engine's, height-map layers only
  std::uint32_t Enabled = 1;
  std::uint32_t Mirror = 0;  // a normal layer shows its surfaces twice
  SurfacesTypes SurfacesType = ConvertInfo::kSurfacesNormal;
  Surface* Surfaces;  // sentinel head
  ReplaceStruct Replace;
  // Scaled images the engine prepares for the layer during a run.
  std::vector<std::unique_ptr<TextureCache>> ScaledCaches;
  std::int32_t ScaledOriginX = 0;
  std::int32_t ScaledOriginY = 0;
  Layer* Next = nullptr;
};
