#include "platform/d3dx9/D3dxFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/d3dx9/testing/D3dxTestDevice.h"
#include "tests/support/RunProgram.h"

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;

struct Ink {
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};  // right and bottom exclusive
  int pixels = 0;
  bool Empty() const { return pixels == 0; }
};

class FontTest : public D3dxTestDevice {
 protected:
  FontTest() {
    bufferWidth = 200;
    bufferHeight = 100;
  }
  void TearDown() override {
    for (ID3DXFont* f : fonts) f->Release();
    D3dxTestDevice::TearDown();
  }
  ID3DXFont* Font(INT height, const char* face = "Arial", UINT weight = FW_NORMAL) {
    ID3DXFont* f = nullptr;
    EXPECT_EQ(D3DXCreateFontA(dev, height, 0, weight, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, face, &f),
              D3D_OK);
    if (f) fonts.push_back(f);
    return f;
  }
  D3dxFontMetrics Metrics(ID3DXFont* f) {
    D3dxFontMetrics m{};
    EXPECT_TRUE(D3dxFontGetMetrics(f->GetDC(), &m));
    return m;
  }
  // Clears, draws the text with the font's own sprite, reads back.
  std::vector<DWORD> Draw(ID3DXFont* f, const char* text, RECT rect, DWORD format, D3DCOLOR color = 0xFFFFFFFF,
                          INT* result = nullptr) {
    Clear(kBlack);
    dev->BeginScene();
    const INT r = f->DrawTextA(nullptr, text, -1, &rect, format, color);
    dev->EndScene();
    if (result) *result = r;
    return ReadBack();
  }
  Ink InkOf(const std::vector<DWORD>& px) const {
    Ink ink;
    for (UINT y = 0; y < bufferHeight; ++y)
      for (UINT x = 0; x < bufferWidth; ++x) {
        if (At(px, x, y) == kBlack) continue;
        ++ink.pixels;
        ink.box.left = std::min<LONG>(ink.box.left, x);
        ink.box.top = std::min<LONG>(ink.box.top, y);
        ink.box.right = std::max<LONG>(ink.box.right, x + 1);
        ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
      }
    return ink;
  }
  std::vector<ID3DXFont*> fonts;
};

