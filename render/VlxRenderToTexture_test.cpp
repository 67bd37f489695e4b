// Resources, effects and render-to-texture through the video manager on a
// real (llvmpipe) device.
#include "render/VlxRenderToTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/VlxErrorLog.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "tests/support/TestVideo.h"

namespace {

// Position then texture coordinates, 20 bytes per vertex. This matches the offsets 0 and 12 in
// kLayout and the stride passed to DrawPrimitiveUP.
struct Vertex {
  float x, y, z, u, v;
};

// Two elements at byte offsets 0 and 12 of Vertex, followed by the end marker that closes the
// list.
const VlxVertexElement kLayout[] = {{0, 0, 3, 0, 1, 0}, {0, 12, 2, 0, 6, 0}, VlxVertexElementEnd()};

// Copies a texture through the manager's transforms (semantic binding).
const char kCopyEffect[] = R"(
parameter float4x4 WVP : WorldViewProjection
parameter texture Source
sampler SourceSampler = Source
  MinFilter = Point
  MagFilter = Point
technique Copy
pass P0
  CullMode = None
  ZEnable = false
  VertexShader = VS
  PixelShader = PS
glsl VS
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 uv;
void main() { gl_Position = WVP * vec4(POSITION, 1.0); uv = TEXCOORD0; }
endglsl
glsl PS
in vec2 uv;
void main() { FragColor = texture(SourceSampler, uv); }
endglsl
)";

// Gets video and ReadTarget from TestVideoFixture and adds one helper that draws a full-target
// quad.
class RenderTest : public TestVideoFixture {
 protected:
  // Draws the unit quad with `effect`; the caller sets up targets.
  void DrawQuad(_VlxEffect* effect, _VlxVertexDeclaration* decl) {
    video->SetVertexDeclaration(decl);
    std::uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // The corners span (0,0) to (1,1) with texture coordinates equal to positions, so under a
    // VlxTransformScope each target texel samples the same source texel. Strip order gives two
    // triangles covering the square.
    const Vertex quad[4] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
    ASSERT_EQ(video->GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    effect->EndPass();
    effect->End();
  }
};

TEST_F(RenderTest, TexturedCopyThroughRenderToTextureIsExact) {
  // Odd sizes with w and h unequal, so the scope's half-texel offsets 1/w and 1/h differ on each
  // axis.
  const std::uint32_t w = 61, h = 35;
  _VlxTexture* source = nullptr;
  ASSERT_EQ(video->CreateTexture(w, h, 1, VLX_FMT_A8R8G8B8, &source, 0), D3D_OK);
  VlxLockedRect lr{};
  ASSERT_EQ(source->LockRect(0, &lr, nullptr), D3D_OK);
  std::vector<DWORD> want(w * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // The pattern makes values vary along each row and column, so a copy shifted by even one
      // texel cannot match.
      want[y * w + x] = (x * 2246822519u) ^ (y * 3266489917u) ^ 0x5A5A5A5Au;
      // Rows are addressed through lr.pitch because a locked row may be longer than w * 4 bytes.
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.bits) + y * lr.pitch)[x] = want[y * w + x];
    }
  ASSERT_EQ(source->UnlockRect(0), D3D_OK);
  _VlxTexture* target = nullptr;
  ASSERT_EQ(video->CreateTexture(w, h, 1, VLX_FMT_A8R8G8B8, &target, 1), D3D_OK);
  _VlxEffect* effect = nullptr;
  // Length -1 reads the effect text up to its terminator.
  ASSERT_EQ(video->CreateEffectFromBuffer(kCopyEffect, &effect, -1), D3D_OK);
  _VlxVertexDeclaration* decl = nullptr;
  ASSERT_EQ(video->CreateVertexDeclaration(kLayout, &decl), 0);
  effect->SetTexture("Source", source);
  {
    // Flags 1, 1 switch target and depth at once. The null depth surface turns depth off, and the
    // scope's end at the closing brace restores everything before ReadTarget.
    VlxRenderToTexture scope(video, target->GetNativeTexture(), nullptr, 1, 1);
    // Clears the target first, so a texel the quad fails to cover also fails the comparison.
    video->Clear(VLX_CLEAR_TARGET, 0, 1, 0);
    DrawQuad(effect, decl);
  }
  const std::vector<DWORD> got = ReadTarget(target->GetNativeTexture());
  // Stops at the first wrong texel and reports it as x,y from the linear index.
  for (std::uint32_t i = 0; i < w * h; ++i) ASSERT_EQ(got[i], want[i]) << "texel " << i % w << "," << i / w;
  decl->Release();
  effect->Release();
  target->Release();
  source->Release();
}

