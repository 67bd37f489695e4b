// The height map of a height-map layer: its second surface's texture, whose
// red channel divided by 255 is the height, sampled bilinearly.
#include <cmath>
#include <cstdint>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxBaseVideoManager.h"

namespace {

// The height-map texture of a layer: its second surface's, or null.
_VlxTexture* HeightMapTextureOf(const ConvertInfo::Layer* layer) {
  const ConvertInfo::Surface* first = layer->Surfaces->Next;
  const ConvertInfo::Surface* second = first ? first->Next : nullptr;
  if (!second || !second->Image) return nullptr;
  return second->Image->Texture;
}

// The texels of a locked 4-byte texture, read as heights.
class HeightTexels {
 public:
  // Locks level 0 of the texture; Ok() tells whether it could be read.
  explicit HeightTexels(_VlxTexture* texture) : m_texture(texture) {
    VlxTextureDesc desc{};
    if (!texture || FAILED(texture->GetDesc(0, &desc))) return;
    // Only 4-byte texels hold the red byte where it is read.
    if (desc.format != VLX_FMT_A8R8G8B8 && desc.format != VLX_FMT_X8R8G8B8) return;
    if (desc.width == 0 || desc.height == 0) return;
    VlxLockedRect locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr)) || !locked.bits) return;
    m_bits = static_cast<const std::uint8_t*>(locked.bits);
    m_pitch = locked.pitch;
    m_width = desc.width;
    m_height = desc.height;
  }
  ~HeightTexels() {
    if (m_bits) m_texture->UnlockRect(0);
  }
  HeightTexels(const HeightTexels&) = delete;
  HeightTexels& operator=(const HeightTexels&) = delete;

  bool Ok() const { return m_bits != nullptr; }
  std::uint32_t Width() const { return m_width; }
  std::uint32_t Height() const { return m_height; }

  // The height at a texel position (x, y) >= 0: bilinear between the four
  // texels around it, positions past the last column or row clamped.
  float Sample(float x, float y) const {
    const std::uint32_t x0 = Clamp(std::trunc(x), m_width);
    const std::uint32_t x1 = Clamp(std::trunc(x + 1.0f), m_width);
    const std::uint32_t y0 = Clamp(std::trunc(y), m_height);
    const std::uint32_t y1 = Clamp(std::trunc(y + 1.0f), m_height);
    const float fx = x - std::trunc(x);
    const float fy = y - std::trunc(y);
    return (1.0f - fy) * ((1.0f - fx) * Red(x0, y0) + fx * Red(x1, y0)) +
           fy * ((1.0f - fx) * Red(x0, y1) + fx * Red(x1, y1));
  }

 private:
  static std::uint32_t Clamp(float position, std::uint32_t count) {
    if (position >= static_cast<float>(count - 1)) return count - 1;
    return position > 0.0f ? static_cast<std::uint32_t>(position) : 0;
  }
  float Red(std::uint32_t x, std::uint32_t y) const {
    return static_cast<float>(m_bits[std::int64_t(y) * m_pitch + std::int64_t(x) * 4 + 2]) / 255.0f;
  }

  _VlxTexture* m_texture;
  const std::uint8_t* m_bits = nullptr;
  std::int32_t m_pitch = 0;
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
};

}  // namespace

_VlxVertexBuffer* ConvertInfo::Layer::GetHeightMapTexture(VlxBaseVideoManager* videoManager, std::uint32_t n) {
  if (HeightMapTexture) return HeightMapTexture;
  // n x n f32 heights must fit a buffer size of 32 bits.
  if (!videoManager || n < 2 || n > 32767) return nullptr;
  HeightTexels texels(HeightMapTextureOf(this));
  if (!texels.Ok()) return nullptr;
  _VlxVertexBuffer* grid = nullptr;
  if (FAILED(videoManager->CreateVertexBuffer(n * n * 4, &grid)) || !grid) return nullptr;
  void* data = nullptr;
  if (FAILED(grid->Lock(0, 0, &data)) || !data) {
    grid->Release();
    return nullptr;
  }
  float* heights = static_cast<float*>(data);
  const float last = static_cast<float>(n - 1);
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = 0; j < n; ++j) {
      heights[std::size_t(i) * n + j] = texels.Sample(static_cast<float>(j) / last * static_cast<float>(texels.Width()),
                                                      static_cast<float>(i) / last * static_cast<float>(texels.Height()));
    }
  }
  grid->Unlock();
  HeightMapTexture = grid;
  return grid;
}

int ConvertInfo::SampleHeightMap(float u, float v, const Layer* layer, float* value) const {
  // Written so that a NaN is outside too.
  if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return 0;
  HeightTexels texels(HeightMapTextureOf(layer));
  if (!texels.Ok()) return 0;
  *value = texels.Sample(u * static_cast<float>(texels.Width()), v * static_cast<float>(texels.Height()));
  return 1;
}
