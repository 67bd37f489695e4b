/*
 * Loads a font image into an A4R4G4B4 texture and draws text with it. The image holds a
 * little-endian header (width, height, spacing), a glyph table of four floats per cell and 16-bit
 * texels. The constructor gets the declaration, vertex buffer and effect from the video manager,
 * and CreateFromMemory or CreateFromFile must succeed before DrawText will draw. DrawText fills
 * the locked vertex buffer with two triangles per glyph and draws it whenever it fills. Device
 * loss goes to the effect; the buffer is rebuilt by InvalidateDeviceObjects and
 * RestoreDeviceObjects.
 */
#include "render/VlxFont.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/XmlTextConvert.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxVideoManagerDirectGraphics.h"

// The effect's text, compiled into the program from assets/Effects/Font.fx.
extern const char kVlxFontEffectText[];

namespace {

// Field offsets 0, 16 and 20 match kDeclaration, and the size is 4 x 4 + 4 + 2 x 4 = 28 bytes.
struct Vertex {
  float x, y, z, w;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(Vertex) == VlxFont::kVertexSize);

// Position (4 floats), colour, texture coordinate 0 (2 floats).
const VlxVertexElement kDeclaration[] = {
    {0, 0, 4, 0, 1, 0},
    {0, 16, 5, 0, 11, 0},
    {0, 20, 2, 0, 6, 0},
    VlxVertexElementEnd(),
};

constexpr std::uint32_t kTriangleList = 4;
// The buffer is drawn when the next glyph might not fit: at 100 triangles.
constexpr std::uint32_t kFlushVertices = VlxFont::kBufferVertices - 6;

// Assembles the value byte by byte, so the result is little-endian on any host and the pointer
// needs no alignment.
std::uint32_t ReadU32(const BYTE* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Reinterprets the bits through memcpy rather than a pointer cast.
float ReadF32(const BYTE* p) {
  const std::uint32_t bits = ReadU32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

VlxFont::VlxFont(VlxBaseVideoManager* video) : m_video(video) {
  if (!m_video) return;
  m_video->CreateVertexDeclaration(kDeclaration, &m_declaration);
  m_video->CreateVertexBuffer(kBufferVertices * kVertexSize, &m_buffer);
  m_video->CreateEffectFromBuffer(kVlxFontEffectText, &m_effect, -1);
}

VlxFont::~VlxFont() { Release(); }

// The old buffer is released before the null check, so a font without a video manager ends with no
// buffer.
HRESULT VlxFont::RecreateVertexBuffer() {
  VlxSafeRelease(m_buffer);
  if (!m_video) return E_FAIL;
  return m_video->CreateVertexBuffer(kBufferVertices * kVertexSize, &m_buffer);
}

HRESULT VlxFont::InvalidateDeviceObjects() { return RecreateVertexBuffer(); }

HRESULT VlxFont::RestoreDeviceObjects() { return RecreateVertexBuffer(); }

// Because each pointer is cleared, the destructor's call after an explicit Release frees nothing
// twice.
HRESULT VlxFont::Release() {
  VlxSafeRelease(m_declaration);
  VlxSafeRelease(m_effect);
  VlxSafeRelease(m_texture);
  VlxSafeRelease(m_buffer);
  return S_OK;
}

HRESULT VlxFont::CreateFromMemory(const void* image, std::uint64_t length) {
  // The length check comes first so that length - kVlxFontTexelOffset below cannot wrap.
  if (!image || !m_video || length < kVlxFontTexelOffset) return E_INVALIDARG;
  const BYTE* p = static_cast<const BYTE*>(image);
  const std::uint32_t width = ReadU32(p), height = ReadU32(p + 4), spacing = ReadU32(p + 8);
  // Every texel the header promises must be in the image.
  if (width == 0 || height == 0 ||
      std::uint64_t(width) * height * 2 > length - kVlxFontTexelOffset)
    return E_INVALIDARG;
  // Glyphs are parsed into a local array, so a rejected image leaves the current font unchanged.
  VlxFontGlyph glyphs[kVlxFontGlyphCount];
  for (std::uint32_t i = 0; i < kVlxFontGlyphCount; ++i) {
    const BYTE* g = p + kVlxFontGlyphTableOffset + i * sizeof(VlxFontGlyph);
    glyphs[i] = {ReadF32(g), ReadF32(g + 4), ReadF32(g + 8), ReadF32(g + 12)};
    // A glyph's width is its cell's proportion: a cell without height
    // would put the pen at infinity.
    const VlxFontGlyph& c = glyphs[i];
    // The v1 > v0 test rejects both empty cells and inverted ones.
    if (!std::isfinite(c.u0) || !std::isfinite(c.v0) || !std::isfinite(c.u1) || !std::isfinite(c.v1) ||
        !(c.v1 > c.v0))
      return E_INVALIDARG;
  }

  _VlxTexture* texture = nullptr;
  // Usage 0 makes a managed texture, which is why device loss needs no texture handling.
  HRESULT hr = m_video->CreateTexture(width, height, 1, VLX_FMT_A4R4G4B4, &texture, 0);
  if (FAILED(hr)) return hr;
  VlxLockedRect locked{};
  hr = texture->LockRect(0, &locked, nullptr);
  if (FAILED(hr)) {
    texture->Release();
    return hr;
  }
  const BYTE* texels = p + kVlxFontTexelOffset;
  const std::size_t rowBytes = std::size_t(width) * 2;
  BYTE* bits = static_cast<BYTE*>(locked.bits);
  // When the driver pads rows, each of the height rows is copied on its own; a 256-wide image has
  // 512-byte rows.
  if (locked.pitch == std::int32_t(rowBytes)) {
    std::memcpy(bits, texels, rowBytes * height);
  } else {
    for (std::uint32_t y = 0; y < height; ++y)
      std::memcpy(bits + std::int64_t(y) * locked.pitch, texels + y * rowBytes, rowBytes);
  }
  texture->UnlockRect(0);

  // The old texture and glyph table are replaced only after the new texture is filled.
  VlxSafeRelease(m_texture);
  m_texture = texture;
  m_textureWidth = width;
  m_textureHeight = height;
  m_spacing = spacing;
  std::memcpy(m_glyphs, glyphs, sizeof m_glyphs);
  return S_OK;
}

HRESULT VlxFont::CreateFromFile(const char* path) {
  if (!path) return E_FAIL;
  std::ifstream in(path, std::ios::binary);
  if (!in) return E_FAIL;
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() counts as a failure, since reading to the end of the file sets other bits; an empty
  // file then fails in CreateFromMemory with E_INVALIDARG.
  if (in.bad()) return E_FAIL;
  return CreateFromMemory(data.data(), data.size());
}

HRESULT VlxFont::DrawText(float x, float y, float glyphHeight, float lineHeight, std::uint32_t colour,
                          const char* text, float z, int technique) {
  if (!m_effect || !m_buffer || !m_declaration || !m_texture) return E_FAIL;
  if (!text) return S_OK;
  std::string codePage;
  // codePage lives until the function returns, so the converted text pointer stays valid through
  // the loop.
  if (Utf8ToCp1251(text, &codePage)) text = codePage.c_str();
  if (technique == kTechniqueRgb) m_effect->SetTechnique("TechRGB");
  if (technique == kTechniqueCmyk) m_effect->SetTechnique("TechCMYK");
  void* data = nullptr;
  HRESULT hr = m_buffer->Lock(0, 0, &data);
  if (FAILED(hr)) return hr;
  Vertex* vertices = static_cast<Vertex*>(data);

  // The cells carry a transparent margin of `spacing` texels on each side;
  // neighbouring glyphs overlap by both margins.
  const VlxFontGlyph& first = m_glyphs[0];
  // f is the cell margin in drawing units. For example, spacing 2 with a cell 0.125 of a 256-texel
  // texture (32 texels) and glyphHeight 16 gives f = 2 / 32 x 16 = 1, so the first margin falls
  // left of x.
  const float f = float(m_spacing) / ((first.v1 - first.v0) * float(m_textureHeight)) * glyphHeight;
  const float x0 = x - f;
  float penX = x0, penY = y;

  // The transform and texture are set before Begin; the wrapper's Begin then also fills any
  // semantic-bound matrices from the video manager.
  m_effect->SetMatrix("matTransform", &m_transform);
  m_effect->SetTexture("DiffuseTexture", m_texture);
  std::uint32_t passes = 0;
  m_effect->Begin(&passes, 0);
  m_effect->BeginPass(0);
  m_video->SetStreamSource(0, m_buffer, 0, kVertexSize);
  m_video->SetVertexDeclaration(m_declaration);

  std::uint32_t triangles = 0;
  for (const char* s = text; *s; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c == '\n') {
      penX = x0;
      penY += lineHeight;
      continue;
    }
    const VlxFontGlyph& g = m_glyphs[c];
    // The cell's proportions in texture coordinates: font textures are
    // square, so these are its proportions in texels.
    const float gw = (g.u1 - g.u0) / (g.v1 - g.v0) * glyphHeight;
    // After a failed relock, vertices is null: the pen still advances but no glyph is written.
    if (c != ' ' && vertices) {
      Vertex* v = vertices + triangles * 3;
      // The quad spans lineHeight vertically and is split into triangles (l,b)(l,t)(r,b) and
      // (r,t)(r,b)(l,t).
      const float l = penX, r = penX + gw, t = penY, b = penY + lineHeight;
      v[0] = {l, b, z, 1.0f, colour, g.u0, g.v1};
      v[1] = {l, t, z, 1.0f, colour, g.u0, g.v0};
      v[2] = {r, b, z, 1.0f, colour, g.u1, g.v1};
      v[3] = {r, t, z, 1.0f, colour, g.u1, g.v0};
      v[4] = {r, b, z, 1.0f, colour, g.u1, g.v1};
      v[5] = {l, t, z, 1.0f, colour, g.u0, g.v0};
      triangles += 2;
      // Since triangles grows by 2, this fires at 100 triangles, exactly the 300 vertices the
      // buffer holds.
      if (triangles * 3 > kFlushVertices) {
        m_buffer->Unlock();
        m_video->DrawPrimitive(kTriangleList, 0, triangles);
        triangles = 0;
        hr = m_buffer->Lock(0, 0, &data);
        vertices = SUCCEEDED(hr) ? static_cast<Vertex*>(data) : nullptr;
      }
    }
    // With gw 10 and f 1, the pen advances 8, so the two neighbouring margins overlap.
    penX += gw - 2 * f;
  }
  // Unlocks only when the buffer is still locked.
  if (vertices) m_buffer->Unlock();
  m_video->SetStreamSource(0, m_buffer, 0, kVertexSize);
  m_effect->SetTexture("DiffuseTexture", m_texture);
  if (triangles) m_video->DrawPrimitive(kTriangleList, 0, triangles);
  m_effect->EndPass();
  // EndPass and End run even after a failed lock, so the effect is not left inside a pass.
  m_effect->End();
  // A lock that failed after a draw ends the text there; its error is
  // returned rather than a success for text that was not drawn.
  return vertices ? S_OK : hr;
}

HRESULT VlxFont::DrawTextAspectCorrected(float x, float y, float lineHeight, std::uint32_t colour, const char* text,
                                         float z, int technique) {
  float width = 0, height = 0;
  auto* direct = dynamic_cast<VlxVideoManagerDirectGraphics*>(m_video);
  IDirect3DSurface9* target = nullptr;
  // GetRenderTarget adds a reference to the surface, which is released once its size has been
  // read.
  if (direct && direct->GetDevice() && SUCCEEDED(direct->GetDevice()->GetRenderTarget(0, &target)) && target) {
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    target->Release();
    width = float(desc.Width);
    height = float(desc.Height);
  } else if (m_video) {
    D3DVIEWPORT9 viewport{};
    if (SUCCEEDED(m_video->GetViewport(&viewport))) {
      width = float(viewport.Width);
      height = float(viewport.Height);
    }
  }
  // A 1280 x 720 target with lineHeight 0.1 gives glyphHeight 0.1 x 1.78 ≈ 0.178; a zero height
  // falls back to aspect 1.
  const float aspect = height > 0 ? width / height : 1.0f;
  // fabs keeps the glyph height positive when lineHeight is negative.
  return DrawText(x, y, std::fabs(lineHeight) * aspect, lineHeight, colour, text, z, technique);
}

HRESULT VlxFont::OnLostDevice() {
  if (m_effect) m_effect->OnLostDevice();
  return S_OK;
}

HRESULT VlxFont::OnResetDevice() {
  if (m_effect) m_effect->OnResetDevice();
  return S_OK;
}
