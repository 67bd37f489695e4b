/*
 * Tests the texture loaders on a real device: TGA row order from memory, power-of-two rounding and
 * mip averaging of a PNG, errors on junk, truncated or missing input, loading into part of a
 * surface, and refusal or colour conversion of unusual pictures from a fixture folder. Images are
 * either built in memory or written to temporary files, and the fixture deletes those files after
 * each test.
 */
#include "platform/d3dx9/D3dxTexture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// The process id keeps test runs that happen at the same time from sharing files, and TMPDIR is
// used before /tmp when it is set.
std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/orvalen-d3dx-" + std::to_string(getpid()) + "-" + name;
}

// A 2x2 TGA (type 2, 32 bits): top row red, green; bottom row blue, white.
// `topDown` sets the origin bit, otherwise the rows are stored bottom up.
std::string MakeTga(bool topDown) {
  // The header is eighteen bytes: byte 2 is the image type, bytes 12 and 14 are the low bytes of
  // width and height, and byte 16 is the bits per pixel. Each pixel then follows as four bytes in
  // blue, green, red, alpha order.
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 2;
  t[14] = 2;
  t[16] = 32;
  // The low four bits give 8 alpha bits, and 0x20 marks a top-left origin.
  t[17] = static_cast<char>(8 | (topDown ? 0x20 : 0));
  const char top[] = {0, 0, '\xFF', '\xFF', 0, '\xFF', 0, '\xFF'};
  const char bottom[] = {'\xFF', 0, 0, '\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
  if (topDown) {
    t.append(top, 8).append(bottom, 8);
  } else {
    t.append(bottom, 8).append(top, 8);
  }
  return t;
}

class TextureLoadTest : public ::testing::Test {
 protected:
  // A small windowed 4x4 device is enough, because the tests only create and lock textures.
  void SetUp() override {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = 4;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MULTITHREADED, &pp, &dev), D3D_OK);
  }
  void TearDown() override {
    for (const std::string& f : files) std::remove(f.c_str());
    dev->Release();
    d3d->Release();
  }
  // Returns every texel of a level in row-major order from the top. Rows are stepped by Pitch,
  // which may be more than width times four, and each texel is read as a DWORD, so the level must
  // use a 32-bit format.
  std::vector<DWORD> Level(IDirect3DTexture9* t, UINT level) {
    D3DSURFACE_DESC d;
    t->GetLevelDesc(level, &d);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<DWORD> px;
    for (UINT y = 0; y < d.Height; ++y)
      for (UINT x = 0; x < d.Width; ++x)
        px.push_back(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x]);
    t->UnlockRect(level);
    return px;
  }
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
  std::vector<std::string> files;
};

// Both storage orders must come out as the same top-down texels, so a loader that ignored the
// origin bit would swap the rows for one of them.
TEST_F(TextureLoadTest, TgaOriginBitIsHonoured) {
  for (bool topDown : {false, true}) {
    const std::string tga = MakeTga(topDown);
    IDirect3DTexture9* t = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, tga.data(), static_cast<UINT>(tga.size()), D3DX_DEFAULT_NONPOW2,
                                                  D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr, &t),
              D3D_OK)
        << topDown;
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
    EXPECT_EQ(info.Width, 2u);
    const std::vector<DWORD> px = Level(t, 0);
    EXPECT_EQ(px, (std::vector<DWORD>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF})) << "top-down " << topDown;
    t->Release();
  }
}

TEST_F(TextureLoadTest, PngFromImageMagickRoundsToPowersOfTwoWithMips) {
  const std::string png = TempPath("a.png");
  files.push_back(png);
  // 3x5, half-transparent orange, written by ImageMagick.
  const std::string cmd = "convert -size 3x5 'xc:rgba(255,128,0,0.5)' '" + png + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(png.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 3u);
  EXPECT_EQ(info.Height, 5u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, png.c_str(), &t), D3D_OK);
  D3DSURFACE_DESC d;
  t->GetLevelDesc(0, &d);
  // With all defaults, 3x5 rounds up to 4x8, and the chain 4x8, 2x4, 1x2, 1x1 gives four levels.
  EXPECT_EQ(d.Width, 4u);
  EXPECT_EQ(d.Height, 8u);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(t->GetLevelCount(), 4u);
  const std::vector<DWORD> last = Level(t, 3);
  ASSERT_EQ(last.size(), 1u);
  // The 1x1 level averages a uniform image, so it keeps alpha near 128 (half of 255), red 255 and
  // green 128. The tolerance of 2 allows for rounding in each downscale.
  EXPECT_NEAR(static_cast<int>(last[0] >> 24), 128, 2);
  EXPECT_NEAR(static_cast<int>((last[0] >> 16) & 0xFF), 255, 2);
  EXPECT_NEAR(static_cast<int>((last[0] >> 8) & 0xFF), 128, 2);
  t->Release();
}

