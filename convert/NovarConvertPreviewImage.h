// The preview of a result image as the engine fills it: a texture whose
// cells, one a tile, take `stepsX` x `stepsY` preview pixels. The result
// list's image implements it.
#pragma once

#include <cstdint>

#include "platform/win32/BaseTypes.h"

class _VlxTexture;

class NovarConvertPreviewImage {
 public:
  virtual ~NovarConvertPreviewImage() = default;
  // The preview texture (made on first use; the image keeps its reference)
  // and the preview pixels that one tile takes across and down (either
  // pointer may be null). A failure leaves *texture null.
  virtual HRESULT GetPreviewTexture(_VlxTexture** texture, std::uint32_t* stepsX, std::uint32_t* stepsY) = 0;
};
