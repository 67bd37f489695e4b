/*
 * Builds a small device, vertex declaration, effect and 2x1 black-and-white texture for each test,
 * draws a quad through the effect, and reads the 8x8 back buffer into memory to check where and
 * how it was drawn. SetUp and TearDown bracket every test. Draw sets the matrix and texture
 * parameters, runs the single pass and draws. Read copies the render target to a system-memory
 * surface. The tests cover placement by the matrix, a device sampler state set inside a pass,
 * state that End puts back, parameter lookups, and the messages D3DXCreateEffect returns for bad
 * effect text.
 */
#include "platform/d3dx9/D3dxEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Matches kLayout: 12 bytes of position at offset 0, then the 8-byte texture coordinate at offset
// 12, so a vertex is 20 bytes.
struct Vertex {
  float x, y, z, u, v;
};
const D3DVERTEXELEMENT9 kLayout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                     D3DDECL_END()};

// Transforms a position by a matrix given as D3DX holds it and samples a
// texture through a linear sampler.
const char kEffect[] = R"(# test effect
parameter float4x4 Transform : WorldViewProjection
parameter float4 Tint = 1 1 1 1
parameter texture Image
sampler ImageSampler = Image
  MagFilter = Linear
  MinFilter = Linear
  AddressU = Clamp
  AddressV = Clamp
technique Textured
pass P0
  CullMode = None
  ZEnable = false
  VertexShader = VS
  PixelShader = PS
glsl VS
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 uv;
void main() { gl_Position = Transform * vec4(POSITION, 1.0); uv = TEXCOORD0; }
endglsl
glsl PS
in vec2 uv;
void main() { FragColor = texture(ImageSampler, uv) * Tint; }
endglsl
)";

