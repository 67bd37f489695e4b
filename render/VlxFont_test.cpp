// The bitmap font drawing into a render target on a real (llvmpipe)
// device, with a small hand-made font image and with the font the build
// draws.
#include "render/VlxFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "framework/AesCipher.h"
#include "render/VlxRenderToTexture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestVideo.h"

namespace {

// A 32 x 32 font image, spacing 1 texel, every cell the top 16 rows:
//   byte 0 and every unlisted byte: x 0..4, transparent
//   ' '  : x 22..28, transparent (the pen moves 4)
//   'A'  : x 4..12,  columns ".######."
//   'B'  : x 12..18, columns ".#.##."  (a hole shows where B lies)
//   0xC9 : x 18..22, columns ".##."
struct CellSpec {
  int byte, x;
  const char* columns;
};
const CellSpec kCells[] = {{0, 0, "...."}, {' ', 22, "......"}, {'A', 4, ".######."}, {'B', 12, ".#.##."},
                           {0xC9, 18, ".##."}};
constexpr int kW = 32, kH = 32, kCellRows = 16;

void PutU32(std::vector<BYTE>* out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = BYTE(v >> (8 * i));
}
void PutF32(std::vector<BYTE>* out, std::size_t at, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(out, at, bits);
}
void PutGlyph(std::vector<BYTE>* image, int byte, float u0, float v0, float u1, float v1) {
  const std::size_t at = kVlxFontGlyphTableOffset + std::size_t(byte) * 16;
  PutF32(image, at, u0);
  PutF32(image, at + 4, v0);
  PutF32(image, at + 8, u1);
  PutF32(image, at + 12, v1);
}

std::vector<BYTE> MakeFontImage() {
  std::vector<BYTE> image(kVlxFontTexelOffset + kW * kH * 2, 0);
  PutU32(&image, 0, kW);
  PutU32(&image, 4, kH);
  PutU32(&image, 8, 1);
  const float cellV = float(kCellRows) / kH;
  for (int b = 0; b < 256; ++b) PutGlyph(&image, b, 0, 0, 4.0f / kW, cellV);
  for (const CellSpec& c : kCells) {
    const int width = int(std::strlen(c.columns));
    PutGlyph(&image, c.byte, float(c.x) / kW, 0, float(c.x + width) / kW, cellV);
    for (int y = 0; y < kCellRows; ++y)
      for (int i = 0; i < width; ++i) {
        const std::uint16_t texel = c.columns[i] == '#' ? 0xFFFF : 0x0FFF;
        const std::size_t at = kVlxFontTexelOffset + (std::size_t(y) * kW + c.x + i) * 2;
        image[at] = BYTE(texel);
        image[at + 1] = BYTE(texel >> 8);
      }
  }
  return image;
}

// Drawing units are the target's pixels, y downwards; quad edges fall on
// pixel edges (the device keeps Direct3D 9's pixel centres).
VlxMatrix PixelTransform(float w, float h) {
  return VlxMatrix(2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 1, 0, -1 - 1 / w, 1 + 1 / h, 0, 1);
}

class CountingVideo : public VlxVideoManagerDirectGraphics {
 public:
  HRESULT DrawPrimitive(std::uint32_t kind, std::uint32_t start, std::uint32_t count) override {
    draws.push_back(count);
    return VlxVideoManagerDirectGraphics::DrawPrimitive(kind, start, count);
  }
  std::vector<std::uint32_t> draws;
};

class FontTest : public TestVideoFixtureOf<CountingVideo> {
 protected:
  static constexpr std::uint32_t kTargetW = 64, kTargetH = 48;

  void SetUp() override {
    TestVideoFixtureOf<CountingVideo>::SetUp();
    ASSERT_EQ(video->CreateTexture(kTargetW, kTargetH, 1, VLX_FMT_A8R8G8B8, &target, 1), S_OK);
    font = new VlxFont(video);
    const std::vector<BYTE> image = MakeFontImage();
    ASSERT_EQ(font->CreateFromMemory(image.data(), image.size()), S_OK);
    font->SetTransform(PixelTransform(kTargetW, kTargetH));
  }
  void TearDown() override {
    delete font;
    VlxSafeRelease(target);
    TestVideoFixtureOf<CountingVideo>::TearDown();
  }

