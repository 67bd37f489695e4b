/*
 * Tests ID3DXSprite against a test device. Each test draws into the render target and reads it
 * back pixel by pixel, or checks device state and return codes. The fixture creates the sprite and
 * a 5x3 texture of distinct colours, clears to kSpriteBackground and opens a scene. TearDown
 * closes that scene, then releases the texture and the sprite before the base TearDown runs. Exact
 * ARGB values are expected where texels are copied 1:1; a tolerance of one per channel is allowed
 * where the GPU multiplies or blends.
 */
#include "platform/d3dx9/D3dxSprite.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/d3dx9/testing/D3dxTestDevice.h"

namespace {

constexpr D3DCOLOR kSpriteBackground = 0xFF102030;

// Takes the 8-bit channel at bit offset `shift` of a D3DCOLOR: 0 blue, 8 green, 16 red, 24 alpha.
int Channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Channels equal within `tolerance` (rounding of the GPU's arithmetic).
bool Near(DWORD a, DWORD b, int tolerance) {
  // Alpha is compared too. For example, 0xFF808080 and 0xFF818080 differ by 1 in red and pass with
  // tolerance 1.
  for (int s : {0, 8, 16, 24})
    if (std::abs(Channel(a, s) - Channel(b, s)) > tolerance) return false;
  return true;
}

// D3DX matrices take row vectors, so the translation goes in the fourth row and (x, y) maps to
// (x*sx + tx, y*sy + ty); z passes through unchanged.
D3DXMATRIX Matrix(float sx, float sy, float tx, float ty) {
  D3DXMATRIX m{};
  m.m[0][0] = sx;
  m.m[1][1] = sy;
  m.m[2][2] = 1.0f;
  m.m[3][0] = tx;
  m.m[3][1] = ty;
  m.m[3][3] = 1.0f;
  return m;
}

class SpriteTest : public D3dxTestDevice {
 protected:
  void SetUp() override {
    D3dxTestDevice::SetUp();
    ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
    ASSERT_NE(sprite, nullptr);
    // A 5x3 texture of distinct opaque colours.
    for (DWORD i = 0; i < 15; ++i) pattern.push_back(0xFF000000u | (i * 17u << 16) | ((255 - i * 13) << 8) | (i * 7 + 3));
    texture = MakeTexture(5, 3, pattern);
    ASSERT_NE(texture, nullptr);
    // Clear comes before BeginScene; every test draws inside this scene unless it ends it itself.
    Clear(kSpriteBackground);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    if (dev) dev->EndScene();
    if (texture) texture->Release();
    if (sprite) sprite->Release();
    D3dxTestDevice::TearDown();
  }
  // Every pixel inside [x0, x0 + w) x [y0, y0 + h) equals pattern pixel
  // (x - x0 + sx, y - y0 + sy); every pixel outside is the background.
  void ExpectCopy(const std::vector<DWORD>& px, UINT x0, UINT y0, UINT w, UINT h, UINT sx, UINT sy) {
    // The whole buffer is checked, so stray pixels outside the sprite fail too. ASSERT_EQ returns
    // from this helper at the first mismatch, so one bad sprite reports a single pixel.
    for (UINT y = 0; y < bufferHeight; ++y)
      for (UINT x = 0; x < bufferWidth; ++x) {
        const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
        // Example: with x0 = 20, y0 = 30, sx = sy = 1, pixel (20, 30) must equal pattern[1*5 + 1],
        // the texel at column 1, row 1.
        const DWORD want = inside ? pattern[(y - y0 + sy) * 5 + (x - x0 + sx)] : kSpriteBackground;
        ASSERT_EQ(At(px, x, y), want) << "pixel " << x << "," << y;
      }
  }

  ID3DXSprite* sprite = nullptr;
  IDirect3DTexture9* texture = nullptr;
  std::vector<DWORD> pattern;
};

TEST_F(SpriteTest, IntegerPositionsCopyTexelsExactly) {
  struct Case {
    const char* what;
    bool srcRect;
    bool center;
    UINT x0, y0, w, h, sx, sy;
  };
  // In the centre case, centre (2, 1) placed at (42, 21) puts the texture's top-left at (40, 20).
  // The source rectangle (1,1)-(4,3) is 3x2 texels starting at texel (1, 1).
  const Case cases[] = {
      {"whole texture at (10, 7)", false, false, 10, 7, 5, 3, 0, 0},
      {"source rectangle (1,1)-(4,3)", true, false, 20, 30, 3, 2, 1, 1},
      {"centre (2, 1) put at (42, 21)", false, true, 40, 20, 5, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear(kSpriteBackground);
    ASSERT_EQ(sprite->Begin(0), D3D_OK);
    const RECT src{1, 1, 4, 3};
    const D3DXVECTOR3 center(2, 1, 0);
    // For the centre case the position is fixed at (42, 21), and x0, y0 give only where the copy
    // is expected.
    const D3DXVECTOR3 pos = c.center ? D3DXVECTOR3(42, 21, 0) : D3DXVECTOR3(float(c.x0), float(c.y0), 0);
    ASSERT_EQ(sprite->Draw(texture, c.srcRect ? &src : nullptr, c.center ? &center : nullptr, &pos, 0xFFFFFFFF),
              D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    ExpectCopy(ReadBack(), c.x0, c.y0, c.w, c.h, c.sx, c.sy);
  }
}

// With a white texel multiplied by the tint, each colour channel should come out as texel * tint /
// 255, truncated. The tolerance of 1 covers the GPU rounding instead. Example, pixel 0: blue 3 *
// 0x40 / 255 = 0.
TEST_F(SpriteTest, ColourModulatesTexels) {
  ASSERT_EQ(sprite->Begin(0), D3D_OK);
  const D3DXVECTOR3 pos(4, 4, 0);
  const D3DCOLOR tint = 0xFF80FF40;
  ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, &pos, tint), D3D_OK);
  ASSERT_EQ(sprite->End(), D3D_OK);
  const std::vector<DWORD> px = ReadBack();
  for (UINT y = 0; y < 3; ++y)
    for (UINT x = 0; x < 5; ++x) {
      const DWORD t = pattern[y * 5 + x];
      DWORD want = 0xFF000000u;
      // Only the colour channels are computed; alpha stays 0xFF because the texture and the tint
      // are both opaque.
      for (int s : {0, 8, 16}) want |= static_cast<DWORD>(Channel(t, s) * Channel(tint, s) / 255) << s;
      EXPECT_TRUE(Near(At(px, 4 + x, 4 + y), want, 1)) << std::hex << At(px, 4 + x, 4 + y) << " vs " << want;
    }
}

TEST_F(SpriteTest, AlphaBlendFlagBlendsAndLeavesBlendingAloneWithout) {
  // `half` is red at alpha 0x80; `clear` is white at alpha 0. Pixels (3,3), (11,3) and (21,3) lie
  // inside the sprites at a, b and c.
  IDirect3DTexture9* half = MakeTexture(2, 2, std::vector<DWORD>(4, 0x80FF0000));
  IDirect3DTexture9* clear = MakeTexture(2, 2, std::vector<DWORD>(4, 0x00FFFFFF));
  const D3DXVECTOR3 a(2, 2, 0), b(10, 2, 0), c(20, 2, 0);
  // With the flag: blended over the background; a transparent texel
  // leaves the background.
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
  sprite->Draw(half, nullptr, nullptr, &a, 0xFFFFFFFF);
  sprite->Draw(clear, nullptr, nullptr, &b, 0xFFFFFFFF);
  ASSERT_EQ(sprite->End(), D3D_OK);
  // Without it, blending stays off as the device has it: the texel is
  // written as it is.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  ASSERT_EQ(sprite->Begin(0), D3D_OK);
  sprite->Draw(half, nullptr, nullptr, &c, 0xFFFFFFFF);
  ASSERT_EQ(sprite->End(), D3D_OK);
  const std::vector<DWORD> px = ReadBack();
  // Blend with k = 128/255 over background 0x10, 0x20, 0x30. Red 255k + 16(1-k) is about 135.97
  // and rounds to 0x88; green 15.94 rounds to 0x10; blue 23.9 rounds to 0x18. The result is
  // 0xFF881018.
  const float k = 128.0f / 255.0f;
  const DWORD blended = 0xFF000000u | (DWORD(255 * k + 0x10 * (1 - k) + 0.5f) << 16) |
                        (DWORD(0x20 * (1 - k) + 0.5f) << 8) | DWORD(0x30 * (1 - k) + 0.5f);
  // The alpha written by the blend is not under test, so it is forced to 0xFF before comparing.
  EXPECT_TRUE(Near(At(px, 3, 3) | 0xFF000000u, blended, 1)) << std::hex << At(px, 3, 3);
  // The alpha test passes only alpha above 0, so the fully transparent texel writes nothing and
  // the background stays exact.
  EXPECT_EQ(At(px, 11, 3), kSpriteBackground);
  // Without blending the texel lands unchanged, its alpha of 0x80 included.
  EXPECT_EQ(At(px, 21, 3), 0x80FF0000u);
  half->Release();
  clear->Release();
}

// A 4x2 sprite scaled by 2.5 x 3 at position (4, 4) lands at (10, 12) and covers [10, 20) x [12,
// 18).
TEST_F(SpriteTest, TransformScalesAndMovesTheQuad) {
  IDirect3DTexture9* solid = MakeTexture(4, 2, std::vector<DWORD>(8, 0xFF00FF00));
  // The way dialogs stretch skin pieces: scale, and the position divided
  // by the scale.
  const D3DXMATRIX m = Matrix(2.5f, 3.0f, 0, 0);
  ASSERT_EQ(sprite->SetTransform(&m), D3D_OK);
  D3DXMATRIX back;
  ASSERT_EQ(sprite->GetTransform(&back), D3D_OK);
  EXPECT_EQ(back.m[0][0], 2.5f);
  ASSERT_EQ(sprite->Begin(0), D3D_OK);
  const D3DXVECTOR3 pos(10 / 2.5f, 12 / 3.0f, 0);
  ASSERT_EQ(sprite->Draw(solid, nullptr, nullptr, &pos, 0xFFFFFFFF), D3D_OK);
  ASSERT_EQ(sprite->End(), D3D_OK);
  const std::vector<DWORD> px = ReadBack();
  for (UINT y = 0; y < bufferHeight; ++y)
    for (UINT x = 0; x < bufferWidth; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 12 && y < 18;
      ASSERT_EQ(At(px, x, y), inside ? 0xFF00FF00u : kSpriteBackground) << x << "," << y;
    }
  solid->Release();
}

TEST_F(SpriteTest, ClipPlanesActOnPixelPositions) {
  IDirect3DTexture9* solid = MakeTexture(16, 16, std::vector<DWORD>(256, 0xFFFFFFFF));
  // The planes are set and enabled after Begin, because Begin turns clip planes off. They act when
  // End flushes the batch.
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTSAVESTATE), D3D_OK);
  // Columns 12..16 and rows 6..8 survive, as a dialog at (12, 6) of size
  // 5 x 3 clips its controls.
  const float planes[4][4] = {{1, 0, 0, -12}, {0, 1, 0, -6}, {-1, 0, 0, 17}, {0, -1, 0, 9}};
  for (DWORD i = 0; i < 4; ++i) dev->SetClipPlane(i, planes[i]);
  // Mask 15 enables planes 0 to 3, one bit each.
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 15);
  const D3DXVECTOR3 pos(8, 2, 0);
  ASSERT_EQ(sprite->Draw(solid, nullptr, nullptr, &pos, 0xFFFFFFFF), D3D_OK);
  ASSERT_EQ(sprite->End(), D3D_OK);
  const std::vector<DWORD> px = ReadBack();
  for (UINT y = 0; y < bufferHeight; ++y)
    for (UINT x = 0; x < bufferWidth; ++x) {
      const bool inside = x >= 12 && x < 17 && y >= 6 && y < 9;
      ASSERT_EQ(At(px, x, y), inside ? 0xFFFFFFFFu : kSpriteBackground) << x << "," << y;
    }
  // The device keeps the caller's planes.
  float plane[4];
  // Drawing must not overwrite the caller's plane coefficients.
  dev->GetClipPlane(2, plane);
  EXPECT_EQ(plane[0], -1.0f);
  EXPECT_EQ(plane[3], 17.0f);
  solid->Release();
}

