// The image comparer on a real (llvmpipe) device with the shipped
// comparison effect: noise images shifted against each other must give the
// shift back; scores follow the difference.
#include "render/ImagesComparePoints.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "render/RenderTestSupport.h"

namespace {

namespace icp = ImagesComparePoints;

// Owns one reference to its texture and releases it on destruction. Width and height are read from
// level 0's description on every call rather than stored.
class TextureImage : public icp::ImageInfo {
 public:
  explicit TextureImage(_VlxTexture* texture) : m_texture(texture) {}
  ~TextureImage() override { VlxSafeRelease(m_texture); }
  std::uint32_t GetWidth() override { return Desc().width; }
  std::uint32_t GetHeight() override { return Desc().height; }
  _VlxTexture* GetTexture() override { return m_texture; }

 private:
  VlxTextureDesc Desc() {
    VlxTextureDesc d{};
    m_texture->GetDesc(0, &d);
    return d;
  }
  _VlxTexture* m_texture;
};

// Deterministic noise: every pixel an unrelated colour.
std::uint32_t Noise(int x, int y, std::uint32_t range) {
  // Mixes x and y into one 32-bit value with multiplies and xor-shifts. The same (x, y) always
  // gives the same colour, which is what lets the right image be built from shifted coordinates.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // Each channel is one byte of the hash taken modulo range. With range 120 every channel stays
  // below 120, so adding up to 100 reaches at most 219 without carrying into the next channel;
  // alpha is always opaque.
  const std::uint32_t r = (h & 0xFF) % range, g = ((h >> 8) & 0xFF) % range, b = ((h >> 16) & 0xFF) % range;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

class CompareTest : public ::testing::Test {
 protected:
  // The comparer is module-wide state, so every test starts with its own Init on a fresh device
  // and effect. A failed assertion here stops the test before Compare runs.
  void SetUp() override {
    video = render_test::MakeVideo(16, 16);
    ASSERT_NE(video, nullptr);
    effect = render_test::LoadEffectAsset(video, "Effects/ImagesCompare.fx");
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(icp::Init(video, effect), 0);
  }
  // Images go first, so their textures are released while the device still exists. Shutdown drops
  // the comparer's reference to the effect before the test releases its own, and the video manager
  // goes last.
  void TearDown() override {
    images.clear();
    icp::Shutdown();
    VlxSafeRelease(effect);
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }

  // An image of w x h whose pixel (x, y) is pixel(x, y).
  template <class F>
  icp::ImageInfo* MakeImage(int w, int h, F pixel) {
    _VlxTexture* t = nullptr;
    EXPECT_EQ(video->CreateTexture(w, h, 1, VLX_FMT_A8R8G8B8, &t, 0), 0);
    VlxLockedRect lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr), 0);
    // Pixels are written row by row through the lock's pitch, which may be wider than w * 4 bytes.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch)[x] = pixel(x, y);
    t->UnlockRect(0);
    // The fixture owns every image until TearDown, so the returned raw pointer stays valid for the
    // whole test.
    images.push_back(std::make_unique<TextureImage>(t));
    return images.back().get();
  }

  // A noise image and the same noise moved by (dx, dy), wrapping around.
  void MakeShiftedPair(int size, int dx, int dy, icp::ImageInfo** left, icp::ImageInfo** right) {
    *left = MakeImage(size, size, [](int x, int y) { return Noise(x, y, 256); });
    *right = MakeImage(size, size, [&](int x, int y) {
      // right(x, y) = left(x - dx, y - dy), so a left pixel at (x, y) appears at (x + dx, y + dy)
      // on the right. Adding size before the second % keeps negative coordinates in range: for x =
      // 0, dx = 5, size 128, -5 % 128 = -5, and -5 + 128 = 123.
      return Noise(((x - dx) % size + size) % size, ((y - dy) % size + size) % size, 256);
    });
  }

