// PitchTestRender::Render: the sheet's strips, labels, reference line and
// title in target space.
#include <cmath>
#include <cstdio>

#include "convert/EngineMatrix.h"
#include "convert/NovarConvertHost.h"
#include "convert/PitchTestRender.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxFont.h"

namespace {

// The primitive type handed to DrawPrimitive; each lens is two triangles of it, so a draw of n
// lenses asks for 2 x n primitives.
constexpr std::uint32_t kTriangleList = 4;
// Stride of one strip-geometry vertex, given to SetStreamSource.
constexpr std::uint32_t kVertexBytes = 20;

// Text in target space whose glyphs are `across` units wide a unit of
// glyph height `down`: the font draws square units, so x is pre-scaled.
void DrawSheetText(VlxFont* font, const VlxMatrix& base, float x, float y, float across, float down,
                   std::uint32_t colour, const char* text, int technique) {
  // No font, or a size that is zero, negative or NaN, draws nothing; the negated comparisons also
  // catch NaN.
  if (!font || !(down > 0.0f) || !(across > 0.0f)) return;
  const float aspect = across / down;
  font->SetTransform(EngineScaling(aspect, 1.0f) * base);
  // x is divided by the aspect because the transform multiplies it back: across 0.01 and down 0.02
  // give aspect 0.5, so the text starts at x and each glyph ends up 0.01 wide and 0.02 high.
  font->DrawText(x / aspect, y, down, down, colour, text, 1.0f, technique);
}

}  // namespace