  // Clears the target to `background`, runs `draw` into it and reads it back.
  template <class Draw>
  std::vector<DWORD> Render(DWORD background, Draw draw) {
    {
      // No depth buffer: the device's is smaller than the target.
      VlxRenderToTexture scope(video, target->GetNativeTexture(), nullptr, 1, 1);
      video->Clear(VLX_CLEAR_TARGET, background, 1, 0);
      video->draws.clear();
      draw();
    }
    return ReadTarget(target->GetNativeTexture());
  }
  // '#' where the red channel is lit, '.' where it is dark, '?' between.
  static std::string Row(const std::vector<DWORD>& px, int y, int from, int to) {
    std::string s;
    for (int x = from; x < to; ++x) {
      const int r = (px[std::size_t(y) * kTargetW + x] >> 16) & 0xFF;
      s += r > 200 ? '#' : r < 55 ? '.' : '?';
    }
    return s;
  }

  _VlxTexture* target = nullptr;
  VlxFont* font = nullptr;
};

TEST_F(FontTest, GlyphsSitAtThePenAndOverlapByTheirMargins) {
  // Pen at x 10: the first quad starts one margin (1 px) earlier; after each
  // glyph the pen moves its cell width less both margins.
  const std::vector<DWORD> px = Render(0xFF000000, [&] {
    EXPECT_EQ(font->DrawText(10, 4, 16, 16, 0xFFFF0000, "AB\nB\xC9", 0, VlxFont::kTechniqueRgb), S_OK);
  });
  for (int y : {4, 11, 19}) EXPECT_EQ(Row(px, y, 0, 24), "..........#######.##....") << "row " << y;
  EXPECT_EQ(Row(px, 3, 0, 24), std::string(24, '.'));
  // Second line: back to the pen start, 16 px lower; byte 0xC9 is a glyph
  // of its own (indexed as 201, not as a negative number).
  for (int y : {20, 35}) EXPECT_EQ(Row(px, y, 0, 24), "..........#.####........") << "row " << y;
  EXPECT_EQ(Row(px, 36, 0, 24), std::string(24, '.'));
  EXPECT_EQ(video->draws, std::vector<std::uint32_t>{8});
}

TEST_F(FontTest, Utf8TextIsDrawnWithTheCodePageCells) {
  // U+0419 (UTF-8 D0 99) is byte 0xC9 of Windows-1251: both texts must give
  // the same pixels, and the UTF-8 text must not be drawn as two bytes.
  const std::vector<DWORD> bytes = Render(0xFF000000, [&] {
    EXPECT_EQ(font->DrawText(10, 4, 16, 16, 0xFFFF0000, "B\xC9", 0, VlxFont::kTechniqueRgb), S_OK);
  });
  const std::vector<DWORD> utf8 = Render(0xFF000000, [&] {
    EXPECT_EQ(font->DrawText(10, 4, 16, 16, 0xFFFF0000, "B\xD0\x99", 0, VlxFont::kTechniqueRgb), S_OK);
  });
  EXPECT_EQ(Row(utf8, 10, 0, 24), Row(bytes, 10, 0, 24));
  EXPECT_EQ(Row(utf8, 10, 0, 24), "..........#.####........");
  EXPECT_EQ(video->draws, std::vector<std::uint32_t>{4}) << "two glyphs, not three";
}

TEST_F(FontTest, SpacesMoveThePenWithoutDrawing) {
  const std::vector<DWORD> px = Render(0xFF000000, [&] {
    EXPECT_EQ(font->DrawText(10, 4, 16, 16, 0xFFFF0000, "A B", 0, VlxFont::kTechniqueRgb), S_OK);
  });
  // A at 9..17, the pen then at 15, the space moves it to 19, B at 19..25.
  EXPECT_EQ(Row(px, 10, 0, 28), "..........######....#.##....");
  EXPECT_EQ(video->draws, std::vector<std::uint32_t>{4});
}

TEST_F(FontTest, OneDrawPerFiftyGlyphs) {
  struct Case {
    std::string text;
    std::vector<std::uint32_t> draws;
  } cases[] = {
      {"", {}},
      {"  \n \n", {}},
      {"A", {2}},
      {std::string(50, 'A'), {100}},
      {std::string(51, 'A'), {100, 2}},
      {std::string(120, 'B'), {100, 100, 40}},
      {std::string(50, 'A') + "\n" + std::string(10, ' '), {100}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.text.size() << " bytes");
    const std::vector<DWORD> px = Render(0xFF000000, [&] {
      EXPECT_EQ(font->DrawText(10, 4, 16, 16, 0xFFFF0000, k.text.c_str(), 0, VlxFont::kTechniqueRgb), S_OK);
    });
    EXPECT_EQ(video->draws, k.draws);
    if (k.draws.empty()) {
      for (DWORD p : px) ASSERT_EQ(p, 0xFF000000u) << "nothing drawn";
    }
  }
}

TEST_F(FontTest, GlyphsAfterAFullBufferLandWhereTheyBelong) {
  // The 51st glyph is drawn from the refilled buffer, on the second line.
  const std::string text = std::string(50, 'A') + "\nB";
  const std::vector<DWORD> px = Render(0xFF000000, [&] {
    EXPECT_EQ(font->DrawText(10, 4, 16, 16, 0xFFFF0000, text.c_str(), 0, VlxFont::kTechniqueRgb), S_OK);
  });
  EXPECT_EQ(video->draws, (std::vector<std::uint32_t>{100, 2}));
  EXPECT_EQ(Row(px, 28, 0, 16), "..........#.##..");
}

TEST_F(FontTest, TechniquesDrawOrInvertTheVertexColour) {
  struct Case {
    int technique;
    DWORD colour;
    DWORD want;  // RGB where the glyph covers
  } cases[] = {
      {VlxFont::kTechniqueRgb, 0xFFFFFFFF, 0xFFFFFF},  {VlxFont::kTechniqueCmyk, 0xFFFFFFFF, 0x000000},
      {VlxFont::kTechniqueCmyk, 0xFF000000, 0xFFFFFF}, {VlxFont::kTechniqueCmyk, 0xFF336699, 0xCC9966},
      {VlxFont::kTechniqueRgb, 0xFF336699, 0x336699},
      {0, 0xFFFFFFFF, 0xFFFFFF},  // keeps the technique of the draw before (RGB)
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "technique " << k.technique << " colour " << std::hex << k.colour);
    const std::vector<DWORD> px = Render(0xFF808080, [&] {
      EXPECT_EQ(font->DrawText(10, 4, 16, 16, k.colour, "A", 0, k.technique), S_OK);
    });
    EXPECT_EQ(px[10 * kTargetW + 12] & 0xFFFFFF, k.want);
    EXPECT_EQ(px[10 * kTargetW + 9] & 0xFFFFFF, 0x808080u) << "the transparent margin stays background";
  }
  // Technique 0 after a CMYK draw keeps inverting.
  const std::vector<DWORD> px = Render(0xFF808080, [&] {
    font->DrawText(10, 4, 16, 16, 0xFFFFFFFF, "A", 0, VlxFont::kTechniqueCmyk);
    font->DrawText(10, 24, 16, 16, 0xFFFFFFFF, "A", 0, 0);
  });
  EXPECT_EQ(px[30 * kTargetW + 12] & 0xFFFFFF, 0x000000u);
}

