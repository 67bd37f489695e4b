// The engine's effect files compile on the device and do what their
// techniques say: view quads placed by index, views reversed within a lens,
// anaglyph eyes in their own channels; a broken file fails cleanly with
// D3DX's error text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/ConvertTestSupport.h"
#include "render/VlxRenderToTexture.h"

namespace {

// Each test gets its own 16 x 16 device; textures, effects and buffers a test makes are released
// by that test, and only the device by TearDown.
class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video = render_test::MakeVideo(16, 16);
    ASSERT_NE(video, nullptr);
  }
  // TearDown still runs when SetUp's ASSERT fails, so the null check covers a device that was
  // never made; Shutdown comes before the last Release.
  void TearDown() override {
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }
  // A managed w x h texture of one colour per column (colours[x % n]).
  _VlxTexture* MakeColumns(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& colours) {
    _VlxTexture* t = nullptr;
    EXPECT_EQ(video->CreateTexture(w, h, 1, VLX_FMT_A8R8G8B8, &t, 0), 0);
    VlxLockedRect lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr), 0);
    // Rows are stepped by lr.pitch in bytes, since a locked row can be wider than w * 4; with
    // colours of four red then four blue and w = 8, columns 0-3 are red and 4-7 blue.
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch)[x] =
            colours[x % colours.size()];
    t->UnlockRect(0);
    return t;
  }
  // Returns level 0 as row-major pixels of w per row, so a test reads pixel (x, y) as px[y * w +
  // x]; the surface reference taken here is released before returning.
  std::vector<std::uint32_t> Read(_VlxTexture* target) {
    IDirect3DSurface9* s = nullptr;
    target->GetNativeTexture()->GetSurfaceLevel(0, &s);
    std::vector<std::uint32_t> px = render_test::ReadSurface(video->GetDevice(), s);
    s->Release();
    return px;
  }

  VlxVideoManagerDirectGraphics* video = nullptr;
};

// Rotate.fx lists no technique names, so for it only technique 0 is checked; the lost/reset pair
// must both return 0 for every file.
TEST_F(EffectsTest, EveryEffectCompilesWithItsTechniques) {
  struct Effect {
    const char* file;
    std::vector<const char*> techniques;
  };
  const Effect effects[] = {
      {"Effects/NovarStereo.fx",
       {"RenderNormal", "RenderNormalWithAlpha", "RenderNormalNoOpacityInDest", "RenderSwapVerticalAndHorizontal",
        "RenderSwapVerticalAndHorizontalWithAlpha", "RenderNearestIfFullOpacitySwapVerticalAndHorizontal",
        "RenderAnagliphLeftColor", "RenderAnagliphLeftBW", "RenderAnagliphRightColor", "RenderAnagliphRightBW",
        "RenderClipQuadAlpha", "RenderClipQuadAlphaWithAlphaBlend"}},
      {"Effects/Rotate.fx", {}},
      {"Effects/DepthMap.fx", {"RenderSceneWithoutAlpha"}},
      {"Effects/PitchTestRender.fx", {"RenderScene", "RenderSceneLine"}},
  };
  // The trace names the file in any failure; the ASSERT ends the whole test at the first file that
  // does not load.
  for (const Effect& e : effects) {
    SCOPED_TRACE(e.file);
    _VlxEffect* effect = render_test::LoadEffectAsset(video, e.file);
    ASSERT_NE(effect, nullptr);
    ID3DXEffect* native = effect->GetNativeEffect();
    EXPECT_NE(native->GetTechnique(0), nullptr);
    for (const char* t : e.techniques) EXPECT_NE(native->GetTechniqueByName(t), nullptr) << t;
    EXPECT_EQ(effect->OnLostDevice(), 0);
    EXPECT_EQ(effect->OnResetDevice(), 0);
    effect->Release();
  }
}

