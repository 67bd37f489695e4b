// The pitch-test sheet: a row of vertical strips, each repeating a pattern
// once per lens at its own lens pitch (lenses per inch), the pitches
// stepping by pitchStep around the project's pitch; every strip labelled
// with its pitch, a reference line at the project's pitch above the strips
// and a title in the top-left corner. Render draws the sheet, or one tile
// of it, into the current render target.
//
// Target space: x from 0 (left edge of the render target) to 1 (right
// edge), y from 0 (top) to 1 (bottom); the caller's world matrix maps it
// to clip space with identity view and projection (VlxRenderToTexture
// does). Main thread only, inside a scene the caller has begun.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/BaseTypes.h"

class NovarConvertApplication;
class VlxBaseVideoManager;
class _VlxEffect;
class _VlxTexture;
class _VlxVertexBuffer;
class _VlxVertexDeclaration;

class PitchTestRender {
 public:
  // One colour of the custom pattern: R, G, B for the RGB mode; C, M, Y, K
  // for the two passes of the CMYK mode.
  struct ColorElement {
    std::uint8_t R, G, B, C, M, Y, K;
  };
  static_assert(sizeof(ColorElement) == 7);
  static constexpr ColorElement kWhite = {255, 255, 255, 0, 0, 0, 0};
  static constexpr ColorElement kBlack = {0, 0, 0, 0, 0, 0, 255};

  // Pattern types.
  static constexpr int kTypeNormal = 0;  // half white, half black a lens
  static constexpr int kTypeExact = 1;   // a black line at the start of each lens
  static constexpr int kTypeCustom = 2;  // the colour list once a lens

  // Neither pointer is owned.
  PitchTestRender(VlxBaseVideoManager* videoManager, NovarConvertApplication* application);
  ~PitchTestRender();
  PitchTestRender(const PitchTestRender&) = delete;
  PitchTestRender& operator=(const PitchTestRender&) = delete;

  // Creates the vertex declaration and loads "Effects/PitchTestRender.fx".
  // 0, or the declaration's creation failure; an effect that cannot be
  // loaded stays null and Render then draws nothing.
  HRESULT Init();
  // Releases the declaration, the effect, the strip geometry and every
  // strip texture. Returns 0.
  HRESULT Release();
  // The effect loses and regains its device state (textures and vertex
  // buffer are managed). Return 0.
  HRESULT OnLostDevice();
  HRESULT OnResetDevice();

  // The colour list changed: the custom textures are made again.
  void SetColorsChanged() { m_colorsChanged = 1; }
  // Grows the colour list to ceil(Resolution / LenseSize) rounded up to an
  // even count: an empty list becomes half white then half black, a list
  // that was not empty repeats its last colour.
  void FillColorList();
  // Shortens the list to at most 2 x (int)(Resolution / LenseSize) colours;
  // count and maximum (each optional) receive the count and that maximum.
  void TrimColorList(int* count, int* maximum);
  std::vector<ColorElement>& GetColors() { return m_colors; }

  // Draws the sheet (preview 1) or one tile of it for a file (preview 0);
  // see the header comment for target space. rotated: the sheet is turned
  // a quarter turn (target (x, y) shows sheet point (y, 1 - x)). Sizes of
  // the sheet in mm, resolution in dpi, the picture and the target in
  // pixels, the target's top-left corner inside the picture; type 0, 1, 2;
  // colour mode 1 RGB, 2 CMYK with pass 0 (C, M, Y and texts) and pass 1
  // (K). Returns 0 after drawing, S_FALSE when nothing is drawn because
  // the largest pitch leaves less than a pixel a lens, E_INVALIDARG (and
  // nothing drawn) when stripWidth is not positive or stripWidth +
  // stripInterval is not positive, E_FAIL when the effect, declaration or
  // application is missing, else the failure of making or filling the
  // strip geometry or a strip texture.
  HRESULT Render(int preview, int rotated, std::uint32_t sheetWidth, std::uint32_t sheetHeight,
                 std::uint32_t resolution, std::uint32_t resolutionAlong, std::uint32_t pictureWidth,
                 std::uint32_t pictureHeight, std::uint32_t targetWidth, std::uint32_t targetHeight,
                 std::int32_t targetLeft, std::int32_t targetTop, int type, int colorMode, int pass);

  // The largest odd strip count (at least 1) whose strips and gaps fit the
  // sheet width; 0 when stripWidth + stripInterval is not positive.
  std::uint32_t GetStripCount(std::uint32_t sheetWidth) const;
  // The pitch of strip s of n: LenseSize - (h - s) x pitchStep, h = (n-1)/2.
  double GetStripPitch(std::uint32_t s, std::uint32_t n) const;
  // Centre of strip s in mm from the sheet's left edge.
  float GetStripCentre(std::uint32_t s, std::uint32_t n, std::uint32_t sheetWidth) const;

  // Internal steps of Render, public for tests. BuildLineGeometry: 1 when
  // the strip geometry suits, 0 when even the largest pitch leaves less
  // than a pixel a lens, a negative code when it cannot be made.
  HRESULT BuildLineGeometry(std::uint32_t sheetWidth, std::uint32_t sheetHeight, std::uint32_t resolution);
  HRESULT CreateLineTextures(std::uint32_t stripCount, int type, int colorMode, int pass);

  struct TextureSize {
    std::int32_t Height;  // a power of two
    std::int32_t Rows;    // rows forming one lens
  };
  const std::vector<TextureSize>& GetStripTextureSizes() const { return m_stripTextureSizes; }
  std::int32_t GetStripGeometryQuads() const { return m_stripGeometryQuads; }
  // Strip s's pattern texture (no reference added), or null.
  _VlxTexture* GetStripTexture(std::uint32_t s) const { return s < m_stripTextures.size() ? m_stripTextures[s] : nullptr; }

  float pitchStep = 0.1f;   // lenses per inch between neighbouring strips
  std::int32_t stripWidth = 10;    // mm
  std::int32_t stripInterval = 5;  // mm

 private:
  void ReleaseStripTextures();
  HRESULT FillStripTexture(std::uint32_t s, std::int32_t height, std::int32_t rows, double pixelsPerLens, int type,
                           int colorMode, int pass);
  double LenseSize() const;
  std::uint32_t Resolution() const;

  VlxBaseVideoManager* m_videoManager;
  NovarConvertApplication* m_application;
  _VlxVertexDeclaration* m_vertexDeclaration = nullptr;
  _VlxEffect* m_effect = nullptr;
  _VlxVertexBuffer* m_stripGeometry = nullptr;
  std::int32_t m_stripGeometryQuads = 0;
  std::vector<_VlxTexture*> m_stripTextures;  // one reference each
  std::vector<TextureSize> m_stripTextureSizes;
  int m_texturesType = 0;
  int m_texturesValid = 0;
  int m_colorsChanged = 0;
  std::vector<ColorElement> m_colors;
};
