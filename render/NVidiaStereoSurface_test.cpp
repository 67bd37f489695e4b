// The stereo surface on a real (llvmpipe) device with the shipped stereo
// effect: where each eye lands, the signature row, the stretch onto the
// back buffer, side-by-side files, and device loss.
#include "render/NVidiaStereoSurface.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appframe/VlxBaseApplication.h"
#include "platform/system/SetupApi.h"
#include "render/RenderTestSupport.h"

namespace {

namespace fs = std::filesystem;
using render_test::ReadSurface;

// A pixel value that differs for every position and source.
std::uint32_t SourcePixel(int seed, int col, int row) {
  return 0xFF000000u | ((static_cast<std::uint32_t>(seed) * 0x3Bu) << 16) | (static_cast<std::uint32_t>(row) << 8) |
         static_cast<std::uint32_t>(col & 0xFF);
}

class StereoSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video = render_test::MakeVideo(64, 40);
    ASSERT_NE(video, nullptr);
    app = new VlxBaseApplication("stereo-test");
    app->SetVideoManager(video);
    effect = render_test::LoadEffectAsset(video, "Effects/NVidiaStereo.fx");
    ASSERT_NE(effect, nullptr);
  }
  void TearDown() override {
    for (IDirect3DTexture9* t : sources) t->Release();
    VlxSafeRelease(effect);
    if (app) {
      app->ShutdownManagers();
      app->Release();
    }
    if (video) video->Release();
  }

  // A managed texture of width x height filled with SourcePixel(seed).
  IDirect3DTexture9* MakeSource(int seed, int width, int height) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(video->GetDevice()->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    if (!t) return nullptr;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = SourcePixel(seed, x, y);
    t->UnlockRect(0);
    sources.push_back(t);
    return t;
  }

  std::vector<std::uint32_t> ReadStereo(const NVidiaStereoSurface& s) {
    return s.GetSurface() ? ReadSurface(video->GetDevice(), s.GetSurface()) : std::vector<std::uint32_t>{};
  }

  // Checks one half of the surface against the placement of a width x
  // height source at (x, y), background elsewhere.
  void ExpectHalf(const std::vector<std::uint32_t>& px, int eyeW, int eyeH, int left, int seed, int x, int y, int width,
                  int height, std::uint32_t background) {
    const int half = left ? 0 : eyeW;
    int wrong = 0;
    for (int r = 0; r < eyeH && wrong < 5; ++r)
      for (int c = 0; c < eyeW && wrong < 5; ++c) {
        const int sc = c - x, sr = r - y;
        const bool inside = sc >= 0 && sc < width && sr >= 0 && sr < height;
        const std::uint32_t want = inside ? SourcePixel(seed, sc, sr) : background;
        const std::uint32_t got = px[static_cast<std::size_t>(r) * 2 * eyeW + half + c];
        if (got != want) {
          ++wrong;
          ADD_FAILURE() << (left ? "left" : "right") << " half at " << c << "," << r << ": got " << std::hex << got
                        << " want " << want;
        }
      }
  }

  void ExpectSignature(const std::vector<std::uint32_t>& px, int surfaceWidth, int row, int eyeW, int eyeH) {
    const std::uint32_t* sig = &px[static_cast<std::size_t>(row) * surfaceWidth];
    EXPECT_EQ(sig[0], 0x4433564Eu);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sig), 4), "NV3D");
    EXPECT_EQ(sig[1], static_cast<std::uint32_t>(eyeW));
    EXPECT_EQ(sig[2], static_cast<std::uint32_t>(eyeH));
    EXPECT_EQ(sig[3], 32u);
    EXPECT_EQ(sig[4], 0u);
  }

  VlxVideoManagerDirectGraphics* video = nullptr;
  VlxBaseApplication* app = nullptr;
  _VlxEffect* effect = nullptr;
  std::vector<IDirect3DTexture9*> sources;
};

