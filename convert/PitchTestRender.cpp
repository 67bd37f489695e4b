/*
 * Draws a pitch test sheet: an odd number of strips placed side by side, each a column of
 * one-lens-high quads textured by a one-pixel-wide texture holding the pattern for one lens. The
 * middle strip uses the model's lens size and each neighbour moves away from it by pitchStep. Init
 * creates the vertex declaration and effect, BuildLineGeometry creates or reuses one vertex buffer
 * shared by all strips, and CreateLineTextures rebuilds the per-strip textures, keeping those
 * whose size still matches. m_colors holds the custom per-row colours, which FillColorList and
 * TrimColorList keep within the rows of a lens.
 */
#include "convert/PitchTestRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert/NovarConvertHost.h"
#include "model/ConvertInfo.h"
#include "render/VlxBaseVideoManager.h"

namespace {

// Five floats per vertex, position x, y, z then u, v, matching the offsets 0 and 12 in Init's
// declaration.
constexpr std::uint32_t kVertexBytes = 20;
// Two triangles of three vertices each per quad.
constexpr std::uint32_t kQuadBytes = 6 * kVertexBytes;



// Quad i: one lens, from y = i to i + 1, v running 0..1 over it.
void WriteStripQuads(float* v, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const float y0 = static_cast<float>(i), y1 = static_cast<float>(i + 1);
    // Triangles (0,y0)(1,y0)(0,y1) and (0,y1)(1,y0)(1,y1); u follows x, and `v` must have room for
    // count * 30 floats.
    const float quad[6][5] = {{0, y0, 0, 0, 0}, {1, y0, 0, 1, 0}, {0, y1, 0, 0, 1},
                              {0, y1, 0, 0, 1}, {1, y0, 0, 1, 0}, {1, y1, 0, 1, 1}};
    for (const auto& vertex : quad)
      for (float f : vertex) *v++ = f;
  }
}

// Returns 1 for n up to 1; 5 gives 8 and 8 stays 8. The 2^30 cap stops the doubling from
// overflowing.
std::int32_t PowerOfTwoAtLeast(std::int32_t n) {
  std::int32_t p = 1;
  while (p < n && p < (1 << 30)) p *= 2;
  return p;
}

}  // namespace

PitchTestRender::PitchTestRender(VlxBaseVideoManager* videoManager, NovarConvertApplication* application)
    : m_videoManager(videoManager), m_application(application) {}

PitchTestRender::~PitchTestRender() { Release(); }

HRESULT PitchTestRender::Init() {
  const VlxVertexElement elements[] = {{0, 0, 3, 1, 1, 0}, {0, 12, 2, 1, 6, 0}, VlxVertexElementEnd()};
  const HRESULT hr = m_videoManager->CreateVertexDeclaration(elements, &m_vertexDeclaration);
  // Init's result depends only on the declaration; the effect is created only when there is an
  // application.
  if (m_application) m_application->CreateEffect("Effects/PitchTestRender.fx", &m_effect, 1);
  return FAILED(hr) ? hr : 0;
}

void PitchTestRender::ReleaseStripTextures() {
  for (_VlxTexture*& t : m_stripTextures) VlxSafeRelease(t);
  m_stripTextures.clear();
  m_stripTextureSizes.clear();
}

// Also run by the destructor; zeroing the quad count makes BuildLineGeometry build anew.
HRESULT PitchTestRender::Release() {
  VlxSafeRelease(m_vertexDeclaration);
  VlxSafeRelease(m_effect);
  VlxSafeRelease(m_stripGeometry);
  m_stripGeometryQuads = 0;
  ReleaseStripTextures();
  return 0;
}

HRESULT PitchTestRender::OnLostDevice() {
  if (m_effect) m_effect->OnLostDevice();
  return 0;
}

HRESULT PitchTestRender::OnResetDevice() {
  if (m_effect) m_effect->OnResetDevice();
  return 0;
}

// 0 when there is no application or model; callers treat a lens size of 0 or less as none.
double PitchTestRender::LenseSize() const {
  const ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  return model ? model->GetLenseSize() : 0.0;
}

std::uint32_t PitchTestRender::Resolution() const {
  const ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  return model ? model->Resolution : 0;
}

void PitchTestRender::FillColorList() {
  const double lens = LenseSize();
  if (!(lens > 0.0)) return;
  // Rows per lens rounded up to even: a Resolution of 600 and a lens size of 7 give ceil(85.7) =
  // 86.
  std::size_t m = static_cast<std::size_t>(std::ceil(Resolution() / lens));
  m += m % 2;
  const bool wasEmpty = m_colors.empty();
  for (std::size_t i = m_colors.size(); i < m; ++i)
    m_colors.push_back(wasEmpty ? (i < m / 2 ? kWhite : kBlack) : m_colors.back());
}