TEST_F(TextureLoadTest, BadInputGivesErrorsAndNoTexture) {
  // Starts non-null, so the check shows that failure clears the output.
  IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
  const char junk[] = "this is not an image at all";
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, junk, sizeof junk, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                nullptr, &t),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(t, nullptr);
  std::string truncated = MakeTga(true);
  // Twenty bytes keep the whole header but only two of the sixteen pixel bytes.
  truncated.resize(20);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemoryEx(dev, truncated.data(), static_cast<UINT>(truncated.size()),
                                                         D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                                         D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                         nullptr, &t)));
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(dev, "/nonexistent/x.png", &t)));
  EXPECT_EQ(t, nullptr);
}

TEST_F(TextureLoadTest, LoadSurfaceScalesIntoARectangle) {
  const std::string tga = MakeTga(true);
  const std::string path = TempPath("b.tga");
  files.push_back(path);
  std::ofstream(path, std::ios::binary) << tga;
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  IDirect3DSurface9* s = nullptr;
  t->GetSurfaceLevel(0, &s);
  // The rectangle is the bottom-right 2x2 quarter, the same size as the image, so point filtering
  // copies it without scaling. The image's red (0,0) lands at texel (2,2) and its white (1,1) at
  // texel (3,3).
  const RECT r{2, 2, 4, 4};
  ASSERT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, &r, path.c_str(), nullptr, D3DX_FILTER_POINT, 0, nullptr), D3D_OK);
  const std::vector<DWORD> px = Level(t, 0);
  // Texel 0 lies outside the rectangle, so it must stay as the new texture left it, zero.
  EXPECT_EQ(px[0], 0u) << "outside the rectangle";
  EXPECT_EQ(px[2 * 4 + 2], 0xFFFF0000u);
  EXPECT_EQ(px[3 * 4 + 3], 0xFFFFFFFFu);
  s->Release();
  t->Release();
}

// Pictures that once cost gigabytes or started Ghostscript are refused by
// what their headers claim; a 16-bit PNG and a CMYK JPEG load as colours.
TEST_F(TextureLoadTest, OutsidePicturesGoThroughTheSafeDecodePath) {
  const std::string fixtures = std::string(std::getenv("ORVALEN_FIXTURES")) + "/images/";
  // Each refused file must give D3DXERR_INVALIDDATA from both texture creation and the info query,
  // and must leave the sentinel output null.
  for (const char* refused : {"claims_40000.png", "claims_16000.png", "postscript.tga", "document.png"}) {
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileA(dev, (fixtures + refused).c_str(), &t), D3DXERR_INVALIDDATA) << refused;
    EXPECT_EQ(t, nullptr);
    D3DXIMAGE_INFO info;
    EXPECT_EQ(D3DXGetImageInfoFromFileA((fixtures + refused).c_str(), &info), D3DXERR_INVALIDDATA) << refused;
  }
  IDirect3DTexture9* t = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev, (fixtures + "rgba16.png").c_str(), D3DX_DEFAULT_NONPOW2,
                                         D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                         D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr, &t),
            D3D_OK);
  EXPECT_EQ(info.Width, 9u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  // Pixel (1, 0) holds 16-bit samples 7919, 15346, 7453, opaque.
  EXPECT_EQ(Level(t, 0)[1], 0xFF1E3B1Du);
  t->Release();
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev, (fixtures + "cmyk.jpg").c_str(), D3DX_DEFAULT_NONPOW2,
                                         D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                         D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr, &t),
            D3D_OK);
  // The gradient starts yellow: no blue, full red and green.
  const DWORD first = Level(t, 0)[0];
  // Thresholds rather than exact values leave room for the CMYK to RGB conversion.
  EXPECT_GT((first >> 16) & 0xFF, 0xE0u);
  EXPECT_GT((first >> 8) & 0xFF, 0xE0u);
  EXPECT_LT(first & 0xFF, 0x20u);
  t->Release();
}

}  // namespace
