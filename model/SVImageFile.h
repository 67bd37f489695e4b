// One image file read as a list of sub-layers, handed out in the program's
// pixel kinds: 1 (B, G, R, A) and 2 (K, Y, M, C as ink amounts, then A).
//
// The back end is chosen by the file's extension and must be confirmed by
// the file's first bytes: ".gif" through the GIF frames of platform/gdiplus
// (one sub-layer per frame, composited), ".psd" through the PSD reader (the
// document's layers, or the members of its top-level groups), anything
// else through the safe decode path of platform/imagedecode (one sub-layer
// per image of a multi-image file, the first image skipped; a GIF under
// another name still goes to the GIF frames). Only regular files are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imagedecode/ImageDecode.h"
#include "platform/win32/Rect.h"
#include "psd/PsdDocument.h"
#include "psd/PsdRect.h"

namespace Gdiplus {
class Bitmap;
}

class SVImageFile {
 public:
  // One sub-layer of a PSD file: the number of its top-level group
  // (counted from 1; 0 outside groups) and the layer records it is made of.
  struct LayerLink {
    int LinkId = 0;
    std::vector<int> LayerIndices;
  };

  // wholeLoadLimit: PSD files larger than this many bytes are read layer by
  // layer when asked. useGroupLinks: PSD sub-layers are the group list.
  // mergedOnly: on-demand reads decode the merged image only.
  SVImageFile(std::uint32_t wholeLoadLimit, std::uint32_t useGroupLinks, std::uint32_t mergedOnly);
  ~SVImageFile();
  SVImageFile(const SVImageFile&) = delete;
  SVImageFile& operator=(const SVImageFile&) = delete;

  // Opens `path`. 0 on success. E_OUTOFMEMORY with *errorKind 1 when memory
  // ran out; E_FAIL with *errorKind 2 for a PSD whose layer effects are not
  // supported; E_FAIL for anything else that cannot be read: not a regular
  // file, bytes that do not match the extension, a format outside the
  // allow-list, sizes past the limits, a broken file. errorKind may be null
  // and is left alone unless set above.
  HRESULT Open(const char* path, int* errorKind);
  void Close();

  // GIF: the screen; PSD: the document; otherwise the first image. 0 when
  // nothing is open.
  std::uint32_t GetWidth() const;
  std::uint32_t GetHeight() const;
  // 1 or 2 as above; 0 when nothing is open.
  int GetPixelKind() const;
  std::uint32_t GetSublayerCount() const;
  // Size (columns and rows) and offset of sub-layer s, computed in 64 bits
  // and clamped to the out types; any out may be null. Nothing is written
  // for a sub-layer that does not exist.
  void GetSublayerBounds(std::uint32_t s, std::uint32_t* width, std::uint32_t* height, std::int32_t* x,
                         std::int32_t* y) const;
  // PSD: the name of the entry's first layer, its Unicode name when the file
  // has one; a GraphicsMagick image's "[layer-name]"; otherwise "".
  std::string GetSublayerName(std::uint32_t s) const;
  // PSD: the entry's `LinkId`; otherwise 0.
  int GetSublayerLinkId(std::uint32_t s) const;

  // On-demand read of PSD layer record `index` (-1: the merged image) into
  // the buffer set for it (LazyTarget); 0 without effect when the file is
  // not read on demand. The file is read again: when its header or that
  // layer's bounds changed since Open it is refused (E_FAIL), and the layer
  // must fit the buffer. The document of Open is kept until a read
  // succeeds.
  HRESULT LoadLayer(int index);

  // The pixels of sub-layer s (a PSD per-layer entry, a GIF frame, a
  // GraphicsMagick image) into `destination`, which holds
  // `destinationBytes` bytes: width x height x bytes a pixel of
  // GetSublayerBounds (s) at the time of the read. E_FAIL when s does not
  // exist or the pixels do not fit.
  HRESULT ReadSublayer(std::uint32_t s, void* destination, std::size_t destinationBytes);

  // The pixels of `rect` (null: the whole image) of sub-layer s (-1: the
  // merged or flattened image) into `destination` with rows `pitch` bytes
  // apart (0: the rectangle's width x bytes a pixel). The destination holds
  // (height - 1) x pitch + width x bytes a pixel bytes. Parts outside the
  // source are 0 (transparent). E_OUTOFMEMORY when a block cannot be had,
  // E_FAIL for anything else that fails.
  HRESULT ReadRegion(int s, const RECT* rect, void* destination, std::uint32_t pitch);

  // A blank image of width x height B, G, R, A pixels, all transparent
  // black, for the writer to fill through GetPixels: 1, or 0 when the block
  // cannot be had.
  int CreateBlank(std::uint32_t width, std::uint32_t height);
  std::uint8_t* GetPixels();
  // Writes the blank image as a JPEG of quality 100 to a new file (the
  // name must be free, see WriteJpegFile): 0, E_FAIL without a blank image,
  // or the writer's failure (STG_E_MEDIUMFULL on a full disk).
  HRESULT SaveAsJpeg(const char* path);

  // Buffer an on-demand read decodes into, and its size in bytes.
  void SetLazyTarget(void* target, std::size_t bytes) {
    LazyTarget = target;
    LazyTargetBytes = bytes;
  }

 private:
  enum class Backend { None, Gif, Psd, Magick };
  struct Block;
  struct HeaderSnapshot {
    std::int32_t width = 0, height = 0, colorMode = 0;
    std::uint16_t depth = 0, channels = 0;
    std::int16_t layerCount = 0;
    std::vector<PsdRect> layers;
  };

  HRESULT OpenPsd(int* errorKind);
  void BuildLinks();
  const std::vector<LayerLink>& Links() const { return UseGroupLinks ? GroupLinks : LayerLinks; }
  const DecodedImage* MagickImage(std::uint32_t s) const;
  bool EntryBounds(const LayerLink& entry, std::int64_t* x, std::int64_t* y, std::int64_t* w, std::int64_t* h) const;
  int Bpp() const { return GetPixelKind() == 2 ? 5 : 4; }
  HRESULT SourceBlock(int s, Block* block);
  HRESULT LayerPixels(int record, Block* block);
  static void PsdSetup(PsdDocument* doc, void* self);
  static int PsdFilter(PsdDocument* doc, int index);
  static void* PsdProvide(PsdDocument* doc, int width, int height, int kind, std::size_t required,
                          std::size_t* provided);

  Backend backend_ = Backend::None;
  DecodedImageList Image;           // the images of a file read through GraphicsMagick
  PsdDocument* Document = nullptr;  // the PSD document
  std::string FileName;
  std::uint32_t UseGroupLinks;
  std::vector<LayerLink> LayerLinks;
  std::vector<LayerLink> GroupLinks;
  std::unique_ptr<Gdiplus::Bitmap> GifBitmap;
  std::uint32_t WholeLoadLimit;
  std::uint32_t LoadLayersLazily = 0;
  int LazyLayerIndex = -1;
  std::uint32_t MergedOnly;
  void* LazyTarget = nullptr;
  std::size_t LazyTargetBytes = 0;

  int fd_ = -1;  // the regular file checked at Open, read again on demand
  HeaderSnapshot header_;
  bool headerChanged_ = false;
  std::vector<std::uint8_t> scratch_;  // merged ARGB of a CMYK document read on demand
  std::uint32_t blankWidth_ = 0, blankHeight_ = 0;
  std::vector<std::uint8_t> blank_;
};