  // Centres the window on the point and uses one extent in all three directions. Extent 8 on a
  // 128-pixel image gives e = 0.0625, so with step 1 the window runs from -(int)(128 * 0.0625) =
  // -8 to +8 candidates each way, 17 x 17 in all.
  static icp::PointRecord Point(icp::ImageInfo* l, icp::ImageInfo* r, float x, float y, float extent, float step,
                                float blockW, float blockH, float size) {
    const float e = extent / size;  // the window's reach, as a fraction of the image
    return {l, r, x, y, x, y, e, e, e, step, step, blockW, blockH};
  }

  VlxVideoManagerDirectGraphics* video = nullptr;
  _VlxEffect* effect = nullptr;
  std::vector<std::unique_ptr<TextureImage>> images;
};

// Each case puts its shift inside the window and on the step grid, so an exact match exists and
// must score 0. With step 2 and extent 8, the window reaches 4 candidates of 2 pixels on each
// side, which covers dx = 4 and dy = 6.
TEST_F(CompareTest, ShiftedNoiseGivesBackTheShift) {
  struct Case {
    const char* what;
    int dx, dy;
    float blockW, blockH, step, extent;
    float offset;  // added to the points' positions: keeps block corners on whole pixels
  } cases[] = {
      {"8 x 8 blocks", 5, -3, 8, 8, 1, 8, 0},
      {"5 x 5 blocks reduce through fractional sizes", -7, 2, 5, 5, 1, 8, 0.5f},
      {"16 x 16 blocks, two pixels a step", 4, 6, 16, 16, 2, 8, 0},
      {"a 3 x 7 block", 0, 0, 3, 7, 1, 4, 0.5f},
      {"24 x 24 blocks: few cells fit the work target", 3, 1, 24, 24, 1, 4, 0},
  };
  const int size = 128;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    icp::ImageInfo *left = nullptr, *right = nullptr;
    MakeShiftedPair(size, c.dx, c.dy, &left, &right);
    std::vector<icp::PointRecord> points;
    // With offset 0.5, a 5-pixel block around 30.5 starts at 30.5 - 2.5 = 28. The 3 x 7 block
    // around (30.5, 40.5) starts at (29, 37).
    for (float x : {30.0f, 64.0f, 90.0f})
      for (float y : {40.0f, 80.0f})
        points.push_back(Point(left, right, x + c.offset, y + c.offset, c.extent, c.step, c.blockW, c.blockH, size));
    // MakeInitialResult's FLT_MAX score lets any candidate lower it.
    std::vector<icp::PointResult> results(points.size(), icp::MakeInitialResult());
    ASSERT_EQ(icp::Compare(1, points.data(), static_cast<std::uint32_t>(points.size()), results.data()), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(results[i].score, 0) << "point " << i;
      // The expected position includes the offset, because results are positions in the right
      // image, not shifts.
      EXPECT_EQ(results[i].x, points[i].x + static_cast<float>(c.dx)) << "point " << i;
      EXPECT_EQ(results[i].y, points[i].y + static_cast<float>(c.dy)) << "point " << i;
    }
  }
}

// One candidate per point: its score is the mean difference times 1.25, in
// 8-bit steps.
TEST_F(CompareTest, ScoreGrowsWithTheDifference) {
  // Extent 0 gives e = 0, so the window is the single candidate at (32, 32) and the score is that
  // block's alone.
  const int size = 64;
  icp::ImageInfo* left = MakeImage(size, size, [](int x, int y) { return Noise(x, y, 120); });
  float last = -1;
  for (std::uint32_t offset : {0u, 8u, 40u, 100u}) {
    SCOPED_TRACE(offset);
    // offset * 0x010101 adds offset to each of red, green and blue. Noise's range of 120 keeps
    // each sum below 256.
    icp::ImageInfo* right = MakeImage(size, size, [&](int x, int y) { return Noise(x, y, 120) + offset * 0x010101u; });
    icp::PointRecord point = Point(left, right, 32, 32, 0, 1, 8, 8, size);
    icp::PointResult result = icp::MakeInitialResult();
    ASSERT_EQ(icp::Compare(1, &point, 1, &result), 0);
    // For example, offset 40 must score about 50, within 1.
    EXPECT_NEAR(result.score, 1.25f * static_cast<float>(offset), 1.0f);
    EXPECT_GT(result.score, last);
    EXPECT_EQ(result.x, 32);
    EXPECT_EQ(result.y, 32);
    last = result.score;
    // A result that is already better stays as it was.
    icp::PointResult better{result.score > 0 ? result.score - 1 : 0.5f, -1, -1};
    // The sentinel position -1 shows whether Compare touched the result. Offset 0 is skipped
    // because its score is 0, and a candidate scoring 0 replaces even a result of 0.5.
    if (offset > 0) {
      ASSERT_EQ(icp::Compare(1, &point, 1, &better), 0);
      EXPECT_EQ(better.x, -1);
    }
  }
}