std::string FcMatchFile(const char* pattern) {
  const ProgramResult r = RunProgram({"fc-match", "-f", "%{file}", pattern});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST_F(FontTest, FaceNamesMapToInstalledFonts) {
  struct Case {
    const char* face;
    UINT weight;
    const char* fcPattern;  // what fontconfig itself picks for it
    const char* fileHas;
  };
  const Case cases[] = {
      {"Arial", FW_NORMAL, "Liberation Sans", "LiberationSans-Regular"},
      {"arial", FW_BOLD, "Liberation Sans:bold", "LiberationSans-Bold"},
      {"Times New Roman", FW_NORMAL, "Times New Roman", "LiberationSerif-Regular"},
      {"Liberation Mono", FW_NORMAL, "Liberation Mono", "LiberationMono-Regular"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    ID3DXFont* f = Font(-16, c.face, c.weight);
    ASSERT_NE(f, nullptr);
    const D3dxFontMetrics m = Metrics(f);
    EXPECT_EQ(m.fontFile, FcMatchFile(c.fcPattern));
    EXPECT_NE(m.fontFile.find(c.fileHas), std::string::npos) << m.fontFile;
  }
}

TEST_F(FontTest, StyleCharacterSetAndQualityReachTheFace) {
  struct Case {
    const char* what;
    BOOL italic;
    DWORD charSet;
    const char* face;
    const char* fcPattern;
  };
  const Case cases[] = {
      {"italic", TRUE, DEFAULT_CHARSET, "Arial", "Liberation Sans:italic"},
      {"a missing face with Japanese letters", FALSE, 128, "No Such Face", "No Such Face,sans-serif:lang=ja"},
      {"a missing face without", FALSE, DEFAULT_CHARSET, "No Such Face", "No Such Face,sans-serif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ID3DXFont* f = nullptr;
    ASSERT_EQ(D3DXCreateFontA(dev, -16, 0, FW_NORMAL, 1, c.italic, c.charSet, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH, c.face, &f),
              D3D_OK);
    fonts.push_back(f);
    EXPECT_EQ(Metrics(f).fontFile, FcMatchFile(c.fcPattern));
  }
  // Without anti-aliasing every inked pixel is fully covered.
  ID3DXFont* sharp = nullptr;
  ASSERT_EQ(D3DXCreateFontA(dev, -16, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            NONANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial", &sharp),
            D3D_OK);
  fonts.push_back(sharp);
  int partial = 0;
  for (DWORD p : Draw(sharp, "Sharp edges", RECT{5, 5, 195, 95}, 0))
    if (p != kBlack && p != 0xFFFFFFFF) ++partial;
  EXPECT_EQ(partial, 0);
  int smooth = 0;
  for (DWORD p : Draw(Font(-16), "Sharp edges", RECT{5, 5, 195, 95}, 0))
    if (p != kBlack && p != 0xFFFFFFFF) ++smooth;
  EXPECT_GT(smooth, 0);
}

TEST_F(FontTest, HeightSignFollowsGdi) {
  // Liberation Sans has Arial's vertical metrics: Windows ascent 1854 and
  // descent 434 on a 2048 em.
  ID3DXFont* character = Font(-20);
  ID3DXFont* cell = Font(20);
  ASSERT_TRUE(character && cell);
  const D3dxFontMetrics mc = Metrics(character);
  EXPECT_EQ(mc.emHeight, 20);
  EXPECT_EQ(mc.ascent, std::lround(20 * 1854 / 2048.0));
  EXPECT_EQ(mc.descent, std::lround(20 * 434 / 2048.0));
  EXPECT_EQ(mc.height, mc.ascent + mc.descent);
  const D3dxFontMetrics ml = Metrics(cell);
  EXPECT_EQ(ml.height, 20);
  EXPECT_EQ(ml.emHeight, std::lround(20 * 2048 / 2288.0));
  // The capital H is 1409/2048 of the em high: the negative height draws
  // the taller letter.
  const RECT r{10, 10, 190, 90};
  const Ink big = InkOf(Draw(character, "H", r, 0));
  const Ink small = InkOf(Draw(cell, "H", r, 0));
  ASSERT_FALSE(big.Empty());
  ASSERT_FALSE(small.Empty());
  EXPECT_NEAR(big.box.bottom - big.box.top, 20 * 1409 / 2048.0, 1.0);
  EXPECT_NEAR(small.box.bottom - small.box.top, ml.emHeight * 1409 / 2048.0, 1.0);
  // Both stand on the baseline: ascent below the rectangle's top.
  EXPECT_EQ(big.box.bottom, 10 + mc.ascent);
  EXPECT_EQ(small.box.bottom, 10 + ml.ascent);
}

TEST_F(FontTest, AlignmentFlagsPlaceTheTextInsideTheRectangle) {
  ID3DXFont* f = Font(-16);
  ASSERT_NE(f, nullptr);
  const D3dxFontMetrics m = Metrics(f);
  const RECT r{12, 8, 180, 92};
  RECT measured = r;
  ASSERT_EQ(f->DrawTextA(nullptr, "Hix", -1, &measured, DT_CALCRECT, 0xFFFFFFFF), m.height);
  const int w = measured.right - measured.left;
  // Where the ink lies relative to the line box does not depend on where
  // the line is put: compare each placement with the top-left one.
  const Ink base = InkOf(Draw(f, "Hix", r, DT_LEFT | DT_TOP));
  ASSERT_FALSE(base.Empty());
  struct Case {
    const char* what;
    DWORD format;
    int lineX, lineY;
  };
  const int width = r.right - r.left, height = r.bottom - r.top;
  const Case cases[] = {
      {"centred (format 1)", DT_CENTER, r.left + (width - w) / 2, r.top},
      {"right", DT_RIGHT, r.right - w, r.top},
      {"left, vertically centred (format 4)", DT_VCENTER, r.left, r.top + (height - m.height) / 2},
      {"centred both ways (format 5)", DT_CENTER | DT_VCENTER, r.left + (width - w) / 2, r.top + (height - m.height) / 2},
      {"right, vertically centred (format 6)", DT_RIGHT | DT_VCENTER, r.right - w, r.top + (height - m.height) / 2},
      {"bottom right", DT_RIGHT | DT_BOTTOM, r.right - w, r.bottom - m.height},
      {"single line", DT_SINGLELINE | DT_VCENTER, r.left, r.top + (height - m.height) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    INT result = 0;
    const Ink ink = InkOf(Draw(f, "Hix", r, c.format, 0xFFFFFFFF, &result));
    EXPECT_EQ(ink.pixels, base.pixels);
    EXPECT_EQ(ink.box.left - base.box.left, c.lineX - r.left);
    EXPECT_EQ(ink.box.top - base.box.top, c.lineY - r.top);
    EXPECT_GE(ink.box.left, r.left);
    EXPECT_LE(ink.box.right, r.right);
    EXPECT_GE(ink.box.top, r.top);
    EXPECT_LE(ink.box.bottom, r.bottom);
    // The result: the text's height, or with vertical placement the
    // distance from the top to the text's bottom.
    EXPECT_EQ(result, (c.format & (DT_VCENTER | DT_BOTTOM)) ? c.lineY - r.top + m.height : m.height);
  }
}

TEST_F(FontTest, MeasuredRectangleBoundsTheDrawnText) {
  ID3DXFont* f = Font(14);
  ASSERT_NE(f, nullptr);
  const D3dxFontMetrics m = Metrics(f);
  const char* texts[] = {"Lorem ipsum dolor", "W", "two\nlines here"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    RECT rect{20, 30, 20, 30};
    const INT h = f->DrawTextA(nullptr, text, -1, &rect, DT_CALCRECT, 0xFFFFFFFF);
    const int lines = std::string(text).find('\n') == std::string::npos ? 1 : 2;
    EXPECT_EQ(h, lines * m.height);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 30);
    EXPECT_EQ(rect.bottom, 30 + h);
    // Drawn without clipping, the ink spans the measured rectangle: glyph
    // sides lie within a pixel or two of the advances that measure it.
    const Ink ink = InkOf(Draw(f, text, rect, DT_NOCLIP));
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(std::abs(ink.box.left - rect.left), 2);
    EXPECT_LE(std::abs(ink.box.right - rect.right), 2);
    EXPECT_GE(ink.box.top, rect.top);
    EXPECT_LE(ink.box.bottom, rect.bottom);
  }
  // A null text or an empty one measures and draws nothing.
  RECT rect{5, 5, 50, 50};
  EXPECT_EQ(f->DrawTextA(nullptr, "", -1, &rect, DT_CALCRECT, 0xFFFFFFFF), 0);
  EXPECT_EQ(rect.right, 5);
  EXPECT_EQ(rect.bottom, 5);
  EXPECT_EQ(f->DrawTextA(nullptr, nullptr, -1, &rect, 0, 0xFFFFFFFF), 0);
}

TEST_F(FontTest, WordBreakWrapsAtTheRectangleWidth) {
  ID3DXFont* f = Font(-14);
  ASSERT_NE(f, nullptr);
  const D3dxFontMetrics m = Metrics(f);
  const char* text = "wrap these words please";
  RECT one{10, 10, 10, 10};
  f->DrawTextA(nullptr, text, -1, &one, DT_CALCRECT, 0xFFFFFFFF);
  // Half the width: the text needs more lines, each no wider than it.
  const int half = (one.right - one.left) / 2;
  RECT wrapped{10, 10, 10 + half, 10};
  const INT h = f->DrawTextA(nullptr, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK, 0xFFFFFFFF);
  EXPECT_GE(h, 2 * m.height);
  EXPECT_EQ(wrapped.bottom - wrapped.top, h);
  EXPECT_LE(wrapped.right - wrapped.left, half);
  // Drawn: ink on each line band, none right of the rectangle.
  const RECT area{10, 10, 10 + half, 95};
  const std::vector<DWORD> px = Draw(f, text, area, DT_WORDBREAK | DT_NOCLIP);
  const Ink ink = InkOf(px);
  EXPECT_LE(ink.box.right, area.right + 1);
  EXPECT_GT(ink.box.bottom, 10 + m.height);
  EXPECT_LE(ink.box.bottom, 10 + h);
}

TEST_F(FontTest, GlyphsAreCutAtTheRectangleUnlessNoClip) {
  ID3DXFont* f = Font(-20);
  ASSERT_NE(f, nullptr);
  const RECT narrow{30, 20, 45, 60};
  const Ink cut = InkOf(Draw(f, "WWWW", narrow, 0));
  ASSERT_FALSE(cut.Empty());
  EXPECT_GE(cut.box.left, narrow.left);
  EXPECT_LE(cut.box.right, narrow.right);
  const Ink whole = InkOf(Draw(f, "WWWW", narrow, DT_NOCLIP));
  EXPECT_GT(whole.box.right, narrow.right + 20);
  // A rectangle too short for the line cuts it at the bottom.
  const RECT low{30, 20, 190, 28};
  const Ink top = InkOf(Draw(f, "H", low, 0));
  EXPECT_LE(top.box.bottom, low.bottom);
}

TEST_F(FontTest, ColourAndTheCallersSpriteGiveTheSamePixels) {
  ID3DXFont* f = Font(-18);
  ASSERT_NE(f, nullptr);
  const RECT r{10, 10, 190, 90};
  const std::vector<DWORD> own = Draw(f, "Colour", r, DT_CENTER | DT_VCENTER, 0xFFFF8000);
  // Every inked pixel is the colour scaled by coverage; the stems are
  // fully covered.
  bool full = false;
  for (DWORD p : own) {
    if (p == kBlack) continue;
    const DWORD red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
    EXPECT_EQ(blue, 0u);
    EXPECT_NEAR(static_cast<double>(green), red * 128.0 / 255.0, 1.5);
    full = full || p == 0xFFFF8000;
  }
  EXPECT_TRUE(full);
  // The way dialogs draw: blending set by the caller, one sprite batch.
  ID3DXSprite* sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
  Clear(kBlack);
  dev->BeginScene();
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTSAVESTATE), D3D_OK);
  RECT rect = r;
  EXPECT_GT(f->DrawTextA(sprite, "Colour", -1, &rect, DT_CENTER | DT_VCENTER, 0xFFFF8000), 0);
  ASSERT_EQ(sprite->End(), D3D_OK);
  dev->EndScene();
  EXPECT_EQ(ReadBack(), own);
  // Without an open batch the caller's sprite refuses the glyphs.
  EXPECT_EQ(f->DrawTextA(sprite, "Colour", -1, &rect, 0, 0xFFFF8000), 0);
  sprite->Release();
}

TEST_F(FontTest, CountLimitsTheText) {
  ID3DXFont* f = Font(-16);
  ASSERT_NE(f, nullptr);
  const RECT r{10, 10, 190, 90};
  RECT a = r, b = r;
  f->DrawTextA(nullptr, "Hello world", 5, &a, DT_CALCRECT, 0xFFFFFFFF);
  f->DrawTextA(nullptr, "Hello", -1, &b, DT_CALCRECT, 0xFFFFFFFF);
  EXPECT_EQ(a.right, b.right);
  Clear(kBlack);
  dev->BeginScene();
  RECT d = r;
  f->DrawTextA(nullptr, "Hello world", 5, &d, 0, 0xFFFFFFFF);
  dev->EndScene();
  EXPECT_EQ(ReadBack(), Draw(f, "Hello", r, 0));
  // A count past the end of the text stops at its NUL (ASan would see a
  // read past this exact-size block).
  const std::vector<char> exact = {'H', 'i', '\0'};
  RECT c = r, e = r;
  EXPECT_EQ(f->DrawTextA(nullptr, exact.data(), 100, &c, DT_CALCRECT, 0xFFFFFFFF),
            f->DrawTextA(nullptr, "Hi", -1, &e, DT_CALCRECT, 0xFFFFFFFF));
  EXPECT_EQ(c.right, e.right);
}

TEST_F(FontTest, MetricsThroughTheDeviceContext) {
  ID3DXFont* f = Font(-16);
  ASSERT_NE(f, nullptr);
  const HDC dc = f->GetDC();
  ASSERT_NE(dc, nullptr);
  // The advances place the characters exactly where DrawText puts them:
  // their sum is the measured width.
  const WCHAR text[] = u"Hello, w\u00F6rld";
  const int n = static_cast<int>(std::char_traits<char16_t>::length(text));
  std::vector<INT> advances(static_cast<size_t>(n));
  ASSERT_TRUE(D3dxFontGetAdvances(dc, text, n, advances.data()));
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_GT(advances[static_cast<size_t>(i)], 0) << i;
    EXPECT_EQ(advances[static_cast<size_t>(i)], D3dxFontGetCharAdvance(dc, text[i]));
    sum += advances[static_cast<size_t>(i)];
  }
  RECT r{0, 0, 0, 0};
  f->DrawTextA(nullptr, "Hello, w\xC3\xB6rld", -1, &r, DT_CALCRECT, 0xFFFFFFFF);
  EXPECT_EQ(r.right, sum);
  // A wide W, a narrow i; a line feed takes no room.
  EXPECT_GT(D3dxFontGetCharAdvance(dc, U'W'), D3dxFontGetCharAdvance(dc, U'i'));
  EXPECT_EQ(D3dxFontGetCharAdvance(dc, U'\n'), 0);
  // A surrogate pair: the character's advance on its first unit.
  const WCHAR pair[] = {0xD83D, 0xDE00, u'a'};
  INT pa[3] = {-1, -1, -1};
  ASSERT_TRUE(D3dxFontGetAdvances(dc, pair, 3, pa));
  EXPECT_EQ(pa[0], D3dxFontGetCharAdvance(dc, U'\U0001F600'));
  EXPECT_EQ(pa[1], 0);
  EXPECT_EQ(pa[2], D3dxFontGetCharAdvance(dc, U'a'));
  EXPECT_FALSE(D3dxFontGetAdvances(dc, nullptr, 2, pa));
  EXPECT_TRUE(D3dxFontGetAdvances(dc, nullptr, 0, nullptr));
  EXPECT_FALSE(D3dxFontGetMetrics(dc, nullptr));
}

TEST_F(FontTest, DeviceContextOfAFreedFontIsRejected) {
  ID3DXFont* f = nullptr;
  ASSERT_EQ(D3DXCreateFontA(dev, -12, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH, "Arial", &f),
            D3D_OK);
  const HDC dc = f->GetDC();
  D3dxFontMetrics m{};
  EXPECT_TRUE(D3dxFontGetMetrics(dc, &m));
  f->Release();
  EXPECT_FALSE(D3dxFontGetMetrics(dc, &m));
  EXPECT_EQ(D3dxFontGetCharAdvance(dc, U'a'), -1);
  int notAFont = 0;
  EXPECT_FALSE(D3dxFontGetMetrics(reinterpret_cast<HDC>(&notAFont), &m));
  EXPECT_FALSE(D3dxFontGetMetrics(nullptr, &m));
}

TEST_F(FontTest, CreationChecksItsArguments) {
  ID3DXFont* f = reinterpret_cast<ID3DXFont*>(this);
  EXPECT_EQ(D3DXCreateFontA(nullptr, 12, 0, 400, 1, FALSE, 1, 0, 0, 0, "Arial", &f), D3DERR_INVALIDCALL);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(D3DXCreateFontA(dev, 12, 0, 400, 1, FALSE, 1, 0, 0, 0, "Arial", nullptr), D3DERR_INVALIDCALL);
  // An unknown face still gets a font (fontconfig's nearest), a null one
  // the default sans face.
  ASSERT_EQ(D3DXCreateFontA(dev, 12, 0, 400, 1, FALSE, 1, 0, 0, FF_ROMAN, "No Such Face At All", &f), D3D_OK);
  fonts.push_back(f);
  EXPECT_EQ(Metrics(f).fontFile, FcMatchFile("No Such Face At All,serif"));
  ASSERT_EQ(D3DXCreateFontA(dev, 0, 0, 0, 1, FALSE, 1, 0, 0, 0, nullptr, &f), D3D_OK);
  fonts.push_back(f);
  EXPECT_EQ(Metrics(f).height, 16);
  // Sizes far beyond any screen are bounded instead of allocating glyphs
  // of that size.
  ASSERT_EQ(D3DXCreateFontA(dev, -1000000, 0, 400, 1, FALSE, 1, 0, 0, 0, "Arial", &f), D3D_OK);
  fonts.push_back(f);
  EXPECT_LE(Metrics(f).emHeight, 400);
  RECT r{0, 0, 10, 10};
  EXPECT_GT(f->DrawTextA(nullptr, "W", -1, &r, 0, 0xFFFFFFFF), 0);
}

TEST_F(FontTest, DrawsTheSameAfterLossAndReset) {
  ID3DXFont* f = Font(-16);
  ASSERT_NE(f, nullptr);
  const RECT r{10, 10, 190, 90};
  const std::vector<DWORD> before = Draw(f, "Reset", r, DT_CENTER | DT_VCENTER);
  ASSERT_FALSE(InkOf(before).Empty());
  D3d9SimulateDeviceLoss(dev);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  ASSERT_EQ(f->OnLostDevice(), D3D_OK);
  ASSERT_EQ(ResetDevice(), D3D_OK);
  ASSERT_EQ(f->OnResetDevice(), D3D_OK);
  EXPECT_EQ(Draw(f, "Reset", r, DT_CENTER | DT_VCENTER), before);
}

}  // namespace
