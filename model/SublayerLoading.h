// The steps that turn one sub-layer of an open image file into the pixels
// and texture a ConvertInfo::Sublayer holds. The loader and the reloader
// run them in order: PlaceSublayer, MakeSublayerCacheName,
// AllocateSublayerPixels, ReadSublayerPixels, PrepareSublayerPixels, then
// TextureCache::CreateTexture. The project reader uses the last four for
// the images stored in a project file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/ResultCodes.h"

class SVImageFile;
class TextureCache;
class VlxBaseVideoManager;

// Where a sub-layer lies in its file. Offsets and bounds are clamped to
// 32 bits; the union of several sub-layers is computed in 64.
struct SublayerPlacement {
  std::int32_t X = 0;  // offset in the whole file
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Bounds[4] = {};  // left, top, right, bottom as in the file
  // Nothing of the file lies in it: the size is the whole file's and the
  // pixels are all 0.
  bool Empty = false;
};

// The loader's whole-load limit: PSD files larger than this are read layer
// by layer.
constexpr std::uint32_t kImageWholeLoadLimit = 0xA00000;

// Sub-layer s of `file` for loadKind: 1 its own bounds; 2 the whole image
// (s is not used); 3 the union of the bounds of every sub-layer of the
// file; 4 the union of the sub-layers sharing s's nonzero group number (s
// alone when it is 0). Sub-layers without area take no part in a union.
// s must be below file.GetSublayerCount() unless loadKind is 2.
SublayerPlacement PlaceSublayer(const SVImageFile& file, std::uint32_t s, std::uint32_t loadKind);

// "<tempFolder>/p<pid>_f<counter>_l<sublayer>" with the counter and the
// sub-layer number given as %02d and the process id as %04d. The name only
// identifies the in-memory image.
std::string MakeSublayerCacheName(const char* tempFolder, std::int32_t counter, std::int32_t sublayer);

// A new in-memory image of width x height in pixelKind (1 B, G, R, A;
// 2 K, Y, M, C, A) with its block and image header, so that a texture can
// be made of it; a failed allocation is tried once more. 0 with *out set;
// E_OUTOFMEMORY, or E_INVALIDARG for a size or kind the image cannot have
// (*out null).
HRESULT AllocateSublayerPixels(VlxBaseVideoManager* video, const std::string& name, std::int32_t width,
                               std::int32_t height, std::uint32_t maxTextureWidth, std::uint32_t maxTextureHeight,
                               int pixelKind, std::unique_ptr<TextureCache>* out);

// Fills `pixels` (allocated for `placement` in the file's pixel kind) from
// sub-layer s of the file for loadKind: an empty placement clears them;
// kind 1 reads the sub-layer itself, kind 2 the merged image's rectangle,
// kinds 3 and 4 the sub-layer's rectangle. The reader's result: 0,
// E_OUTOFMEMORY, E_FAIL; E_INVALIDARG when the pixels do not match the
// placement or the file's pixel kind.
HRESULT ReadSublayerPixels(SVImageFile& file, std::uint32_t s, std::uint32_t loadKind,
                           const SublayerPlacement& placement, TextureCache& pixels);

// Readies read pixels for filtered drawing: colour is spread from opaque
// pixels into the fully transparent ones (testOnly: pixels prepared when
// first loaded are only tested). *fullyTransparent := 1 when no pixel has
// alpha, else 0. 0, or the failure of the preparation (E_OUTOFMEMORY,
// E_FAIL without a block).
HRESULT PrepareSublayerPixels(TextureCache& pixels, bool testOnly, std::uint32_t* fullyTransparent);