TEST_F(RenderTest, ScopesRestoreTargetsTransformsAndTheSavedWorld) {
  _VlxTexture* target = nullptr;
  ASSERT_EQ(video->CreateTexture(512, 512, 1, VLX_FMT_A8R8G8B8, &target, 1), D3D_OK);
  IDirect3DDevice9* dev = video->GetDevice();
  // A world set directly (not pushed): the stack's top is still identity.
  const VlxMatrix world = VlxMatrix().Translation(3, 4, 5);
  const VlxMatrix view = VlxMatrix().RotationY(0.5f);
  video->SetTransform(VLX_TRANSFORM_WORLD, &world);
  video->SetTransform(VLX_TRANSFORM_VIEW, &view);
  IDirect3DSurface9 *rtBefore = nullptr, *dsBefore = nullptr;
  dev->GetRenderTarget(0, &rtBefore);
  dev->GetDepthStencilSurface(&dsBefore);
  {
    // Flags 0, 0 only fetch the texture's surface, and no device state changes until Begin.
    VlxRenderToTexture idle(video, target->GetNativeTexture(), nullptr, 0, 0);
    IDirect3DSurface9* rt = nullptr;
    dev->GetRenderTarget(0, &rt);
    EXPECT_EQ(rt, rtBefore) << "nothing changes before Begin";
    rt->Release();
    idle.Begin();
    VlxMatrix wvp;
    video->GetMatrix(7, &wvp);
    // One pixel of a 512-wide target is 2/512 in clip space, so the half-pixel shift is 1/512. The
    // corners (0,0) and (1,1) land at (-1 - 1/512, 1 + 1/512) and (1 - 1/512, -1 + 1/512).
    const VlxVector3 a = VlxVector3(0, 0, 0) * wvp, b = VlxVector3(1, 1, 0) * wvp;
    EXPECT_FLOAT_EQ(a.x, -1 - 1.0f / 512);
    EXPECT_FLOAT_EQ(a.y, 1 + 1.0f / 512);
    EXPECT_FLOAT_EQ(b.x, 1 - 1.0f / 512);
    EXPECT_FLOAT_EQ(b.y, -1 + 1.0f / 512);
    // Preset to a non-null value, so the check proves the call wrote null rather than left ds
    // alone.
    IDirect3DSurface9* ds = reinterpret_cast<IDirect3DSurface9*>(1);
    dev->GetDepthStencilSurface(&ds);
    EXPECT_EQ(ds, nullptr) << "a null depth surface disables depth";
    // The explicit End leaves nothing active, so the destructor's End calls return early.
    idle.End();
  }
  IDirect3DSurface9 *rtAfter = nullptr, *dsAfter = nullptr;
  dev->GetRenderTarget(0, &rtAfter);
  dev->GetDepthStencilSurface(&dsAfter);
  EXPECT_EQ(rtAfter, rtBefore);
  EXPECT_EQ(dsAfter, dsBefore);
  VlxMatrix m;
  video->GetMatrix(VLX_MATRIX_WORLD, &m);
  // Compared bit for bit: the world set directly before the scope comes back even though the scope
  // pushed and popped the world stack.
  EXPECT_EQ(std::memcmp(&m, &world, sizeof m), 0) << "the world of before the scope";
  video->GetMatrix(VLX_MATRIX_VIEW, &m);
  EXPECT_EQ(std::memcmp(&m, &view, sizeof m), 0);
  // E_FAIL here shows the scope's push was popped exactly once.
  EXPECT_EQ(video->PopWorldMatrix(nullptr), E_FAIL) << "the world stack is back at its base";
  // The Get calls each returned a reference to the surface, and these are released here.
  for (IDirect3DSurface9* s : {rtBefore, dsBefore, rtAfter, dsAfter}) s->Release();
  target->Release();
}