class EffectTest : public ::testing::Test {
 protected:
  // The back buffer is kSize x kSize, so pixel (x, y) is px[y * kSize + x] in Read's result.
  static constexpr UINT kSize = 8;
  void SetUp() override {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    // The tests never call Present; the back buffer is read back instead.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MULTITHREADED, &pp, &dev), D3D_OK);
    ASSERT_EQ(dev->CreateVertexDeclaration(kLayout, &decl), D3D_OK);
    ID3DXBuffer* errors = nullptr;
    // sizeof kEffect - 1 leaves out the terminating NUL; on failure the error buffer's text is
    // printed with the assertion.
    ASSERT_EQ(D3DXCreateEffect(dev, kEffect, sizeof kEffect - 1, nullptr, nullptr, 0, nullptr, &effect, &errors), D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // A 2x1 texture: black, white.
    ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    texture->LockRect(0, &lr, nullptr, 0);
    // Texel 0 is opaque black and texel 1 opaque white, so the blue channel of a sample tells how
    // much of each it mixed.
    static_cast<DWORD*>(lr.pBits)[0] = 0xFF000000;
    static_cast<DWORD*>(lr.pBits)[1] = 0xFFFFFFFF;
    texture->UnlockRect(0);
  }
  void TearDown() override {
    // Releases in the reverse order of creation; each pointer may still be null when SetUp stopped
    // at a failed assertion.
    if (texture) texture->Release();
    if (effect) effect->Release();
    if (decl) decl->Release();
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }
  // Draws the quad (0,0)-(1,1) in clip space through the effect.
  void Draw(const D3DXMATRIX& m, DWORD devicePointFilter = 0) {
    // Clears to opaque blue (0xFF0000FF), the value the tests look for in pixels the quad does not
    // cover.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
    // The matrix is found by its semantic, not by the parameter's name.
    effect->SetMatrix(effect->GetParameterBySemantic(nullptr, "WorldViewProjection"), &m);
    effect->SetTexture("Image", texture);
    dev->SetVertexDeclaration(decl);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(passes, 1u);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // Set after BeginPass, so it replaces the linear MagFilter that the pass has just applied to
    // sampler stage 0; only a nonzero devicePointFilter does this.
    if (devicePointFilter) dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // A triangle strip of the four corners from (0,0) to (1,1) in clip space at z 0.5, with u and
    // v running 0..1 across it.
    const Vertex quad[4] = {{0, 0, 0.5f, 0, 0}, {1, 0, 0.5f, 1, 0}, {0, 1, 0.5f, 0, 1}, {1, 1, 0.5f, 1, 1}};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    effect->EndPass();
    effect->End();
  }
  std::vector<DWORD> Read() {
    IDirect3DSurface9 *bb = nullptr, *copy = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    dev->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    EXPECT_EQ(dev->GetRenderTargetData(bb, copy), D3D_OK);
    D3DLOCKED_RECT lr;
    copy->LockRect(&lr, nullptr, 0);
    std::vector<DWORD> px(kSize * kSize);
    // Copied row by row because the locked surface's Pitch can be larger than kSize * 4 bytes.
    for (UINT y = 0; y < kSize; ++y) std::memcpy(&px[y * kSize], static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, kSize * 4);
    copy->UnlockRect();
    copy->Release();
    bb->Release();
    return px;
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
  IDirect3DVertexDeclaration9* decl = nullptr;
  ID3DXEffect* effect = nullptr;
  IDirect3DTexture9* texture = nullptr;
};

TEST_F(EffectTest, MatrixParameterPlacesTheQuad) {
  // Identity: the quad covers the top-right quarter (clip x 0..1, y 0..1).
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  Draw(m);
  std::vector<DWORD> px = Read();
  // Row 1, column 6 lies in the top-right quarter (pixels 4..7 across, 0..3 down); the alpha check
  // shows that the texture's opaque texels reached it.
  EXPECT_EQ(px[1 * kSize + 6] & 0xFF000000u, 0xFF000000u);
  EXPECT_NE(px[1 * kSize + 6], 0xFF0000FFu) << "top-right is covered";
  EXPECT_EQ(px[6 * kSize + 1], 0xFF0000FFu) << "bottom-left is not";
  // Moved by (-1, -1) in a row-vector translation: bottom-left quarter.
  D3DXMatrixTranslation(&m, -1, -1, 0);
  Draw(m);
  px = Read();
  // After the translation the same two pixels swap roles.
  EXPECT_EQ(px[1 * kSize + 6], 0xFF0000FFu);
  EXPECT_NE(px[6 * kSize + 1], 0xFF0000FFu);
}

TEST_F(EffectTest, DeviceSamplerStateOverridesTheEffect) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // Magnified 2 texels over 4 pixels: linear blends, point does not.
  Draw(m);
  const std::vector<DWORD> linear = Read();
  Draw(m, 1);
  const std::vector<DWORD> point = Read();
  // Pixel 6 samples u = 0.5, halfway between the two texel centres.
  const DWORD l = linear[1 * kSize + 6] & 0xFF, p = point[1 * kSize + 6] & 0xFF;
  EXPECT_NE(l, 0u);
  EXPECT_NE(l, 0xFFu);
  EXPECT_TRUE(p == 0 || p == 0xFF) << p;
}

TEST_F(EffectTest, EndRestoresTheDeviceState) {
  DWORD cull = 0;
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  Draw(m);
  // The pass set CullMode None; reading CCW, the device default, shows that End restored the
  // earlier state.
  dev->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
  float tint[4] = {};
  const float half[4] = {0.5f, 0.5f, 0.5f, 1};
  ASSERT_EQ(effect->SetFloatArray("Tint", half, 4), D3D_OK);
  effect->GetFloatArray("Tint", tint, 4);
  EXPECT_EQ(tint[0], 0.5f);
  // An unknown parameter name makes the setter fail with D3DERR_INVALIDCALL rather than being
  // ignored.
  EXPECT_EQ(effect->SetFloat("NoSuchParameter", 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "worldviewprojection"), nullptr) << "semantics match exactly";
  EXPECT_NE(effect->GetTechniqueByName("Textured"), nullptr);
}

TEST_F(EffectTest, CompileErrorsComeBackInTheBuffer) {
  struct Case {
    const char* what;
    std::string text;
    const char* expect;
  };
  const std::string good = kEffect;
  std::string badGlsl = good;
  // Replaces the 15 characters of that assignment with a read of TEXCOORD9, which the shader does
  // not declare, so the effect text parses but its vertex GLSL does not compile.
  badGlsl.replace(badGlsl.find("uv = TEXCOORD0;"), 15, "uv = TEXCOORD9;");
  // Each expect is a substring of the error buffer. The number in parentheses counts lines of the
  // effect text: Bogus sits on the fourth line of its text.
  const Case cases[] = {
      {"unknown state", "parameter float a\ntechnique T\npass P\n  Bogus = 1\n", "effect(4): unknown render state"},
      {"no technique", "parameter float a\n", "no technique"},
      {"bad type", "parameter float5 a\n", "effect(1): unknown type"},
      {"open glsl", "glsl VS\nvoid main() {}\n", "no endglsl"},
      {"glsl error", badGlsl, "technique Textured, pass P0: vertex shader"},
  };
  for (const Case& c : cases) {
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffect(dev, c.text.data(), static_cast<UINT>(c.text.size()), nullptr, nullptr, 0, nullptr, &e,
                               &errors),
              E_FAIL)
        << c.what;
    // A failed create leaves the out pointer null and still returns the error buffer, which the
    // caller releases.
    EXPECT_EQ(e, nullptr);
    ASSERT_NE(errors, nullptr) << c.what;
    const std::string message = static_cast<const char*>(errors->GetBufferPointer());
    EXPECT_NE(message.find(c.expect), std::string::npos) << c.what << ": " << message;
    errors->Release();
  }
}

}  // namespace