TEST_F(FontTest, VertexAlphaScalesTheCoverage) {
  const std::vector<DWORD> px = Render(0xFF000000, [&] {
    font->DrawText(10, 4, 16, 16, 0x80FFFFFF, "A", 0, VlxFont::kTechniqueRgb);
  });
  const int g = (px[10 * kTargetW + 12] >> 8) & 0xFF;
  EXPECT_NEAR(g, 128, 2);
}

TEST_F(FontTest, AspectCorrectedGlyphsFollowTheTargetShape) {
  // 64 x 48 target: glyph height = |line height| x 4 / 3.
  const std::vector<DWORD> corrected = Render(0xFF000000, [&] {
    EXPECT_EQ(font->DrawTextAspectCorrected(10, 4, 12, 0xFFFF0000, "AB", 0, VlxFont::kTechniqueRgb), S_OK);
  });
  const std::vector<DWORD> plain = Render(0xFF000000, [&] {
    font->DrawText(10, 4, 16, 12, 0xFFFF0000, "AB", 0, VlxFont::kTechniqueRgb);
  });
  EXPECT_EQ(corrected, plain);
  EXPECT_EQ(Row(corrected, 10, 0, 24), "..........#######.##....");
  // A negative line height draws upwards with the same glyph widths.
  const std::vector<DWORD> upwards = Render(0xFF000000, [&] {
    EXPECT_EQ(font->DrawTextAspectCorrected(10, 40, -12, 0xFFFF0000, "AB", 0, VlxFont::kTechniqueRgb), S_OK);
  });
  EXPECT_EQ(Row(upwards, 34, 0, 24), "..........#######.##....");
  EXPECT_EQ(Row(upwards, 41, 0, 24), std::string(24, '.'));
}