HRESULT PitchTestRender::Render(int preview, int rotated, std::uint32_t sheetWidth, std::uint32_t sheetHeight,
                                std::uint32_t resolution, std::uint32_t resolutionAlong, std::uint32_t pictureWidth,
                                std::uint32_t pictureHeight, std::uint32_t targetWidth, std::uint32_t targetHeight,
                                std::int32_t targetLeft, std::int32_t targetTop, int type, int colorMode, int pass) {
  (void)resolutionAlong;
  // A strip count of 0 marks strip sizes Render refuses; it is tested first, so E_INVALIDARG is
  // returned even when the effect or application is missing.
  if (!GetStripCount(sheetWidth)) return E_INVALIDARG;
  if (!m_effect || !m_vertexDeclaration || !m_application || !sheetWidth || !sheetHeight || !targetWidth ||
      !targetHeight)
    return E_FAIL;

  const VlxMatrix identity = VlxMatrix::Identity();
  // Identity view and projection let the world matrix alone carry target space to clip space.
  m_videoManager->SetTransform(VLX_TRANSFORM_VIEW, &identity);
  m_videoManager->SetTransform(VLX_TRANSFORM_PROJECTION, &identity);
  // The quarter turn: target (x, y) -> (y, 1 - x).
  const VlxMatrix turn = rotated ? VlxMatrix(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1) : identity;

  // The geometry is built before any world matrix is pushed, so its early returns leave nothing to
  // pop.
  const HRESULT built = BuildLineGeometry(sheetWidth, sheetHeight, resolution);
  if (FAILED(built)) return built;
  if (built == 0) return S_FALSE;

  m_videoManager->PushWorldMatrix(&turn, 1, nullptr);
  VlxMatrix base;
  // base is the world after the turn is pushed, so texts are turned together with the strips.
  m_videoManager->GetMatrix(VLX_MATRIX_WORLD, &base);
  VlxFont* font = m_application->GetFont();

  const float sw = static_cast<float>(sheetWidth), sh = static_cast<float>(sheetHeight);
  const float pw = static_cast<float>(pictureWidth), ph = static_cast<float>(pictureHeight);
  const float tw = static_cast<float>(targetWidth), th = static_cast<float>(targetHeight);
  const float left = static_cast<float>(targetLeft), top = static_cast<float>(targetTop);
  // One millimetre of the sheet in target units, across and down.
  const float mmX = pw / sw / tw, mmY = ph / sh / th;

  // The second CMYK pass (black ink) carries no text.
  const bool texts = colorMode == 1 || (colorMode == 2 && pass == 0);
  const std::uint32_t textColour = colorMode == 1 ? 0xFF0000FFu : 0xFF00FFFFu;
  if (texts) {
    char title[600];
    std::snprintf(title, sizeof title, "%s: PitchTest", m_application->GetTitle());
    // Shifting by -left and -top puts the title at the picture's top-left corner, so when a tile
    // does not start there the title falls outside it; glyphs are 3 mm high.
    DrawSheetText(font, base, -left / tw, -top / th, 3.0f * mmX, 3.0f * mmY, textColour, title, colorMode);
  }

  const std::uint32_t n = GetStripCount(sheetWidth);
  HRESULT hr = CreateLineTextures(n, type, colorMode, pass);
  if (FAILED(hr)) {
    // Pops the turn pushed above, so a failed texture leaves the caller's world matrix as it was.
    m_videoManager->PopWorldMatrix(nullptr);
    return hr;
  }
  NovarConvertGUI* gui = m_application->GetConvertGUI();
  const int decimals = gui ? gui->GetPitchDecimals() : 1;
  char format[16];
  // The decimal count is clamped to 0..9; 1 gives the format "%.1lf".
  std::snprintf(format, sizeof format, "%%.%dlf", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals);

  // Sheet height in inches: 20 mm in preview is 0.787 in; a 283-pixel file picture at 360 dpi is
  // 0.786 in.
  const float inches = preview ? sh / 25.4f : ph / static_cast<float>(Resolution());
  const VlxMatrix shiftToTarget = EngineTranslation(-left / tw, -top / th);
  auto lensHeight = [&](double pitch) {
    // Height of one lens in target units: at 360 dpi, 36 lpi and a 283-pixel target, 360 / (283 x
    // 36) covers 10 pixels.
    return static_cast<float>(preview ? ph * 25.4 / (sh * pitch) / th : Resolution() / (th * pitch));
  };
  auto drawLenses = [&](const char* technique, std::uint32_t s, std::uint32_t lenses, const VlxMatrix& world) {
    // Each strip's world is pushed on top of the turn and popped after its draw, so strips do not
    // compound.
    m_videoManager->PushWorldMatrix(&world, 1, nullptr);
    m_videoManager->SetVertexDeclaration(m_vertexDeclaration);
    m_effect->SetTechnique(technique);
    m_effect->SetTexture("texBG", m_stripTextures[s]);
    m_videoManager->SetStreamSource(0, m_stripGeometry, 0, kVertexBytes);
    const auto& size = m_stripTextureSizes[s];
    // Only the Rows of one lens are sampled out of the power-of-two texture height, e.g. 12 of 16.
    const D3DXVECTOR4 scale(1.0f, static_cast<float>(size.Rows) / static_cast<float>(size.Height), 0.0f, 0.0f);
    m_effect->SetVector("fScaleTexture", &scale);
    std::uint32_t passes = 0;
    m_effect->Begin(&passes, 0);
    for (std::uint32_t p = 0; p < passes; ++p) {
      m_effect->BeginPass(p);
      m_videoManager->DrawPrimitive(kTriangleList, 0, 2 * lenses);
      m_effect->EndPass();
    }
    m_effect->End();
    m_videoManager->PopWorldMatrix(nullptr);
  };

  // Strips begin 7 mm down, cut to a whole picture row: 7 / 20 x 283 gives row 99.
  const std::int32_t stripTop = static_cast<std::int32_t>(7.0f / sh * ph);
  for (std::uint32_t s = 0; s < n; ++s) {
    const double pitch = GetStripPitch(s, n);
    // A strip whose pitch is not positive, or whose texture was not made, is skipped, and so is
    // its label.
    if (!(pitch > 0.0) || !m_stripTextures[s]) continue;
    // stripWidth / 2 is integer division: a 10 mm strip centred at 10 mm has its left edge at 0
    // mm.
    const float edge = GetStripCentre(s, n, sheetWidth) - static_cast<float>(stripWidth / 2);
    // Never more lenses than the geometry holds (a file picture may have
    // more pixels per inch than the sheet was counted with).
    const double wanted = std::ceil(inches * pitch);
    const std::uint32_t lenses = static_cast<std::uint32_t>(
        std::min<double>(wanted, static_cast<double>(m_stripGeometryQuads)));
    // x is scaled to the strip width and y to one lens, then moved to the strip's edge and top and
    // shifted for the tile.
    const VlxMatrix world = EngineScaling(static_cast<float>(stripWidth) / sw * pw / tw, lensHeight(pitch)) *
                            EngineTranslation(edge / sw * pw / tw, static_cast<float>(stripTop) / th) * shiftToTarget;
    drawLenses("RenderScene", s, lenses, world);

    if (texts) {
      char label[64];
      // The pitch passes through float before printing, so it is shown at float precision.
      std::snprintf(label, sizeof label, format, static_cast<double>(static_cast<float>(pitch)));
      // Label glyphs are a fifth of the strip width (2 mm for 10 mm) and sit 4 mm down.
      const float glyph = static_cast<float>(stripWidth) / 5.0f;
      DrawSheetText(font, base, (edge / sw * pw - left) / tw, (4.0f / sh * ph - top) / th, glyph * mmX, glyph * mmY,
                    textColour, label, colorMode);
    }
  }

  // The reference line: one lens of the middle strip across the sheet.
  const std::uint32_t middle = (n - 1) / 2;
  // The middle strip has the project's pitch, so its texture and lens height draw one lens across
  // the whole picture width, 6 mm down.
  if (m_stripTextures[middle] && LenseSize() > 0.0) {
    const std::int32_t lineTop = static_cast<std::int32_t>(6.0f / sh * ph);
    const VlxMatrix world = EngineScaling(pw / tw, lensHeight(LenseSize())) *
                            EngineTranslation(0.0f, static_cast<float>(lineTop) / th) * shiftToTarget;
    drawLenses("RenderSceneLine", middle, 1, world);
  }
  // Pops the turn pushed before the strips.
  m_videoManager->PopWorldMatrix(nullptr);
  return 0;
}