TEST_F(StereoSurfaceTest, EyesLandInTheirHalvesWithTheSignatureRowBelow) {
  struct Case {
    const char* what;
    int eyeW, eyeH;
    int x, y, width, height;  // the left eye; the right eye is drawn at (x2, y2)
    int x2, y2;
  } cases[] = {
      {"inside both halves", 40, 24, 5, 3, 13, 9, 20, 10},
      {"negative offsets cut the top-left", 40, 24, -4, -2, 13, 9, -12, 0},
      {"running off the right and bottom", 40, 24, 33, 20, 13, 9, 39, 23},
      {"wider and taller than the eye (the target stops at 64)", 40, 24, -10, -5, 100, 50, 3, -30},
      {"a one-pixel source", 8, 6, 2, 1, 1, 1, 7, 5},
      {"wholly outside the half", 16, 8, 20, 0, 5, 5, -6, 0},
      {"300 x 500 at (10, 20) in a 1024 x 768 eye", 1024, 768, 10, 20, 300, 500, -40, 300},
  };
  const std::uint32_t background = 0x00CCCAB5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NVidiaStereoSurface stereo(app, c.eyeW, c.eyeH);
    ASSERT_EQ(stereo.Init(effect), 0);
    EXPECT_EQ(stereo.SetBackgroundColor(background), 0);
    IDirect3DTexture9* leftSource = MakeSource(1, c.width, c.height);
    IDirect3DTexture9* rightSource = MakeSource(2, c.width, c.height);
    ASSERT_EQ(stereo.RenderEye(1, leftSource, c.x, c.y, c.width, c.height), 0);
    // The left eye alone: the right half was never written.
    std::vector<std::uint32_t> px = ReadStereo(stereo);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(2 * c.eyeW) * (c.eyeH + 1));
    ExpectHalf(px, c.eyeW, c.eyeH, 1, 1, c.x, c.y, c.width, c.height, background);
    ASSERT_EQ(stereo.RenderEye(0, rightSource, c.x2, c.y2, c.width, c.height), 0);
    px = ReadStereo(stereo);
    ExpectHalf(px, c.eyeW, c.eyeH, 1, 1, c.x, c.y, c.width, c.height, background);
    ExpectHalf(px, c.eyeW, c.eyeH, 0, 2, c.x2, c.y2, c.width, c.height, background);
    ExpectSignature(px, 2 * c.eyeW, c.eyeH, c.eyeW, c.eyeH);
    stereo.Release();
  }
}