// 282,807 candidates overflow the 262,144 texels of one read-back; the last
// point's window spans both, with its match in the second.
TEST_F(CompareTest, PointsWhoseCandidatesSpanTwoReadBacksAreStillMatched) {
  // Extent 100 on 512 pixels gives 100 candidates each side, so 201 x 201 = 40401 per point with 1
  // x 1 blocks. Six points fill 242406, and the seventh brings the total to 282807.
  const int size = 512, dx = 5, dy = -3;
  icp::ImageInfo *left = nullptr, *right = nullptr;
  MakeShiftedPair(size, dx, dy, &left, &right);
  std::vector<icp::PointRecord> points;
  for (int i = 0; i < 7; ++i)
    points.push_back(Point(left, right, 120.0f + 40.0f * static_cast<float>(i), 200.0f + 20.0f * static_cast<float>(i),
                           100, 1, 1, 1, size));
  std::vector<icp::PointResult> results(points.size(), icp::MakeInitialResult());
  ASSERT_EQ(icp::Compare(1, points.data(), static_cast<std::uint32_t>(points.size()), results.data()), 0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(results[i].score, 0) << "point " << i;
    EXPECT_EQ(results[i].x, points[i].x + dx) << "point " << i;
    EXPECT_EQ(results[i].y, points[i].y + dy) << "point " << i;
  }
}

// Point (30, 30) with shift (2, 1) must still be found at (32, 31) after a full lost-and-reset
// cycle.
TEST_F(CompareTest, WorksAgainAfterALostDevice) {
  icp::ImageInfo *left = nullptr, *right = nullptr;
  MakeShiftedPair(64, 2, 1, &left, &right);
  icp::PointRecord point = Point(left, right, 30, 30, 4, 1, 4, 4, 64);
  // OnLostDevice drops the targets, so a Compare in between fails without drawing.
  EXPECT_EQ(icp::OnLostDevice(), 0);
  icp::PointResult result = icp::MakeInitialResult();
  EXPECT_EQ(icp::Compare(1, &point, 1, &result), D3DERR_INVALIDCALL) << "no targets while lost";
  D3d9SimulateDeviceLoss(video->GetDevice());
  EXPECT_NE(video->TestCooperativeLevel(), D3D_OK);
  ASSERT_EQ(video->Reset(), D3D_OK) << "every video-memory target was released";
  // The reset above can only succeed once the comparer's targets are gone; OnResetDevice then
  // makes them again before Compare.
  ASSERT_EQ(icp::OnResetDevice(), 0);
  ASSERT_EQ(icp::Compare(1, &point, 1, &result), 0);
  EXPECT_EQ(result.score, 0);
  EXPECT_EQ(result.x, 32);
  EXPECT_EQ(result.y, 31);
}