TEST_F(EffectsTest, ABrokenEffectFailsWithTheCompilerText) {
  std::string text = render_test::ReadEncipheredAsset("Effects/Rotate.fx");
  ASSERT_FALSE(text.empty());
  // The 15 characters "uv = corner.zw;" are replaced by the same statement with the swizzle "zwq",
  // which cannot compile, so the error text must name "zwq".
  const std::size_t at = text.find("uv = corner.zw;");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 15, "uv = corner.zwq;");
  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  // A failing D3DXCreateEffect returns a negative HRESULT, leaves the effect null and hands back
  // an error buffer the caller must release.
  EXPECT_LT(D3DXCreateEffect(video->GetDevice(), text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                             nullptr, &effect, &errors),
            0);
  EXPECT_EQ(effect, nullptr);
  ASSERT_NE(errors, nullptr);
  const std::string message(static_cast<const char*>(errors->GetBufferPointer()));
  errors->Release();
  EXPECT_NE(message.find("zwq"), std::string::npos) << message;

  // A container error names its line.
  const std::string container = "parameter float4 a\ntechnique T\npass P\n  NoSuchState = 1\n";
  // The bad state name sits on the fourth line of the text, which is why the message is expected
  // to hold "(4)".
  EXPECT_LT(D3DXCreateEffect(video->GetDevice(), container.data(), static_cast<UINT>(container.size()), nullptr,
                             nullptr, 0, nullptr, &effect, &errors),
            0);
  ASSERT_NE(errors, nullptr);
  const std::string line(static_cast<const char*>(errors->GetBufferPointer()));
  errors->Release();
  EXPECT_NE(line.find("(4): unknown render state 'NoSuchState'"), std::string::npos) << line;

  // Through the video manager the effect stays null.
  _VlxEffect* out = reinterpret_cast<_VlxEffect*>(1);
  // out starts non-null so that the next check shows CreateEffectFromBuffer itself writes null
  // when the text fails to compile.
  EXPECT_LT(video->CreateEffectFromBuffer(text.c_str(), &out, static_cast<int>(text.size())), 0);
  EXPECT_EQ(out, nullptr);
}