TEST_F(SpriteTest, BeginSetsStatesAndEndRestoresUnlessAskedNotTo) {
  // Each pass first sets values that differ from the sprite's, so Begin must change them. End
  // restores culling only when the state was saved, that is for flags 0.
  for (DWORD flags : {DWORD{0}, D3DXSPRITE_DONOTSAVESTATE}) {
    SCOPED_TRACE(flags);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 3);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    ASSERT_EQ(sprite->Begin(flags), D3D_OK);
    DWORD v = 0;
    dev->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD{D3DCULL_NONE});
    dev->GetRenderState(D3DRS_CLIPPLANEENABLE, &v);
    EXPECT_EQ(v, 0u);
    dev->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, DWORD{D3DTADDRESS_CLAMP});
    ASSERT_EQ(sprite->End(), D3D_OK);
    dev->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, flags ? DWORD{D3DCULL_NONE} : DWORD{D3DCULL_CCW});
  }
  // DONOTMODIFY_RENDERSTATE leaves everything.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTMODIFY_RENDERSTATE), D3D_OK);
  DWORD v = 0;
  dev->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, DWORD{D3DCULL_CW});
  ASSERT_EQ(sprite->End(), D3D_OK);
}

TEST_F(SpriteTest, CallsOutOfOrderAreRefused) {
  const D3DXVECTOR3 pos(0, 0, 0);
  // Draw, End and Flush are refused outside a batch, as is the OBJECTSPACE flag.
  EXPECT_EQ(sprite->Draw(texture, nullptr, nullptr, &pos, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->Flush(), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->Begin(D3DXSPRITE_OBJECTSPACE), D3DERR_INVALIDCALL);
  ASSERT_EQ(sprite->Begin(0), D3D_OK);
  EXPECT_EQ(sprite->Begin(0), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->Draw(nullptr, nullptr, nullptr, &pos, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  // left equals right, so the width is zero and the source rectangle is empty.
  const RECT empty{3, 1, 3, 2};
  EXPECT_EQ(sprite->Draw(texture, &empty, nullptr, &pos, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  // End succeeds, so the refused calls left the batch open.
  EXPECT_EQ(sprite->End(), D3D_OK);
  // `none` starts non-null so that the test proves creation clears it on failure.
  ID3DXSprite* none = sprite;
  EXPECT_EQ(D3DXCreateSprite(nullptr, &none), D3DERR_INVALIDCALL);
  EXPECT_EQ(none, nullptr);
}

TEST_F(SpriteTest, QueuedTextureStaysAliveUntilDrawn) {
  IDirect3DTexture9* t = MakeTexture(5, 3, pattern);
  ASSERT_EQ(sprite->Begin(0), D3D_OK);
  const D3DXVECTOR3 pos(30, 40, 0);
  ASSERT_EQ(sprite->Draw(t, nullptr, nullptr, &pos, 0xFFFFFFFF), D3D_OK);
  // The texture was created with one reference and Draw added one. After this Release only the
  // sprite holds it, and ExpectCopy shows it was still drawn at Flush.
  EXPECT_EQ(t->Release(), 1u);  // the sprite's reference is left
  ASSERT_EQ(sprite->Flush(), D3D_OK);
  ASSERT_EQ(sprite->End(), D3D_OK);
  ExpectCopy(ReadBack(), 30, 40, 5, 3, 0, 0);
}

TEST_F(SpriteTest, DrawsAgainAfterLossAndReset) {
  // The scene is ended before the loss; a new one is opened after the reset, and TearDown ends
  // that one.
  dev->EndScene();
  D3d9SimulateDeviceLoss(dev);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // A batch drawn into a lost device is dropped without an error.
  ASSERT_EQ(sprite->Begin(0), D3D_OK);
  const D3DXVECTOR3 pos(10, 7, 0);
  sprite->Draw(texture, nullptr, nullptr, &pos, 0xFFFFFFFF);
  EXPECT_EQ(sprite->End(), D3D_OK);
  // A batch open at the loss is dropped by OnLostDevice.
  ASSERT_EQ(sprite->Begin(0), D3D_OK);
  // OnLostDevice is called with a batch open. The Draw and End that follow the reset show the
  // sprite works again.
  ASSERT_EQ(sprite->OnLostDevice(), D3D_OK);
  ASSERT_EQ(ResetDevice(), D3D_OK);
  ASSERT_EQ(sprite->OnResetDevice(), D3D_OK);
  Clear(kSpriteBackground);
  ASSERT_EQ(dev->BeginScene(), D3D_OK);
  ASSERT_EQ(sprite->Begin(0), D3D_OK);
  ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, &pos, 0xFFFFFFFF), D3D_OK);
  ASSERT_EQ(sprite->End(), D3D_OK);
  ExpectCopy(ReadBack(), 10, 7, 5, 3, 0, 0);
}

}  // namespace