// Each bad point follows a good one. results[0] still holding FLT_MAX shows that the good point
// was not compared either.
TEST_F(CompareTest, RefusesPointsItCannotCompareBeforeDrawing) {
  icp::ImageInfo *left = nullptr, *right = nullptr;
  MakeShiftedPair(32, 0, 0, &left, &right);
  TextureImage empty(nullptr);
  struct Case {
    const char* what;
    icp::PointRecord point;
    HRESULT want;
  } cases[] = {
      {"no right image", {left, nullptr, 10, 10, 10, 10, 0.1f, 0.1f, 0.1f, 1, 1, 4, 4}, E_POINTER},
      {"an image without texture", {&empty, right, 10, 10, 10, 10, 0.1f, 0.1f, 0.1f, 1, 1, 4, 4}, E_POINTER},
      {"a step of 0", {left, right, 10, 10, 10, 10, 0.1f, 0.1f, 0.1f, 0, 1, 4, 4}, E_INVALIDARG},
      {"a block of 0", {left, right, 10, 10, 10, 10, 0.1f, 0.1f, 0.1f, 1, 1, 4, 0}, E_INVALIDARG},
      {"a block over 512 pixels", {left, right, 10, 10, 10, 10, 0.1f, 0.1f, 0.1f, 1, 1, 513, 4}, E_INVALIDARG},
      {"a window of NaN", {left, right, 10, 10, 10, 10, NAN, 0.1f, 0.1f, 1, 1, 4, 4}, E_INVALIDARG},
      {"a window beyond counting", {left, right, 10, 10, 10, 10, 0.1f, 1e30f, 0.1f, 1, 1, 4, 4}, E_INVALIDARG},
  };
  // The good window is 0.1 * 32 = 3.2, so 3 candidates on each side. The 1e30 extent multiplies to
  // far more than 16 million.
  const icp::PointRecord good{left, right, 10, 10, 10, 10, 0.1f, 0.1f, 0.1f, 1, 1, 4, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bad point comes second: nothing is drawn for the first either.
    const icp::PointRecord points[2] = {good, c.point};
    icp::PointResult results[2] = {icp::MakeInitialResult(), icp::MakeInitialResult()};
    EXPECT_EQ(icp::Compare(1, points, 2, results), c.want);
    EXPECT_EQ(results[0].score, FLT_MAX);
  }
  icp::PointResult result = icp::MakeInitialResult();
  EXPECT_EQ(icp::Compare(0, &good, 1, &result), E_INVALIDARG) << "images are only taken from their textures";
  // A second Init while initialised is refused. After Shutdown, Compare refuses with E_FAIL and
  // leaves the result untouched.
  EXPECT_EQ(icp::Init(video, effect), E_FAIL) << "already initialised";
  icp::Shutdown();
  EXPECT_EQ(icp::Compare(1, &good, 1, &result), E_FAIL) << "after Shutdown";
  EXPECT_EQ(result.score, FLT_MAX);
  // Initialising again leaves the module as SetUp left it, ready for TearDown's Shutdown.
  ASSERT_EQ(icp::Init(video, effect), 0) << "a second life";
}

// RoundBlockSize adds s to the smallest power of two not below s. So 17 gives 17 + 32 = 49, 5
// gives 5 + 8 = 13, and 0.5 gives 0.5 + 1 = 1.5 because 0.5 is never halved.
TEST(ImagesComparePointsHelpers, SizesAndInitialRecord) {
  struct Case {
    float in, out;
  } cases[] = {{16, 32}, {17, 49}, {1, 2}, {0.5f, 1.5f}, {24, 56}, {5, 13}, {512, 1024}};
  for (const Case& c : cases) {
    // The height is c.in + 1 and is checked against a second call that puts c.in + 1 in the width,
    // so both sizes follow the same rule. For 16, both give 17 + 32 = 49.
    float w = c.in, h = c.in + 1;
    icp::RoundBlockSize(&w, &h);
    EXPECT_EQ(w, c.out) << c.in;
    float hw = c.in + 1, hh = 0;
    icp::RoundBlockSize(&hw, &hh);
    EXPECT_EQ(h, hw) << c.in + 1;
  }
  const icp::PointResult r = icp::MakeInitialResult();
  EXPECT_EQ(r.score, 3.4028235e38f);
  EXPECT_EQ(r.x, 1.17549435e-38f);
  EXPECT_EQ(r.y, 1.17549435e-38f);
  std::uint32_t w = 0, h = 0;
  icp::GetWorkingSize(&w, &h);
  EXPECT_EQ(w, 256u);
  EXPECT_EQ(h, 256u);
  EXPECT_EQ(icp::Identity(2.5f), 2.5f);
}

}  // namespace
