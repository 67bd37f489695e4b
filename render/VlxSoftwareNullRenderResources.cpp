/*
 * Hands out bounds-checked pointers into the plain memory blocks behind the device-free buffers.
 * The pixel-less texture zeroes its outputs and returns E_NOTIMPL, so callers never read unset
 * descriptions or lock pointers.
 */
#include "render/VlxSoftwareNullRenderResources.h"

#include "platform/win32/ResultCodes.h"

HRESULT VlxLockMemoryBlock(std::uint8_t* block, std::uint32_t blockSize, std::uint32_t offset,
                           std::uint32_t size, void** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  // Checked in this order so that no subtraction can wrap.
  if (offset > blockSize || blockSize - offset < size) return E_FAIL;
  *data = block + offset;
  return 0;
}

HRESULT VlxTextureSoftwareNullRender::GetDesc(std::uint32_t, VlxTextureDesc* out) {
  if (out) *out = VlxTextureDesc{};
  return E_NOTIMPL;
}

HRESULT VlxTextureSoftwareNullRender::LockRect(std::uint32_t, VlxLockedRect* out, const RECT*) {
  if (out) *out = VlxLockedRect{};
  return E_NOTIMPL;
}
