// Single-byte text drawn with a bitmap font: a texture of 256 glyph cells
// (render/VlxFontImage.h), one textured quad per glyph, through an effect
// the font holds itself. The colour comes from the vertices, the coverage
// from the texture's alpha; technique 2 inverts the colour for the CMYK
// passes of a generation. Used inside the application's render lock.
#pragma once

#include <cstdint>

#include "framework/VlxBaseObject.h"
#include "framework/VlxMatrix.h"
#include "platform/win32/ResultCodes.h"
#include "render/VlxFontImage.h"

class VlxBaseVideoManager;
class _VlxTexture;
class _VlxVertexBuffer;
class _VlxVertexDeclaration;
class _VlxEffect;

class VlxFont : public VlxBaseObject {
 public:
  static constexpr int kTechniqueRgb = 1;
  static constexpr int kTechniqueCmyk = 2;
  // 300 vertices of 28 bytes: x, y, z, w, ARGB colour, u, v.
  static constexpr std::uint32_t kVertexSize = 28;
  static constexpr std::uint32_t kBufferVertices = 300;

  // Creates the declaration, the vertex buffer and the effect; their
  // failures show later as DrawText's E_FAIL. The transform is the identity.
  explicit VlxFont(VlxBaseVideoManager* video);
  // Releases the resources (Release); the object itself is deleted by its
  // owner or by the last VlxBaseObject::Release.
  ~VlxFont() override;

  // Takes the glyph table and texels of a plain font image of `length`
  // bytes into a new A4R4G4B4 texture. Width, height and length are checked
  // against each other before any texel is read. Returns 0; E_INVALIDARG
  // (nothing changed) for a null image, an image shorter than its texels
  // say, a zero width or height, or a glyph cell that is not finite or has
  // no height; else the texture creation's error.
  HRESULT CreateFromMemory(const void* image, std::uint64_t length);
  // The same from a plain file; E_FAIL when it cannot be read.
  HRESULT CreateFromFile(const char* path);

  // The matrix that takes drawing units to clip space ("matTransform").
  void SetTransform(const VlxMatrix& m) { m_transform = m; }

  // Draws `text` from the pen at (x, y), each glyph `glyphHeight` high and
  // as wide as its cell's proportions in texture coordinates say (font
  // textures are square, so these are its proportions in texels). Texts are UTF-8: valid UTF-8 is
  // mapped onto the font's code page (Windows-1251, '?' for characters it
  // lacks); any other text is taken byte by byte as code-page bytes. '\n'
  // returns the pen to x and moves it down `lineHeight`, spaces only move
  // it. Byte values index the glyph table as unsigned numbers. Technique 1
  // selects "TechRGB", 2 "TechCMYK", any other keeps the current one. One
  // draw per 50 glyphs. Returns 0; E_FAIL when the effect, declaration or
  // buffer could not be created; a failing buffer lock's error.
  HRESULT DrawText(float x, float y, float glyphHeight, float lineHeight, std::uint32_t colour, const char* text,
                   float z, int technique);
  // DrawText with glyph height |lineHeight| x width / height of the current
  // render target 0 (the viewport when the device gives none), so that
  // glyphs keep their proportions in a target of any shape.
  HRESULT DrawTextAspectCorrected(float x, float y, float lineHeight, std::uint32_t colour, const char* text,
                                  float z, int technique);

  // Pass device loss and reset to the effect (the texture and buffer are
  // managed). Return 0.
  HRESULT OnLostDevice();
  HRESULT OnResetDevice();

  // Each releases the vertex buffer and creates it again (8,400 bytes,
  // empty); the program itself does not call them. Return the creation's
  // result; on failure the font has no buffer and DrawText gives E_FAIL.
  HRESULT InvalidateDeviceObjects();
  HRESULT RestoreDeviceObjects();

  // Releases the declaration, the effect, the texture and the vertex
  // buffer, clearing each. Returns 0. (This hides VlxBaseObject::Release:
  // through a VlxFont pointer it frees the resources, not the object.)
  HRESULT Release();

  std::uint32_t GetTextureWidth() const { return m_textureWidth; }
  std::uint32_t GetTextureHeight() const { return m_textureHeight; }
  std::uint32_t GetSpacing() const { return m_spacing; }
  const VlxFontGlyph& GetGlyph(unsigned char c) const { return m_glyphs[c]; }

 private:
  HRESULT RecreateVertexBuffer();

  VlxBaseVideoManager* m_video;  // not owned
  _VlxTexture* m_texture = nullptr;
  _VlxVertexBuffer* m_buffer = nullptr;
  _VlxVertexDeclaration* m_declaration = nullptr;
  VlxFontGlyph m_glyphs[kVlxFontGlyphCount] = {};
  _VlxEffect* m_effect = nullptr;
  std::uint32_t m_textureWidth = 0;
  std::uint32_t m_textureHeight = 0;
  std::uint32_t m_spacing = 0;
  VlxMatrix m_transform = VlxMatrix::Identity();
};
