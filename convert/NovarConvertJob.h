// The plain records of one generation job: the output format, the job
// items (one per enabled layer), the tile grid, and the device resources a
// run makes for the job. NovarConvert::FillArrays fills the records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "appframe/TextureCache.h"
#include "model/ConvertInfo.h"
#include "platform/com/ComPtr.h"
#include "platform/d3d9/Direct3D9.h"
#include "render/VlxVertexBuffer.h"

class VlxProgressIndicator;

// One built height-map mesh: its vertex buffer (null when not built) and
// the vertices it holds.
struct NovarConvertHeightMapVertexBufferCacheStruct {
  ComPtr<_VlxVertexBuffer> Buffer;
  std::uint32_t VertexCount = 0;
  std::uint32_t Capacity = 0;  // bytes of the buffer
};

// An output name as the result names give it: the whole path, however long
// the file system takes it, and whether it is a temporary name (no project
// file name for the output type).
struct ResultName {
  std::string Name;
  std::int32_t Temporary = 0;
};

class NovarConvertJob {
 public:
  // Zero-filled by its owner before FillArrays.
  struct OutputFormat {
    std::uint32_t HorizontalPhoto;  // 1 landscape, 0 portrait
    std::uint8_t OutputType;
    float LenseSize;  // lenses per inch
    std::uint16_t MaxTextureSize;
    std::uint16_t ViewCount;
    std::uint32_t PageWidth;
    std::uint32_t PageHeight;
    std::uint32_t PrintableWidth;
    std::uint32_t PrintableHeight;
    std::uint32_t OutputWidth;
    std::uint32_t OutputHeight;
    std::uint16_t MarginWidth;
    std::uint16_t MarginHeight;
    float PixelsPerLens;
    std::uint16_t PixelsPerLensRounded;
    std::uint16_t WorkSize;
    std::uint16_t TileSize;
    std::uint16_t ViewQuadCount;
    std::uint16_t TransposedWidth;
    std::uint16_t ImagesPerVariant;
    std::uint8_t PassCount;
    std::uint8_t ICM_mode;  // 0 RGB, 1 CMYK
    std::uint8_t AntialiasingEnable;
  };

  // Item kinds.
  static constexpr std::uint32_t kKindNone = 0;  // lens orientation neither 1 nor 2
  static constexpr std::uint32_t kKindViews = 1;
  static constexpr std::uint32_t kKindSingle = 2;
  static constexpr std::uint32_t kKindHeightMap = 4;
  static constexpr std::uint32_t kKindReplacing = 5;

  struct LayerItem {
    ConvertInfo::Layer* Layer;
    std::uint32_t Kind;
    std::uint16_t SurfaceCount;  // 0 marks an empty slot
    std::uint16_t Views;
    std::uint16_t InterlaceWidth;  // work-target pixels of one lens
  };

  // "None" of the tile edges: the tile touches no page edge on that side.
  static constexpr std::int16_t kNoEdge = -4096;

  struct Tile {
    std::int32_t Column;
    std::int32_t Row;
    float LensStart;  // lens widths from the printable area's edge
    std::int32_t FirstLens;
    std::int32_t LastLens;
    std::int32_t FirstPixel;
    std::int32_t LastPixel;
    std::int16_t EdgeLeft;
    std::int16_t EdgeRight;
    std::int16_t EdgeTop;
    std::int16_t EdgeBottom;
  };

  static constexpr std::uint32_t kMaxItems = 9;
  static constexpr std::uint32_t kLensPrintTiles = 54;

  // Every pointer null, every count 0.
  NovarConvertJob() = default;
  NovarConvertJob(const NovarConvertJob&) = delete;
  NovarConvertJob& operator=(const NovarConvertJob&) = delete;

  OutputFormat* Format = nullptr;
  LayerItem* Items = nullptr;  // kMaxItems slots
  std::uint32_t ItemCount = 0;
  Tile* Tiles = nullptr;  // 54 for a lens print, 1 for an anaglyph
  // The first output name of the run, given by the run before FillArrays
  // for the size check; null when the job writes no file.
  const ResultName* FirstOutputName = nullptr;

  // Default-pool targets (CreateProcessingVideoData).
  ComPtr<IDirect3DTexture9> TileTarget;
  ComPtr<IDirect3DTexture9> WorkTargetA;
  ComPtr<IDirect3DTexture9> WorkTargetB;
  ComPtr<IDirect3DTexture9> PreviewTarget;
  ComPtr<IDirect3DTexture9> TransposedTargetA;
  ComPtr<IDirect3DTexture9> TransposedTargetB;
  ComPtr<IDirect3DTexture9> SourceTarget;
  ComPtr<IDirect3DTexture9> HeightMapTarget;
  ComPtr<IDirect3DSurface9> HeightMapDepth;
  ComPtr<IDirect3DTexture9> PrintTarget;
  // The parts of the targets above that may hold anything but transparent
  // black: a target listed here is transparent black outside its box
  // (left, top, right, bottom in pixels; empty when wholly clear). Clears
  // to transparent black then cover only the box; a target not listed may
  // hold anything anywhere. Emptied whenever the targets are made or freed.
  struct DrawnArea {
    IDirect3DTexture9* Target;
    RECT Box;
  };
  std::vector<DrawnArea> DrawnAreas;
  // System-memory and managed textures and the view quads
  // (CreateSystemTextures); they survive a device loss.
  ComPtr<IDirect3DTexture9> ReadBackTexture;
  ComPtr<IDirect3DTexture9> StagingTexture;
  ComPtr<_VlxVertexBuffer> ViewQuads;
  // The page-border pattern (made with the run).
  ComPtr<IDirect3DTexture9> BorderTexture;
  ComPtr<IDirect3DTexture9> BlackTexture;

  // Height-map working state. The cache width and height are the largest
  // picture width + 2m and min(picture height, 512) + 2m over the height-map
  // items (set by the run); the window (x0, y0, x1, y1) is the picture
  // rectangle, margins included, that the three cache images hold: 0 the
  // picture in the job's colour mode, 1 the height map in RGB, 2 one band of
  // rendered views (cache width x TileSize) in the job's colour mode.
  std::int32_t HeightMapCacheWidth = 0;
  std::int32_t HeightMapCacheHeight = 0;
  std::int32_t HeightMapWindow[4] = {};
  std::unique_ptr<TextureCache> HeightMapCaches[3];
  // Scratch for building one mesh (x, y, height a vertex); empty when not
  // in use.
  std::vector<float> HeightMapVertices;
  // Position two floats, texture coordinate 0 one float (12 bytes).
  ComPtr<_VlxVertexDeclaration> HeightMapDeclaration;
  // The mesh used when no cache index is given, filled anew every time.
  NovarConvertHeightMapVertexBufferCacheStruct HeightMapVertexBuffer;
  // The meshes of one band, built for its first view and pass and reused.
  std::vector<std::unique_ptr<NovarConvertHeightMapVertexBufferCacheStruct>> HeightMapVertexBufferCache;

  std::uint8_t* Pixels = nullptr;  // the output image, rows of OutputWidth x 3 bytes
  std::int32_t ColorMode = 0;      // 1 RGB, 2 CMYK
  std::int32_t PassKind = 0;       // 2 RGB, 4 CMY pass, 5 K pass
  VlxProgressIndicator* Progress = nullptr;
};