TEST_F(StereoSurfaceTest, PresentStretchesBothHalvesWithoutTheSignatureRow) {
  NVidiaStereoSurface stereo(app, 40, 24);
  ASSERT_EQ(stereo.Init(effect), 0);
  EXPECT_EQ(stereo.Present(), D3DERR_INVALIDCALL) << "nothing drawn yet";
  IDirect3DTexture9* red = MakeSource(0, 1, 1);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(red->LockRect(0, &lr, nullptr, 0), D3D_OK);
  *static_cast<std::uint32_t*>(lr.pBits) = 0xFFFF0000u;
  red->UnlockRect(0);
  // The left eye all red (a one-pixel source stretched would be wrong:
  // use the background instead), the right eye all blue.
  stereo.SetBackgroundColor(0xFFFF0000u);
  ASSERT_EQ(stereo.RenderEye(1, red, 0, 0, 1, 1), 0);
  stereo.SetBackgroundColor(0xFF0000FFu);
  ASSERT_EQ(stereo.RenderEye(0, red, -5, 0, 1, 1), 0);  // outside: all background

  ASSERT_EQ(video->Clear(VLX_CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), 0);
  ASSERT_EQ(stereo.Present(), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(video->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  const std::vector<std::uint32_t> px = ReadSurface(video->GetDevice(), back);
  back->Release();
  // 80 x 24 squeezed into 40 x 24: the left eye in columns 0..19, the
  // right eye in 20..39 (19 and 20 may mix), green beyond.
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 64; ++c) {
      const std::uint32_t got = px[static_cast<std::size_t>(r) * 64 + c] & 0xFFFFFFu;
      std::uint32_t want = 0x00FF00u;
      if (r < 24 && c < 19) want = 0xFF0000u;
      if (r < 24 && c > 20 && c < 40) want = 0x0000FFu;
      if (r < 24 && (c == 19 || c == 20)) continue;
      ASSERT_EQ(got, want) << c << "," << r;
    }
}

// After a lost device the surface and the eye target are gone; the next
// RenderEye makes both again even though the eye size did not change.
TEST_F(StereoSurfaceTest, RenderEyeWorksAgainAfterDeviceLossAtTheSameSize) {
  NVidiaStereoSurface stereo(app, 32, 16);
  ASSERT_EQ(stereo.Init(effect), 0);
  ASSERT_EQ(stereo.RenderEye(1, MakeSource(3, 20, 10), 2, 1, 20, 10), 0);
  IDirect3DTexture9* second = MakeSource(4, 20, 10);

  EXPECT_EQ(stereo.OnLostDevice(), 0);
  EXPECT_EQ(stereo.GetSurface(), nullptr);
  D3d9SimulateDeviceLoss(video->GetDevice());
  EXPECT_NE(video->TestCooperativeLevel(), D3D_OK);
  // The reset succeeds only when no video-memory object is left.
  ASSERT_EQ(video->Reset(), D3D_OK);
  EXPECT_EQ(stereo.OnResetDevice(), 0);

  ASSERT_EQ(stereo.RenderEye(1, second, 2, 1, 20, 10), 0);
  ASSERT_EQ(stereo.RenderEye(0, second, 0, 0, 20, 10), 0);
  const std::vector<std::uint32_t> px = ReadStereo(stereo);
  ASSERT_EQ(px.size(), 64u * 17);
  ExpectHalf(px, 32, 16, 1, 4, 2, 1, 20, 10, 0);
  ExpectHalf(px, 32, 16, 0, 4, 0, 0, 20, 10, 0);
  ExpectSignature(px, 64, 16, 32, 16);
}

TEST_F(StereoSurfaceTest, RefusesWhatItCannotDraw) {
  NVidiaStereoSurface stereo(app, 16, 8);
  EXPECT_EQ(stereo.Init(nullptr), E_POINTER);
  EXPECT_EQ(stereo.RenderEye(1, MakeSource(5, 4, 4), 0, 0, 4, 4), E_FAIL) << "not initialised";
  ASSERT_EQ(stereo.Init(effect), 0);
  EXPECT_EQ(stereo.RenderEye(1, nullptr, 0, 0, 4, 4), E_POINTER);
  // An empty rectangle draws nothing but still fills the half.
  stereo.SetBackgroundColor(0xFF102030u);
  ASSERT_EQ(stereo.RenderEye(1, MakeSource(6, 4, 4), 0, 0, 0, 4), 0);
  const std::vector<std::uint32_t> px = ReadStereo(stereo);
  ExpectHalf(px, 16, 8, 1, 6, 0, 0, 0, 0, 0xFF102030u);
  ExpectSignature(px, 32, 8, 16, 8);
  // A video manager without a Direct3D device cannot carry the surface.
  VlxBaseApplication* bare = new VlxBaseApplication("no-video");
  NVidiaStereoSurface orphan(bare, 16, 8);
  EXPECT_EQ(orphan.Init(effect), E_FAIL);
  bare->Release();
}

class StereoImageFileTest : public StereoSurfaceTest {
 protected:
  void SetUp() override {
    StereoSurfaceTest::SetUp();
    dir = fs::temp_directory_path() / ("orvalen-stereo-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    StereoSurfaceTest::TearDown();
  }
  // A side-by-side PNG written by ImageMagick: the left half red, the
  // right half blue, each halfWidth x height.
  std::string MakePair(int halfWidth, int height) {
    const std::string path = (dir / ("pair-" + std::to_string(halfWidth) + "x" + std::to_string(height) + ".png")).string();
    const std::string size = std::to_string(halfWidth) + "x" + std::to_string(height);
    const std::string cmd = "convert -size " + size + " xc:'#FF0000' -size " + size + " xc:'#0000FF' +append PNG32:" + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
  }
  fs::path dir;
};

TEST_F(StereoImageFileTest, AFileFillsTheSurfaceWithItsAspectKept) {
  struct Case {
    int halfWidth, height;
    int surfaceWidth, surfaceHeight;  // the second includes the signature row
  } cases[] = {
      {1000, 600, 2048, 615},  // wider than the eye: h = (int)(1024 / 1000 x 600) = 614
      {200, 600, 512, 769},    // taller: w = (int)(768 x 200 / 600) = 256
      {512, 384, 2048, 769},   // the eye's own aspect
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.halfWidth) + "x" + std::to_string(c.height));
    NVidiaStereoSurface stereo(app, 1024, 768);
    ASSERT_EQ(stereo.Init(effect), 0);
    ASSERT_EQ(stereo.OpenImageFile(MakePair(c.halfWidth, c.height).c_str()), 0);
    ASSERT_NE(stereo.GetSurface(), nullptr);
    D3DSURFACE_DESC d{};
    stereo.GetSurface()->GetDesc(&d);
    EXPECT_EQ(d.Width, static_cast<UINT>(c.surfaceWidth));
    EXPECT_EQ(d.Height, static_cast<UINT>(c.surfaceHeight));
    std::vector<std::uint32_t> px = ReadStereo(stereo);
    const int w = c.surfaceWidth / 2, h = c.surfaceHeight - 1;
    ExpectSignature(px, c.surfaceWidth, h, w, h);
    for (int r : {0, h / 2, h - 1}) {
      EXPECT_EQ(px[static_cast<std::size_t>(r) * c.surfaceWidth + w / 2] & 0xFFFFFFu, 0xFF0000u) << r;
      EXPECT_EQ(px[static_cast<std::size_t>(r) * c.surfaceWidth + w + w / 2] & 0xFFFFFFu, 0x0000FFu) << r;
    }
    // Rendered eyes do not replace a shown file.
    EXPECT_EQ(stereo.RenderEye(1, MakeSource(7, 8, 8), 0, 0, 8, 8), 0);
    EXPECT_EQ(ReadStereo(stereo), px);

    // A reset brings the file back.
    stereo.OnLostDevice();
    D3d9SimulateDeviceLoss(video->GetDevice());
    EXPECT_NE(video->TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(video->Reset(), D3D_OK);
    ASSERT_EQ(stereo.OnResetDevice(), 0);
    ASSERT_NE(stereo.GetSurface(), nullptr);
    EXPECT_EQ(ReadStereo(stereo), px);
  }
}

TEST_F(StereoImageFileTest, AFileThatCannotBeReadShowsNothing) {
  NVidiaStereoSurface stereo(app, 32, 16);
  ASSERT_EQ(stereo.Init(effect), 0);
  EXPECT_LT(stereo.OpenImageFile((dir / "missing.png").c_str()), 0);
  EXPECT_STREQ(stereo.GetImageFileName(), "");
  EXPECT_EQ(stereo.GetSurface(), nullptr);
  EXPECT_EQ(stereo.OpenImageFile(std::string(600, 'a').c_str()), E_INVALIDARG);
  // Rendered eyes work as before.
  ASSERT_EQ(stereo.RenderEye(1, MakeSource(8, 4, 4), 1, 1, 4, 4), 0);
  ExpectHalf(ReadStereo(stereo), 32, 16, 1, 8, 1, 1, 4, 4, 0);
}

// The emitter is NVIDIA's vendor id with either product id.
TEST(StereoEmitterTest, FoundThroughTheUsbDeviceList) {
  const fs::path root = fs::temp_directory_path() / ("orvalen-emitter-" + std::to_string(getpid()));
  struct Case {
    const char* vendor;
    const char* product;
    int present;
  } cases[] = {
      {"0955", "0007", 1}, {"0955", "7002", 1}, {"0955", "7030", 0}, {"046d", "0007", 0}, {nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    fs::remove_all(root);
    fs::create_directories(root / "usb1");
    std::ofstream(root / "usb1" / "idVendor") << "1d6b\n";
    std::ofstream(root / "usb1" / "idProduct") << "0002\n";
    if (c.vendor) {
      fs::create_directories(root / "1-4");
      std::ofstream(root / "1-4" / "idVendor") << c.vendor << "\n";
      std::ofstream(root / "1-4" / "idProduct") << c.product << "\n";
    }
    SetUsbDeviceRoot(root.c_str());
    EXPECT_EQ(IsNVidiaStereoEmitterPresent(), c.present) << (c.vendor ? c.vendor : "none") << ":"
                                                         << (c.product ? c.product : "");
  }
  SetUsbDeviceRoot(nullptr);
  fs::remove_all(root);
}

}  // namespace
