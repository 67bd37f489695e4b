#include "platform/d3dx9/D3dxLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/d3dx9/testing/D3dxTestDevice.h"

namespace {

constexpr D3DCOLOR kBackground = 0xFF102030;
constexpr D3DCOLOR kInk = 0xFFE0C040;

class LineTest : public D3dxTestDevice {
 protected:
  void SetUp() override {
    D3dxTestDevice::SetUp();
    ASSERT_EQ(D3DXCreateLine(dev, &line), D3D_OK);
    ASSERT_NE(line, nullptr);
    Clear(kBackground);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    if (dev) dev->EndScene();
    if (line) line->Release();
    D3dxTestDevice::TearDown();
  }
  void Draw(std::initializer_list<D3DXVECTOR2> points, D3DCOLOR color = kInk) {
    ASSERT_EQ(line->Draw(points.begin(), static_cast<DWORD>(points.size()), color), D3D_OK);
  }
  // Every pixel is ink where `inked` says so and background elsewhere.
  void ExpectInk(const std::function<bool(UINT, UINT)>& inked) {
    const std::vector<DWORD> px = ReadBack();
    ASSERT_EQ(px.size(), bufferWidth * bufferHeight);
    for (UINT y = 0; y < bufferHeight; ++y)
      for (UINT x = 0; x < bufferWidth; ++x)
        ASSERT_EQ(At(px, x, y), inked(x, y) ? kInk : kBackground) << "pixel " << x << "," << y;
  }

  ID3DXLine* line = nullptr;
};

TEST_F(LineTest, StartsSolidOnePixelWide) {
  EXPECT_EQ(line->GetWidth(), 1.0f);
  EXPECT_EQ(line->GetPattern(), 0xFFFFFFFFu);
  EXPECT_EQ(line->GetPatternScale(), 1.0f);
}

// A segment of width w covers the w rows (or columns) whose centres lie
// within w/2 of it, from its first point up to its last.
TEST_F(LineTest, WidthCoversThatManyRowsAndColumns) {
  struct Case {
    float width;
    D3DXVECTOR2 a, b;
    UINT x0, x1, y0, y1;  // inked pixels, inclusive
  } cases[] = {
      {1.0f, {4, 10}, {40, 10}, 4, 39, 10, 10},
      {3.0f, {4, 20}, {40, 20}, 4, 39, 19, 21},
      {5.0f, {50, 5}, {50, 30}, 48, 52, 5, 29},
      {2.0f, {10, 40.5f}, {20, 40.5f}, 10, 19, 40, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Clear(kBackground);
    ASSERT_EQ(line->SetWidth(c.width), D3D_OK);
    Draw({c.a, c.b});
    ExpectInk([&](UINT x, UINT y) { return x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1; });
  }
}

// Pattern 0xFFFF at scale 2: 32 pixels on, 32 off, counted from the first
// point along the whole polyline.
TEST_F(LineTest, PatternDashesAlongThePolyline) {
  ASSERT_EQ(line->SetPattern(0x0000FFFF), D3D_OK);
  ASSERT_EQ(line->SetPatternScale(2.0f), D3D_OK);
  Draw({{-0.5f, 5}, {63.5f, 5}});
  // The second polyline turns a corner 19.5 pixels in; its dash runs on
  // round the corner and stops 32 pixels from its start.
  Draw({{-0.5f, 30}, {19, 30}, {19, 47.5f}});
  ExpectInk([](UINT x, UINT y) {
    if (y == 5) return x < 32;
    if (y == 30 && x <= 19) return true;
    return x == 19 && y >= 30 && y <= 42;
  });
  // Back to solid, nothing is left out.
  Clear(kBackground);
  ASSERT_EQ(line->SetPattern(0xFFFFFFFF), D3D_OK);
  Draw({{-0.5f, 5}, {63.5f, 5}});
  ExpectInk([](UINT, UINT y) { return y == 5; });
}

// Wide segments that meet run on into the joint, so the outer corner is
// filled.
TEST_F(LineTest, JointsAreFilledSquare) {
  ASSERT_EQ(line->SetWidth(3.0f), D3D_OK);
  Draw({{10, 30}, {30, 30}, {30, 10}});
  ExpectInk([](UINT x, UINT y) {
    const bool across = x >= 10 && x <= 31 && y >= 29 && y <= 31;
    const bool up = x >= 29 && x <= 31 && y >= 10 && y <= 31;
    return across || up;
  });
}

TEST_F(LineTest, ClippedToTheViewport) {
  Draw({{-100, 40}, {200, 40}});
  ExpectInk([](UINT, UINT y) { return y == 40; });

  Clear(kBackground);
  D3DVIEWPORT9 vp{16, 8, 32, 24, 0.0f, 1.0f};
  ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
  // Pixel positions are those of the whole target, not of the viewport.
  Draw({{0, 10}, {64, 10}});
  Draw({{0, 40}, {64, 40}});
  ExpectInk([](UINT x, UINT y) { return y == 10 && x >= 16 && x < 48; });
}

TEST_F(LineTest, ColourIsBlendedByItsAlpha) {
  Draw({{0, 3}, {64, 3}}, 0x80FF0000);
  const std::vector<DWORD> px = ReadBack();
  const DWORD c = At(px, 7, 3);
  // 0x80 / 255 of red over the background's 0x10, 0x20, 0x30.
  const double a = 128.0 / 255.0;
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), a * 255 + (1 - a) * 0x10, 1.0);
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), (1 - a) * 0x20, 1.0);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), (1 - a) * 0x30, 1.0);
}

TEST_F(LineTest, RefusesBadArgumentsAndLeavesStatesAlone) {
  const D3DXVECTOR2 one[1] = {{1, 1}};
  EXPECT_EQ(line->Draw(one, 1, kInk), D3DERR_INVALIDCALL);
  EXPECT_EQ(line->Draw(nullptr, 2, kInk), D3DERR_INVALIDCALL);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const D3DXVECTOR2 bad[2] = {{0, 0}, {nan, 3}};
  EXPECT_EQ(line->Draw(bad, 2, kInk), D3DERR_INVALIDCALL);
  for (float w : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(line->SetWidth(w), D3DERR_INVALIDCALL);
    EXPECT_EQ(line->SetPatternScale(w), D3DERR_INVALIDCALL);
  }
  EXPECT_EQ(line->GetWidth(), 1.0f);
  ExpectInk([](UINT, UINT) { return false; });

  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  Draw({{0, 0}, {10, 0}});
  DWORD cull = 0, blend = 1;
  dev->GetRenderState(D3DRS_CULLMODE, &cull);
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CW));
  EXPECT_EQ(blend, 0u);
  EXPECT_EQ(line->OnLostDevice(), D3D_OK);
  EXPECT_EQ(line->OnResetDevice(), D3D_OK);
}

}  // namespace