TEST_F(FontTest, DeviceLossKeepsTheFontAndReleaseEndsDrawing) {
  EXPECT_EQ(font->OnLostDevice(), S_OK);
  EXPECT_EQ(font->OnResetDevice(), S_OK);
  std::vector<DWORD> px = Render(0xFF000000, [&] {
    EXPECT_EQ(font->DrawText(10, 4, 16, 16, 0xFFFF0000, "A", 0, VlxFont::kTechniqueRgb), S_OK);
  });
  EXPECT_EQ(Row(px, 10, 0, 18), "..........######..");
  EXPECT_EQ(font->Release(), S_OK);
  px = Render(0xFF000000, [&] {
    EXPECT_EQ(font->DrawText(10, 4, 16, 16, 0xFFFF0000, "A", 0, VlxFont::kTechniqueRgb), E_FAIL);
  });
  EXPECT_TRUE(video->draws.empty());
  // A font without an image draws nothing either.
  VlxFont empty(video);
  EXPECT_EQ(empty.DrawText(0, 0, 16, 16, 0xFFFFFFFF, "A", 0, 1), E_FAIL);
}

// A glyph is as wide as its cell's proportions in texture coordinates: on
// a texture twice as wide as high, an 8 x 16 texel cell drawn 16 high is
// 4 wide, not 8.
TEST_F(FontTest, GlyphWidthsComeFromTextureCoordinates) {
  std::vector<BYTE> image = MakeFontImage();
  image.resize(kVlxFontTexelOffset + kW * kCellRows * 2);
  PutU32(&image, 4, kCellRows);
  for (int b = 0; b < 256; ++b) PutF32(&image, kVlxFontGlyphTableOffset + b * 16 + 12, 1.0f);
  VlxFont wide(video);
  ASSERT_EQ(wide.CreateFromMemory(image.data(), image.size()), S_OK);
  wide.SetTransform(PixelTransform(kTargetW, kTargetH));
  const std::vector<DWORD> px = Render(0xFF000000, [&] {
    EXPECT_EQ(wide.DrawText(10, 4, 16, 16, 0xFFFF0000, "A", 0, VlxFont::kTechniqueRgb), S_OK);
  });
  // The quad runs from one margin (1 unit) before the pen to 4 units on.
  const std::string row = Row(px, 10, 0, 20);
  EXPECT_EQ(row.substr(0, 9), std::string(9, '.')) << row;
  EXPECT_NE(row.substr(9, 4), "....") << row;
  EXPECT_EQ(row.substr(13), std::string(7, '.')) << row;
}