void PitchTestRender::TrimColorList(int* count, int* maximum) {
  const double lens = LenseSize();
  // Twice the whole rows per lens: 600 / 7 gives 85, so at most 170 colours are kept.
  const int most = lens > 0.0 ? 2 * static_cast<int>(Resolution() / lens) : 0;
  while (static_cast<int>(m_colors.size()) > std::max(most, 0)) m_colors.pop_back();
  if (count) *count = static_cast<int>(m_colors.size());
  if (maximum) *maximum = most;
}

std::uint32_t PitchTestRender::GetStripCount(std::uint32_t sheetWidth) const {
  // A step of zero or less would never leave the sheet.
  if (stripWidth <= 0 || std::int64_t{stripWidth} + stripInterval <= 0) return 0;
  std::int64_t n = 1;
  while ((n + 2) * stripWidth + (n + 1) * stripInterval <= std::int64_t{sheetWidth}) n += 2;
  return static_cast<std::uint32_t>(n);
}

double PitchTestRender::GetStripPitch(std::uint32_t s, std::uint32_t n) const {
  // k is the strip's distance left of the middle. With n = 5, step 0.1 and lens 10, strip 0 gets
  // 9.8 and strip 4 gets 10.2.
  const std::int32_t k = static_cast<std::int32_t>((n - 1) / 2) - static_cast<std::int32_t>(s);
  const float step = static_cast<float>(k) * pitchStep;
  return LenseSize() - static_cast<double>(step);
}

float PitchTestRender::GetStripCentre(std::uint32_t s, std::uint32_t n, std::uint32_t sheetWidth) const {
  const float h = static_cast<float>((n - 1) / 2);
  const float pitch = static_cast<float>(stripInterval + stripWidth);
  // Strips are width + interval apart and centred on the sheet: sheet 500, n 3, width 100,
  // interval 20 give centres 130, 250 and 370.
  const float c0 = static_cast<float>(sheetWidth) * 0.5f - h * pitch;
  return c0 + static_cast<float>(s) * pitch;
}

HRESULT PitchTestRender::BuildLineGeometry(std::uint32_t sheetWidth, std::uint32_t sheetHeight,
                                           std::uint32_t resolution) {
  const std::uint32_t n = GetStripCount(sheetWidth);
  if (!n) return E_INVALIDARG;
  // The last strip has the largest pitch and hence the fewest rows per lens, which sets how many
  // quads are needed.
  const double pmax = static_cast<double>(n - 1) * 0.5 * pitchStep + LenseSize();
  const double perLens = Resolution() / pmax;
  // Returns 0 without building when even one row per lens is not reached.
  if (!(perLens >= 1.0) || !std::isfinite(perLens)) return 0;
  const std::int32_t q = static_cast<std::int32_t>(perLens);
  const float height = static_cast<float>(std::uint64_t{sheetHeight} * resolution);
  const double lenses = height / 25.4f / q;
  if (!(lenses < 1e7)) return E_INVALIDARG;
  // Two spare quads beyond the whole lenses that fit the sheet height.
  const std::int32_t quads = 2 + static_cast<std::int32_t>(lenses);
  // An existing buffer is reused if it holds at least the needed quads but no more than ten times
  // as many; the result is 1 whether reused or built.
  if (m_stripGeometry && m_stripGeometryQuads >= quads && m_stripGeometryQuads <= std::int64_t{10} * quads) return 1;

  VlxSafeRelease(m_stripGeometry);
  // Zeroed before creating so a failure below never leaves a stale count.
  m_stripGeometryQuads = 0;
  const std::uint32_t bytes = static_cast<std::uint32_t>(quads) * kQuadBytes;
  HRESULT hr = m_videoManager->CreateVertexBuffer(bytes, &m_stripGeometry);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  hr = m_stripGeometry->Lock(0, bytes, &data);
  if (SUCCEEDED(hr)) {
    WriteStripQuads(static_cast<float*>(data), quads);
    hr = m_stripGeometry->Unlock();
  }
  if (FAILED(hr)) {
    VlxSafeRelease(m_stripGeometry);
    return hr;
  }
  // Recorded only after the buffer is filled and unlocked.
  m_stripGeometryQuads = quads;
  return 1;
}

