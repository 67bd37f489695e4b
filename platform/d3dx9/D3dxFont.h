// The D3DX font: text drawn as sprites from a glyph atlas texture, the
// glyphs rendered by FreeType from the installed font that fontconfig
// picks for the face name. "Arial" is served by Liberation Sans, which has
// Arial's metrics; other names go through fontconfig's own matching.
//
// Texts are "ANSI" texts, which are UTF-8 here; a byte that does not start
// valid UTF-8 is taken as the Windows-1252 character of that byte.
// Characters are placed one after the other by their advances (no
// kerning), so the advances of D3dxFontMetrics give the exact positions.
#pragma once

#include <string>

#include "platform/d3dx9/D3dxSprite.h"
#include "platform/d3dx9/D3dxTexture.h"
#include "platform/win32/TextFormat.h"

class ID3DXFont : public IUnknown {
 public:
  // Adds a reference to the device.
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // A device-context handle standing for this font, valid while the font
  // lives; D3dxFontMetricsFromDC reads the font's measurements from it.
  // It is no GDI context: GDI calls reject it.
  virtual HDC GetDC() = 0;
  // Draws count bytes of text (-1, or a count past the end: up to the
  // terminating NUL) into rect
  // with the DT_ format flags, the glyphs' coverage multiplied by color
  // (ARGB). With a sprite the glyphs join its open batch (the caller's
  // Begin/End and render state); without one the font uses a sprite of its
  // own with alpha blending.
  // Layout: lines break at '\n' ("\r\n" counts once) unless DT_SINGLELINE;
  // DT_WORDBREAK also breaks before a word that would cross the right edge
  // (a word wider than the rectangle stays whole); DT_LEFT/DT_CENTER/
  // DT_RIGHT place each line, DT_TOP/DT_VCENTER/DT_BOTTOM the block of
  // lines (also with more than one line); lines are Height() apart.
  // Glyphs are cut at the rectangle unless DT_NOCLIP. DT_CALCRECT draws
  // nothing and sets rect to the box of the laid-out text: left and right
  // around the lines as they are placed, top kept, bottom = top + the
  // text's height. A null rect stands for an empty rectangle at (0, 0)
  // (with DT_NOCLIP, or DT_CALCRECT, the usual way of using it).
  // Returns the text's height in pixels (lines x line height), with
  // DT_VCENTER or DT_BOTTOM the distance from rect's top to the bottom of
  // the drawn text; 0 on failure or for an empty text.
  virtual INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                        D3DCOLOR color) = 0;
  // Before a device Reset: the font's own sprite lets go of the device.
  virtual HRESULT OnLostDevice() = 0;
  // After a successful Reset.
  virtual HRESULT OnResetDevice() = 0;
};

// height: GDI's meaning: negative = character (em) height in pixels,
// positive = cell height (ascent + descent), 0 = a default of 16 pixels
// cell. width 0 keeps the face's proportions, else the average character
// width in pixels. weight FW_* (bold from 600 on). mipLevels: the glyph
// atlas has one level whatever is asked. charSet and pitchAndFamily steer
// the choice of face when the name is not found (a face with the character
// set's letters; FF_ROMAN serif, FF_MODERN or FIXED_PITCH monospace, others
// sans); NONANTIALIASED_QUALITY draws without anti-aliasing; the output
// precision is not used.
// *font is null on failure: D3DERR_INVALIDCALL for a null device or out
// pointer,
// D3DXERR_INVALIDDATA when no font file can be found or opened.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const char* faceName, ID3DXFont** font);
inline HRESULT D3DXCreateFont(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                              BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                              DWORD pitchAndFamily, const char* faceName, ID3DXFont** font) {
  return D3DXCreateFontA(device, height, width, weight, mipLevels, italic, charSet, outputPrecision, quality,
                         pitchAndFamily, faceName, font);
}

// Measurements of a D3DX font, in whole pixels, for code that lays text
// out itself (the edit box's caret and hit positions).
struct D3dxFontMetrics {
  INT height;    // line height: ascent + descent (GDI's tmHeight)
  INT ascent;    // from the top of a line to the baseline
  INT descent;   // from the baseline to the bottom of a line
  INT emHeight;  // character height (the pixel size of the em square)
  INT averageCharWidth;
  std::string fontFile;  // the font file FreeType reads
  INT faceIndex;         // face within that file
};

// The metrics of the font behind dc (ID3DXFont::GetDC). FALSE when dc is
// not the context of a living D3DX font or metrics is null.
BOOL D3dxFontGetMetrics(HDC dc, D3dxFontMetrics* metrics);
// The advance in pixels of one Unicode character: the distance DrawTextA
// moves on after drawing it. Characters the face lacks have the advance of
// the box drawn in their place; control characters (below U+0020) have 0
// and are not drawn. -1 when dc is not a font's context.
INT D3dxFontGetCharAdvance(HDC dc, char32_t character);
// Advances of count UTF-16 units (a surrogate pair gives the character's
// advance to its first unit and 0 to the second; a lone surrogate counts
// as a missing character). FALSE when dc is not a font's context or a
// pointer is null with count > 0.
BOOL D3dxFontGetAdvances(HDC dc, const WCHAR* text, INT count, INT* advances);