// Draws quads of the view-quad format (x, y, index) through NovarStereo.
class StereoDraw {
 public:
  // Each quad is two triangles of six vertices of three floats (12 bytes), so a buffer of quads *
  // 72 bytes; the third float of every vertex is the quad's index q, which the effect uses to
  // place that quad.
  StereoDraw(VlxVideoManagerDirectGraphics* video, std::uint32_t quads) : m_video(video) {
    m_effect = render_test::LoadEffectAsset(video, "Effects/NovarStereo.fx");
    const VlxVertexElement e[] = {{0, 0, 3, 1, 1, 0}, VlxVertexElementEnd()};
    video->CreateVertexDeclaration(e, &m_declaration);
    video->CreateVertexBuffer(quads * 72, &m_buffer);
    void* data = nullptr;
    m_buffer->Lock(0, quads * 72, &data);
    float* v = static_cast<float*>(data);
    // Two triangles, (0,1) (0,0) (1,1) and (1,1) (0,0) (1,0), that together cover the unit square.
    const float corners[6][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (std::uint32_t q = 0; q < quads; ++q)
      for (const auto& c : corners) {
        *v++ = c[0];
        *v++ = c[1];
        *v++ = static_cast<float>(q);
      }
    m_buffer->Unlock();
  }
  ~StereoDraw() {
    VlxSafeRelease(m_effect);
    VlxSafeRelease(m_declaration);
    VlxSafeRelease(m_buffer);
  }
  // The constructor checks none of its calls, so tests assert Ready before drawing.
  bool Ready() const { return m_effect && m_declaration && m_buffer; }
  // pos and tex as fractions (w, h, x, y); move (target step, source step,
  // 0, lens shift).
  void Draw(_VlxTexture* target, _VlxTexture* source, const char* technique, D3DXVECTOR4 pos, D3DXVECTOR4 tex,
            D3DXVECTOR4 move, int invert, std::uint32_t quads) {
    // The inner block ends the VlxRenderToTexture scope before EndScene is called.
    m_video->BeginScene();
    {
      VlxRenderToTexture scope(m_video, target->GetNativeTexture(), nullptr, 1, 1);
      m_video->SetVertexDeclaration(m_declaration);
      // The stride of 12 bytes matches the three floats per vertex written by the constructor.
      m_video->SetStreamSource(0, m_buffer, 0, 12);
      m_effect->SetTechnique(technique);
      m_effect->SetVector("fScaleSizePos", &pos);
      m_effect->SetVector("fScaleSizeTex", &tex);
      m_effect->SetVector("fMoveSize", &move);
      m_effect->SetBool("bInvertOnLense", invert);
      m_effect->SetTexture("tTexture", source);
      std::uint32_t passes = 0;
      m_effect->Begin(&passes, 0);
      for (std::uint32_t p = 0; p < passes; ++p) {
        m_effect->BeginPass(p);
        // 2 * quads primitives: two triangles per quad, drawn once per pass of the technique.
        m_video->DrawPrimitive(4, 0, 2 * quads);
        m_effect->EndPass();
      }
      m_effect->End();
    }
    m_video->EndScene();
  }

 private:
  VlxVideoManagerDirectGraphics* m_video;
  _VlxEffect* m_effect = nullptr;
  _VlxVertexDeclaration* m_declaration = nullptr;
  _VlxVertexBuffer* m_buffer = nullptr;
};

// Clears the whole target to one colour, outside any BeginScene, so each case starts from a known
// background.
void ClearTarget(VlxVideoManagerDirectGraphics* video, _VlxTexture* target, std::uint32_t colour) {
  VlxRenderToTexture scope(video, target->GetNativeTexture(), nullptr, 1, 1);
  video->Clear(VLX_CLEAR_TARGET, colour, 1.0f, 0);
}

// Lenses of 6 pixels, 3 views of 2 pixels each; view j of a lens lands at
// 2j, with vertical and with horizontal lenses (bInvertOnLense) alike.
TEST_F(EffectsTest, ViewQuadsPlacedByIndexForBothLensOrientations) {
  // Four quads at a lens step of 6 columns cover the 24-wide target: quad q of view v spans
  // columns 6q + 2v to 6q + 2v + 1.
  StereoDraw draw(video, 4);
  ASSERT_TRUE(draw.Ready());
  _VlxTexture* target = nullptr;
  ASSERT_EQ(video->CreateTexture(24, 2, 1, VLX_FMT_A8R8G8B8, &target, 1), 0);
  _VlxTexture* red = MakeColumns(8, 2, {0xFFFF0000u});
  for (int invert : {0, 1}) {
    for (int view : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "invert " << invert << " view " << view);
      ClearTarget(video, target, 0xFF000000u);
      // Target rectangle of quad 0: (2 view, 0, 2, 2) of 24 x 2; a lens a
      // step of 6.
      draw.Draw(target, red, "RenderNormal", D3DXVECTOR4(2.0f / 24, 1, 2.0f * view / 24, 0),
                D3DXVECTOR4(0.25f, 1, 0, 0), D3DXVECTOR4(6.0f / 24, 0, 0, 0), invert, 4);
      const std::vector<std::uint32_t> px = Read(target);
      for (int x = 0; x < 24; ++x) {
        // For view 1 the lit columns are 2, 3, 8, 9, 14, 15, 20 and 21, since x % 6 / 2 is 1 only
        // there.
        const bool lit = x % 6 / 2 == view;
        EXPECT_EQ(px[x], lit ? 0xFFFF0000u : 0xFF000000u) << x;
        // The target is two rows high and both rows must match.
        EXPECT_EQ(px[24 + x], px[x]);
      }
    }
  }
  target->Release();
  red->Release();
}

// Colour anaglyph: red from the left eye, green and blue from the right;
// the grey techniques write the eye's luminance into the same channels.
TEST_F(EffectsTest, AnaglyphEyesKeepEachOthersChannels) {
  StereoDraw draw(video, 1);
  ASSERT_TRUE(draw.Ready());
  _VlxTexture* target = nullptr;
  ASSERT_EQ(video->CreateTexture(4, 4, 1, VLX_FMT_A8R8G8B8, &target, 1), 0);
  const std::uint32_t leftColour = 0xFFC86432u, rightColour = 0xFF1E8CF0u;  // (200, 100, 50), (30, 140, 240)
  _VlxTexture* left = MakeColumns(4, 4, {leftColour});
  _VlxTexture* right = MakeColumns(4, 4, {rightColour});
  // The Rec. 601 luma weights; for the left eye lum(200, 100, 50) is 59.8 + 58.7 + 5.7 = 124.2.
  auto lum = [](double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; };
  struct Case {
    const char* leftTechnique;
    const char* rightTechnique;
    double r, g, b;
  };
  // The left technique is expected to set only red and the right one only green and blue, so the
  // second draw must not overwrite the first draw's channel.
  const Case cases[] = {
      {"RenderAnagliphLeftColor", "RenderAnagliphRightColor", 200, 140, 240},
      {"RenderAnagliphLeftBW", "RenderAnagliphRightColor", lum(200, 100, 50), 140, 240},
      {"RenderAnagliphLeftBW", "RenderAnagliphRightBW", lum(200, 100, 50), lum(30, 140, 240), lum(30, 140, 240)},
  };
  const D3DXVECTOR4 whole(1, 1, 0, 0), none(0, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leftTechnique);
    // Cleared to transparent black, so the alpha of 0xFF checked below can only come from the
    // draws.
    ClearTarget(video, target, 0x00000000u);
    draw.Draw(target, left, c.leftTechnique, whole, whole, none, 0, 1);
    draw.Draw(target, right, c.rightTechnique, whole, whole, none, 0, 1);
    // Index 5 is column 1 of row 1 of the 4 x 4 target, a pixel away from every edge.
    const std::uint32_t p = Read(target)[5];
    // A tolerance of 1 allows for rounding of the luminance to 8 bits.
    EXPECT_NEAR(double(p >> 16 & 0xFF), c.r, 1.0);
    EXPECT_NEAR(double(p >> 8 & 0xFF), c.g, 1.0);
    EXPECT_NEAR(double(p & 0xFF), c.b, 1.0);
    EXPECT_EQ(p >> 24, 0xFFu);
  }
  target->Release();
  left->Release();
  right->Release();
}