TEST_F(FontTest, RecreatingTheVertexBufferKeepsDrawing) {
  for (int which = 0; which < 2; ++which) {
    EXPECT_EQ(which == 0 ? font->InvalidateDeviceObjects() : font->RestoreDeviceObjects(), S_OK);
    const std::vector<DWORD> px = Render(0xFF000000, [&] {
      EXPECT_EQ(font->DrawText(10, 4, 16, 16, 0xFFFF0000, "A", 0, VlxFont::kTechniqueRgb), S_OK);
    });
    EXPECT_EQ(Row(px, 10, 0, 18), "..........######..");
  }
  VlxFont orphan(nullptr);
  EXPECT_EQ(orphan.RestoreDeviceObjects(), E_FAIL);
}

// --- loading ---

TEST_F(FontTest, ImagesAreCheckedBeforeAnyTexelIsRead) {
  const std::vector<BYTE> good = MakeFontImage();
  struct Case {
    const char* what;
    std::uint32_t w, h;
    std::size_t length;  // bytes handed over (the buffer is exactly that long)
    int badGlyph;        // -1 none; else its v1 becomes `badValue`
    float badValue;
    HRESULT want;
  } cases[] = {
      {"exact", kW, kH, good.size(), -1, 0, S_OK},
      {"longer", kW, kH, good.size() + 9, -1, 0, S_OK},
      {"one byte short", kW, kH, good.size() - 1, -1, 0, E_INVALIDARG},
      {"no texels", kW, kH, kVlxFontTexelOffset, -1, 0, E_INVALIDARG},
      {"no glyph table", kW, kH, kVlxFontTexelOffset - 1, -1, 0, E_INVALIDARG},
      {"zero width", 0, kH, good.size(), -1, 0, E_INVALIDARG},
      {"zero height", kW, 0, good.size(), -1, 0, E_INVALIDARG},
      // 65536 x 32768 x 2 is 2^32: 0 in 32 bits.
      {"size wraps in 32 bits", 0x10000, 0x8000, good.size(), -1, 0, E_INVALIDARG},
      {"huge", 0xFFFFFFFF, 0xFFFFFFFF, good.size(), -1, 0, E_INVALIDARG},
      {"NaN cell", kW, kH, good.size(), 'A', std::numeric_limits<float>::quiet_NaN(), E_INVALIDARG},
      {"infinite cell", kW, kH, good.size(), 200, std::numeric_limits<float>::infinity(), E_INVALIDARG},
      {"flat cell", kW, kH, good.size(), 255, 0.0f, E_INVALIDARG},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<BYTE> image(good.begin(), good.begin() + std::min(good.size(), k.length));
    image.resize(k.length, 0);
    if (k.length >= 8) {
      PutU32(&image, 0, k.w);
      PutU32(&image, 4, k.h);
    }
    if (k.badGlyph >= 0) PutF32(&image, kVlxFontGlyphTableOffset + k.badGlyph * 16 + 12, k.badValue);
    VlxFont f(video);
    EXPECT_EQ(f.CreateFromMemory(image.data(), image.size()), k.want);
    EXPECT_EQ(f.GetTextureWidth(), k.want == S_OK ? std::uint32_t(kW) : 0u);
  }
  VlxFont f(video);
  EXPECT_EQ(f.CreateFromMemory(nullptr, 5000), E_INVALIDARG);
  // A refused image leaves the font it had.
  std::vector<BYTE> shortImage(good.begin(), good.end() - 2);
  EXPECT_EQ(font->CreateFromMemory(shortImage.data(), shortImage.size()), E_INVALIDARG);
  EXPECT_EQ(font->GetTextureWidth(), std::uint32_t(kW));
  EXPECT_FLOAT_EQ(font->GetGlyph('A').u0, 4.0f / kW);
}

TEST_F(FontTest, CreateFromFileReadsThePlainImage) {
  TempDir dir;
  const std::vector<BYTE> image = MakeFontImage();
  TempDir::Write(dir.File("font.fnt"), std::string(image.begin(), image.end()));
  VlxFont f(video);
  EXPECT_EQ(f.CreateFromFile(dir.File("missing.fnt").c_str()), E_FAIL);
  ASSERT_EQ(f.CreateFromFile(dir.File("font.fnt").c_str()), S_OK);
  EXPECT_FLOAT_EQ(f.GetGlyph('B').u1, 18.0f / kW);
  EXPECT_FLOAT_EQ(f.GetGlyph(0xC9).u0, 18.0f / kW);
  TempDir::Write(dir.File("cut.fnt"), std::string(image.begin(), image.begin() + 5000));
  EXPECT_EQ(f.CreateFromFile(dir.File("cut.fnt").c_str()), E_INVALIDARG);
}