TEST_F(RenderTest, VertexDeclarationsTranslateAndLimitTheirLength) {
  std::vector<VlxVertexElement> list;
  // 31 elements plus the end marker make 32 entries, which are accepted.
  for (int i = 0; i < 31; ++i) list.push_back({0, static_cast<std::uint16_t>(4 * i), 1, 0, 6, static_cast<std::uint8_t>(i % 8)});
  list.push_back(VlxVertexElementEnd());
  _VlxVertexDeclaration* decl = nullptr;
  EXPECT_EQ(video->CreateVertexDeclaration(list.data(), &decl), 0);
  ASSERT_NE(decl, nullptr);
  decl->Release();
  // One more element in front gives 33 entries. Creation then fails with E_FAIL, and the preset
  // output at 817 comes back null.
  list.insert(list.begin(), {0, 0, 1, 0, 1, 0});
  decl = reinterpret_cast<_VlxVertexDeclaration*>(1);
  EXPECT_EQ(video->CreateVertexDeclaration(list.data(), &decl), E_FAIL);
  EXPECT_EQ(decl, nullptr);

  // The second element has stream 0xFF but a non-zero offset.
  const VlxVertexElement three[] = {{0, 0, 3, 1, 1, 0}, {0xFF, 4, 5, 0, 11, 0}, {0, 16, 2, 0, 6, 1}, VlxVertexElementEnd()};
  EXPECT_FALSE(VlxIsVertexElementEnd(three[1])) << "stream 0xFF with an offset is an ordinary element";
  const D3DVERTEXELEMENT9 colour = VlxVertexElementToD3d(three[1]);
  EXPECT_EQ(colour.Type, D3DDECLTYPE_D3DCOLOR);
  EXPECT_EQ(colour.Usage, D3DDECLUSAGE_COLOR);
  EXPECT_EQ(VlxVertexElementToD3d(three[0]).Method, D3DDECLMETHOD_DEFAULT);
  EXPECT_EQ(VlxVertexElementToD3d({0, 0, 18, 8, 15, 0}).Type, 0xFF);
  _VlxVertexDeclaration base;
  base.SetElements(three);
  VlxVertexElement out[8];
  std::uint32_t count = 0;
  EXPECT_EQ(video->GetVertexDeclarationElements(&base, out, &count), 0);
  // The base copy stops at the first stream 0xFF: that element ends a list.
  EXPECT_EQ(count, 1u);
  // Type 3 takes 12 bytes. Type 5, which translates to D3DDECLTYPE_D3DCOLOR above, has no float
  // size and reports 0xFFFFFFFF.
  EXPECT_EQ(VlxBaseVideoManager::GetFloatElementSize(3), 12u);
  EXPECT_EQ(VlxBaseVideoManager::GetFloatElementSize(5), 0xFFFFFFFFu);
  _VlxIndexBuffer* ib = nullptr;
  EXPECT_EQ(video->CreateIndexBuffer(12, 3, &ib), D3DERR_INVALIDCALL);
  EXPECT_EQ(video->CreateIndexBuffer(12, 1, &ib), D3D_OK);
  ib->Release();
}

TEST_F(RenderTest, TexturesReportFormatsAndManagedOnesSurviveReset) {
  _VlxTexture* t = nullptr;
  ASSERT_EQ(video->CreateTexture(8, 4, 1, VLX_FMT_R5G6B5, &t, 0), D3D_OK);
  VlxTextureDesc d{};
  ASSERT_EQ(t->GetDesc(0, &d), D3D_OK);
  EXPECT_EQ(d.format, 3u);
  EXPECT_EQ(d.width, 8u);
  VlxLockedRect lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr), D3D_OK);
  // Marks texel 3 of row 0 so that the contents can be checked after the device reset.
  static_cast<WORD*>(lr.bits)[3] = 0xF81F;
  t->UnlockRect(0);
  // Preset to non-null so the failed load is seen to clear the output.
  _VlxTexture* junk = reinterpret_cast<_VlxTexture*>(1);
  const char notAnImage[] = "nothing to see";
  EXPECT_TRUE(FAILED(video->CreateTextureFromFileInMemoryEx(notAnImage, sizeof notAnImage, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0,
                                                            VLX_FMT_A8R8G8B8, &junk)));
  EXPECT_EQ(junk, nullptr);
  // After a simulated loss, TestCooperativeLevel first reports lost and then not-reset, the point
  // at which Reset is allowed.
  D3d9SimulateDeviceLoss(video->GetDevice());
  EXPECT_EQ(video->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(video->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(video->Reset(), D3D_OK);
  ASSERT_EQ(t->LockRect(0, &lr, nullptr), D3D_OK);
  EXPECT_EQ(static_cast<WORD*>(lr.bits)[3], 0xF81F);
  t->UnlockRect(0);
  t->Release();
}

TEST_F(RenderTest, CompileErrorsOfAnyLengthReachTheLog) {
  // A 5000-character render-state name makes a long compile message, and the log must hold it
  // whole.
  const std::string longName(5000, 'Q');
  const std::string text = "technique T\npass P\n  " + longName + " = 1\n";
  // The same failure is expected both when the text is read to its terminator and when its exact
  // length is given.
  for (int length : {-1, static_cast<int>(text.size())}) {
    _VlxEffect* effect = reinterpret_cast<_VlxEffect*>(1);
    EXPECT_EQ(video->CreateEffectFromBuffer(text.c_str(), &effect, length), E_FAIL);
    EXPECT_EQ(effect, nullptr);
  }
  const std::string log = VlxErrorLog::Instance()->GetMemoryText();
  // effect(3) is the text's third line, where the unknown name stands.
  const size_t at = log.find("CreateEffectFromBuffer CompitationErrors = effect(3): unknown render state '" + longName + "'");
  EXPECT_NE(at, std::string::npos);
  _VlxEffect* none = nullptr;
  // An effect with no parameters or semantics still builds and begins with its single pass.
  const char noSemantics[] = "technique T\npass P\n VertexShader = V\n PixelShader = F\nglsl V\nvoid main() { gl_Position = vec4(0); }\nendglsl\nglsl F\nvoid main() { FragColor = vec4(1); }\nendglsl\n";
  ASSERT_EQ(video->CreateEffectFromBuffer(noSemantics, &none, -1), D3D_OK);
  std::uint32_t passes = 0;
  EXPECT_EQ(none->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 1u);
  none->End();
  none->Release();
}

}  // namespace