HRESULT PitchTestRender::FillStripTexture(std::uint32_t s, std::int32_t height, std::int32_t rows, double x, int type,
                                          int colorMode, int pass) {
  _VlxTexture*& texture = m_stripTextures[s];
  VlxSafeRelease(texture);
  // Size recorded first and reset to zero on failure, so CreateLineTextures never reuses a broken
  // slot.
  m_stripTextureSizes[s] = {height, rows};
  HRESULT hr = m_videoManager->CreateTexture(1, static_cast<std::uint32_t>(height), 1, VLX_FMT_A8R8G8B8, &texture, 0);
  if (FAILED(hr)) {
    m_stripTextureSizes[s] = {0, 0};
    return hr;
  }
  // For colour modes other than 1 and 2 the texture is created but left unfilled.
  if (colorMode != 1 && colorMode != 2) return 0;
  VlxLockedRect locked{};
  const RECT area = {0, 0, 1, height};
  hr = texture->LockRect(0, &locked, &area);
  if (FAILED(hr)) {
    VlxSafeRelease(texture);
    m_stripTextureSizes[s] = {0, 0};
    return hr;
  }
  // Rows of the exact pattern's first part; 86 rows for 85.7 rows per lens give ceil(1.0035) = 2.
  const std::int32_t line = static_cast<std::int32_t>(std::ceil(static_cast<float>(rows / x)));
  for (std::int32_t j = 0; j < height; ++j) {
    std::uint32_t argb = 0xFF000000u;
    if (type == kTypeCustom) {
      // Row j takes colour j; rows beyond the list repeat the last colour, and an empty list gives
      // black.
      const ColorElement c = m_colors.empty() ? kBlack
                             : j < static_cast<std::int32_t>(m_colors.size()) ? m_colors[j]
                                                                              : m_colors.back();
      // Mode 1 packs RGB. In mode 2, pass 0 carries C, M, Y in the red, green and blue bytes and
      // pass 1 carries K in red.
      if (colorMode == 1) argb += c.R * 65536u + c.G * 256u + c.B;
      else if (pass == 0) argb += c.C * 65536u + c.M * 256u + c.Y;
      else argb += c.K * 65536u;
    } else {
      const bool first = type == kTypeNormal ? j < rows / 2 : j < line;
      // The first part of a normal lens is white (no ink), the rest black;
      // an exact lens is black in its first part on white.
      const bool black = type == kTypeNormal ? !first : first;
      if (colorMode == 1) argb = black ? 0xFF000000u : 0xFFFFFFFFu;
      else if (pass == 0) argb = 0xFF000000u;
      else argb = black ? 0xFFFF0000u : 0xFF000000u;
    }
    *reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) + std::int64_t{j} * locked.pitch) = argb;
  }
  return texture->UnlockRect(0);
}

HRESULT PitchTestRender::CreateLineTextures(std::uint32_t n, int type, int colorMode, int pass) {
  // Mode 2 always forces a full rebuild.
  if (colorMode == 2) {
    m_texturesValid = 0;
    m_colorsChanged = 1;
  }
  // Everything is dropped when textures are marked invalid, colours changed, or the strip count or
  // type differs; otherwise matching textures are kept.
  if (!m_texturesValid || m_colorsChanged || n != m_stripTextures.size() || type != m_texturesType)
    ReleaseStripTextures();
  // Resizing keeps existing textures; new slots start empty with size zero.
  m_stripTextures.resize(n, nullptr);
  m_stripTextureSizes.resize(n, {0, 0});
  const double resolution = Resolution();
  for (std::uint32_t s = 0; s < n; ++s) {
    const double p = GetStripPitch(s, n);
    // A strip of no pitch is never drawn; its texture is a single row.
    const double x = p > 0.0 ? resolution / p : 1.0;
    // Capped at 1e6 rows; 85.7 rows per lens rounds up to 86.
    std::int32_t rows = static_cast<std::int32_t>(std::ceil(std::min(x, 1e6)));
    // Normal strips get an even row count so their white and black halves are equal.
    if (type == kTypeNormal) rows += rows % 2;
    // Custom strips have one row per colour, and at least one.
    if (type == kTypeCustom) rows = static_cast<std::int32_t>(std::max<std::size_t>(m_colors.size(), 1));
    rows = std::max(rows, 1);
    const std::int32_t height = PowerOfTwoAtLeast(rows);
    if (m_stripTextures[s] && m_stripTextureSizes[s].Height == height && m_stripTextureSizes[s].Rows == rows) continue;
    if (HRESULT hr = FillStripTexture(s, height, rows, x, type, colorMode, pass); FAILED(hr)) {
      m_texturesValid = 0;
      return hr;
    }
  }
  m_texturesType = type;
  m_colorsChanged = 0;
  // Only RGB textures count as valid, so any other mode rebuilds them on the next call.
  m_texturesValid = colorMode == 1 ? 1 : 0;
  return 0;
}
