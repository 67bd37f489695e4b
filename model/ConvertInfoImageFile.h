// The image files of the project and their sub-layers: plain records that
// the model alone owns. An image file is one loaded file (or one image
// stored in a project file); its sub-layers are the images that surfaces
// show.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/VlxMatrix.h"
#include "model/ConvertInfo.h"
#include "platform/win32/FileTime.h"

class TextureCache;
class _VlxTexture;

class ConvertInfo::Sublayer {
 public:
  // Empty name, no pixels or texture, zero sizes, no owner, not stored.
  Sublayer();
  Sublayer(const Sublayer&) = delete;
  Sublayer& operator=(const Sublayer&) = delete;
  // Releases the texture and frees the pixels.
  ~Sublayer();

  // Releases the texture and frees the pixels; the record stays.
  void Release();
  std::int32_t GetWidth() const { return Width; }
  std::int32_t GetHeight() const { return Height; }

  static constexpr std::uint64_t kNotStored = ~std::uint64_t{0};

  char Name[ConvertInfo::kNameSize] = {};
  std::unique_ptr<TextureCache> Pixels;
  _VlxTexture* Texture = nullptr;  // one reference owned
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t OffsetX = 0;  // position in the whole file
  std::int32_t OffsetY = 0;
  std::int32_t Bounds[4] = {};  // left, top, right, bottom (exclusive)
  std::int32_t LinkId = 0;      // PSD layer group (load kind 4)
  std::int32_t WorkExtentX = 0; // the engine's, during a run
  std::int32_t WorkExtentY = 0;
  VlxMatrix WorkTransform = VlxMatrix::Identity();
  std::uint64_t ProjectDataOffset = kNotStored;
  ImageFile* Owner = nullptr;
  Sublayer* Next = nullptr;
  std::uint32_t FullyTransparent = 0;
};

class ConvertInfo::ImageFile {
 public:
  // No next, zero times, a new sentinel sub-layer.
  ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  // Frees every sub-layer, the sentinel included.
  ~ImageFile();

  // Appends the sub-layer at the end of the list and makes this file its
  // owner; returns it.
  Sublayer* AppendSublayer(std::unique_ptr<Sublayer> sublayer);
  // Frees every sub-layer (texture, pixels, record), the sentinel
  // included; the file is left without a list.
  void FreeSublayers();

  char FileName[ConvertInfo::kPathSize] = {};
  FILETIME CreationTime = {};
  FILETIME LastWriteTime = {};
  std::uint32_t LoadKind = 0;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  Sublayer* Sublayers;  // sentinel head, null after FreeSublayers
  ImageFile* Next = nullptr;
};