// The rotate effect puts corner k of the quad at fArPositions[k].xy and
// samples the source at fArPositions[k].zw: a quarter turn of a two-colour
// source (left half red, right half blue) puts red on top.
TEST_F(EffectsTest, RotateEffectPlacesCornersFromItsTable) {
  _VlxEffect* effect = render_test::LoadEffectAsset(video, "Effects/Rotate.fx");
  ASSERT_NE(effect, nullptr);
  _VlxVertexDeclaration* declaration = nullptr;
  // Three floats then two at byte offset 12 give a stride of 20 bytes, so four vertices take 80
  // bytes.
  const VlxVertexElement e[] = {{0, 0, 3, 1, 1, 0}, {0, 12, 2, 1, 6, 0}, VlxVertexElementEnd()};
  ASSERT_EQ(video->CreateVertexDeclaration(e, &declaration), 0);
  _VlxVertexBuffer* quad = nullptr;
  ASSERT_EQ(video->CreateVertexBuffer(80, &quad), 0);
  void* data = nullptr;
  quad->Lock(0, 80, &data);
  // Vertex k is (x, y, k, u, v): positions (0,1), (0,0), (1,1), (1,0) with corner indices 0 to 3
  // in the third float.
  const float corners[20] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 2, 1, 1, 1, 0, 3, 1, 0};
  std::memcpy(data, corners, sizeof corners);
  quad->Unlock();
  _VlxTexture* source = MakeColumns(8, 8, {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu,
                                           0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu});
  _VlxTexture* target = nullptr;
  ASSERT_EQ(video->CreateTexture(8, 8, 1, VLX_FMT_A8R8G8B8, &target, 1), 0);
  // Corners 0 (left, bottom), 1 (left, top), 2 (right, bottom), 3 (right,
  // top) sample the source turned: target top = source left.
  const D3DXVECTOR4 table[4] = {{0, 1, 1, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}};
  video->BeginScene();
  {
    VlxRenderToTexture scope(video, target->GetNativeTexture(), nullptr, 1, 1);
    video->Clear(VLX_CLEAR_TARGET, 0, 1.0f, 0);
    video->SetVertexDeclaration(declaration);
    video->SetStreamSource(0, quad, 0, 20);
    effect->SetVectorArray("fArPositions", table, 4);
    effect->SetTexture("texBG", source);
    std::uint32_t passes = 0;
    effect->Begin(&passes, 0);
    for (std::uint32_t p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      // Two primitives drawn from the four vertices cover the quad.
      video->DrawPrimitive(5, 0, 2);
      effect->EndPass();
    }
    effect->End();
  }
  video->EndScene();
  const std::vector<std::uint32_t> px = Read(target);
  // The top corners 1 and 3 sample the source at u = 0, its red left column, while the bottom
  // corners 0 and 2 sample u = 1, its blue right column; column 4 of rows 1 and 6 stays clear of
  // the edges.
  EXPECT_EQ(px[1 * 8 + 4], 0xFFFF0000u) << "top rows from the source's left";
  EXPECT_EQ(px[6 * 8 + 4], 0xFF0000FFu) << "bottom rows from its right";
  target->Release();
  source->Release();
  quad->Release();
  declaration->Release();
  effect->Release();
}

}  // namespace
