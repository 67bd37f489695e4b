// Loads arbitrary bytes as a font image and draws text with it, on the
// device-free video manager whose textures are given memory here, so that
// every texel the loader copies is a real read of the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "render/VlxFont.h"
#include "render/VlxVideoManagerSoftwareNullRender.h"

namespace {

class MemoryTexture : public _VlxTexture {
 public:
  MemoryTexture(std::uint32_t w, std::uint32_t h)
      : m_w(w), m_h(h), m_bits(new std::uint8_t[std::size_t(w * 2 + 6) * h]) {}
  HRESULT GetDesc(std::uint32_t, VlxTextureDesc* out) override {
    *out = {VLX_FMT_A4R4G4B4, m_w, m_h};
    return 0;
  }
  HRESULT LockRect(std::uint32_t, VlxLockedRect* out, const RECT*) override {
    // A padded pitch: the loader copies row by row.
    *out = {std::int32_t(m_w * 2 + 6), m_bits.get()};
    return 0;
  }
  HRESULT UnlockRect(std::uint32_t) override { return 0; }
  IDirect3DTexture9* GetNativeTexture() override { return nullptr; }

 private:
  std::uint32_t m_w, m_h;
  std::unique_ptr<std::uint8_t[]> m_bits;
};

class MemoryVideo : public VlxVideoManagerSoftwareNullRender {
 public:
  HRESULT CreateTexture(std::uint32_t w, std::uint32_t h, std::uint32_t, std::uint32_t, _VlxTexture** out,
                        std::uint32_t) override {
    *out = nullptr;
    if (std::uint64_t(w) * h > (1u << 22)) return E_OUTOFMEMORY;  // a device would refuse it too
    *out = new (std::nothrow) MemoryTexture(w, h);
    return *out ? 0 : E_OUTOFMEMORY;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryVideo* video = new MemoryVideo;
  VlxFont font(video);
  if (FAILED(font.CreateFromMemory(data, size))) return 0;
  // Every byte value once, and the input's first bytes as text.
  std::string text;
  for (int c = 1; c < 256; ++c) text += char(c);
  text.append(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  font.DrawText(0, 0, 16, 16, 0xFFFFFFFF, text.c_str(), 0, 1);
  return 0;
}