// The font the build draws from Liberation Sans and enciphers beside the
// program.
TEST_F(FontTest, TheBuiltFontLoadsAndDraws) {
  const char* bin = std::getenv("ORVALEN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  std::ifstream in(std::string(bin) + "/bin/Fonts/font.fnt", std::ios::binary);
  ASSERT_TRUE(in) << "the build makes bin/Fonts/font.fnt";
  const std::vector<std::uint8_t> container((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(container.size(), 4u);
  std::vector<std::uint8_t> plain(container.size() - 4);
  std::uint32_t length = 0;
  ASSERT_EQ(AesDecryptBuffer(container.data(), plain.data(), std::uint32_t(container.size()), &length), S_OK);
  VlxFont real(video);
  ASSERT_EQ(real.CreateFromMemory(plain.data(), length), S_OK);

  const float h = float(real.GetTextureHeight()), w = float(real.GetTextureWidth());
  const float cellHeight = (real.GetGlyph(0).v1 - real.GetGlyph(0).v0) * h;
  auto cellWidth = [&](unsigned char c) { return (real.GetGlyph(c).u1 - real.GetGlyph(c).u0) * w; };
  const float margins = 2.0f * float(real.GetSpacing());
  for (int c = 0; c < 256; ++c) {
    const VlxFontGlyph& g = real.GetGlyph(static_cast<unsigned char>(c));
    EXPECT_FLOAT_EQ((g.v1 - g.v0) * h, cellHeight) << "every cell is a whole line, byte " << c;
    EXPECT_TRUE(g.u0 >= 0 && g.u1 <= 1 && g.v0 >= 0 && g.v1 <= 1) << c;
  }
  // Control codes and undefined bytes do not move the pen; letters do.
  for (unsigned char c : {0x00, 0x09, 0x0A, 0x1F, 0x7F, 0x98}) EXPECT_FLOAT_EQ(cellWidth(c), margins) << int(c);
  // Latin letters, the euro sign, Cyrillic capitals and small letters.
  for (int c : {int(' '), int('i'), int('A'), 0x88, 0x80, 0xC0, 0xC9, 0xDF, 0xFF})
    EXPECT_GT(cellWidth(static_cast<unsigned char>(c)), margins) << c;
  EXPECT_GT(cellWidth(0xC6 /* Zhe */), cellWidth(0xE3 /* small ghe */));
  EXPECT_GT(cellWidth('W'), cellWidth('i'));
  EXPECT_FLOAT_EQ(cellWidth(0xA0), cellWidth(' ')) << "no-break space";

  // "Hi" one cell high at (8, 8): lit pixels only inside its box, and some.
  real.SetTransform(PixelTransform(kTargetW, kTargetH));
  const float scale = 24.0f / cellHeight;  // glyphs 24 px high
  const float boxRight = 8 + (cellWidth('H') + cellWidth('i') - 2 * margins) * scale + margins * scale;
  const std::vector<DWORD> px = Render(0xFF000000, [&] {
    EXPECT_EQ(real.DrawText(8, 8, 24, 24, 0xFFFFFFFF, "Hi", 0, VlxFont::kTechniqueRgb), S_OK);
  });
  int lit = 0;
  for (std::uint32_t y = 0; y < kTargetH; ++y)
    for (std::uint32_t x = 0; x < kTargetW; ++x) {
      if (((px[y * kTargetW + x] >> 16) & 0xFF) < 128) continue;
      ++lit;
      EXPECT_TRUE(x >= 8 - margins * scale && x < boxRight && y >= 8 && y < 32) << x << "," << y;
    }
  EXPECT_GT(lit, 40);
}

}  // namespace
