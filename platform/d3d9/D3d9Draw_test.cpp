// Drawing through the device with a program of our own (effects come on
// top of this in platform/d3dx9).
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/d3d9/D3d9Device.h"

namespace {

struct Vertex {
  float x, y, z;
  float u, v;
};

const D3DVERTEXELEMENT9 kLayout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                     D3DDECL_END()};

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 8;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* d = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MULTITHREADED, &pp, &d), D3D_OK);
    dev = static_cast<d3d9::DeviceImpl*>(d);
    ASSERT_EQ(dev->CreateVertexDeclaration(kLayout, &decl), D3D_OK);
    std::string errors;
    program = dev->CompileProgram("uniform sampler2D Tex;\n",
                                  "in vec3 POSITION; in vec2 TEXCOORD0; out vec2 uv;\n"
                                  "void main() { gl_Position = vec4(POSITION, 1.0); uv = TEXCOORD0; }\n",
                                  "in vec2 uv; void main() { FragColor = texture(Tex, uv); }\n", &errors);
    ASSERT_NE(program, 0u) << errors;
  }
  void TearDown() override {
    if (program) dev->DeleteProgram(program);
    if (decl) decl->Release();
    dev->Release();
    d3d->Release();
  }

  // A quad over the whole target laid out as the program's render-to-
  // texture transform does: the unit square shifted half a pixel up-left.
  static std::vector<Vertex> Quad(float w, float h) {
    auto at = [&](float x, float y, float u, float v) {
      return Vertex{2 * x - 1 - 1 / w, 1 - 2 * y + 1 / h, 0.5f, u, v};
    };
    return {at(0, 0, 0, 0), at(1, 0, 1, 0), at(0, 1, 0, 1), at(1, 1, 1, 1)};
  }

  std::vector<DWORD> Read(IDirect3DSurface9* s) {
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(dev->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(s, copy), D3D_OK);
    D3DLOCKED_RECT lr;
    copy->LockRect(&lr, nullptr, 0);
    std::vector<DWORD> px(d.Width * d.Height);
    for (UINT y = 0; y < d.Height; ++y) std::memcpy(&px[y * d.Width], static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, d.Width * 4);
    copy->UnlockRect();
    copy->Release();
    return px;
  }

  // A 1 x 1 texture of `argb` on stage 0, with the quad's declaration and
  // no culling.
  void UseTexel(DWORD argb, IDirect3DTexture9** texel) {
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texel, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    (*texel)->LockRect(0, &lr, nullptr, 0);
    *static_cast<DWORD*>(lr.pBits) = argb;
    (*texel)->UnlockRect(0);
    dev->SetTexture(0, *texel);
    dev->SetVertexDeclaration(decl);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }

  // A new, cleared w x h render target (and its surface) as the device's
  // target, with `src` on stage 0 drawn by the test program; the caller
  // releases both.
  void DrawTexturedInto(IDirect3DTexture9* src, UINT w, UINT h, IDirect3DTexture9** target,
                        IDirect3DSurface9** surface) {
    ASSERT_EQ(dev->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, target, nullptr),
              D3D_OK);
    ASSERT_EQ((*target)->GetSurfaceLevel(0, surface), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, *surface), D3D_OK);
    dev->SetDepthStencilSurface(nullptr);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
    dev->SetTexture(0, src);
    dev->SetVertexDeclaration(decl);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetProgram(program);
  }

  IDirect3D9* d3d = nullptr;
  d3d9::DeviceImpl* dev = nullptr;
  IDirect3DVertexDeclaration9* decl = nullptr;
  GLuint program = 0;
};

TEST_F(DrawTest, TexturedCopyIsExactToTheBit) {
  const UINT w = 37, h = 23;  // odd sizes catch half-pixel slips
  IDirect3DTexture9* src = nullptr;
  ASSERT_EQ(dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &src, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(src->LockRect(0, &lr, nullptr, 0), D3D_OK);
  std::vector<DWORD> want(w * h);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      want[y * w + x] = (x * 7 + y * 131) * 2654435761u;
      static_cast<DWORD*>(static_cast<void*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch))[x] = want[y * w + x];
    }
  ASSERT_EQ(src->UnlockRect(0), D3D_OK);
  // A second lock of a part goes to the card by itself (odd offsets and
  // width); the rest keeps what the first one sent.
  const RECT part = {5, 3, 20, 17};
  ASSERT_EQ(src->LockRect(0, &lr, &part, 0), D3D_OK);
  for (LONG y = part.top; y < part.bottom; ++y)
    for (LONG x = part.left; x < part.right; ++x) {
      want[y * w + x] = ~want[y * w + x] | 0xFF000000u;
      static_cast<DWORD*>(static_cast<void*>(static_cast<BYTE*>(lr.pBits) + (y - part.top) * lr.Pitch))[x - part.left] =
          want[y * w + x];
    }
  ASSERT_EQ(src->UnlockRect(0), D3D_OK);
  IDirect3DTexture9* target = nullptr;
  IDirect3DSurface9* surface = nullptr;
  ASSERT_NO_FATAL_FAILURE(DrawTexturedInto(src, w, h, &target, &surface));
  const std::vector<Vertex> quad = Quad(w, h);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(Vertex)), D3D_OK);
  const std::vector<DWORD> got = Read(surface);
  for (UINT i = 0; i < w * h; ++i) ASSERT_EQ(got[i], want[i]) << "pixel " << i % w << "," << i / w;
  surface->Release();
  target->Release();
  src->Release();
}

// A managed texture filled part by part between draws, more often than it
// keeps copies on the card (as a staging texture is, thousands of times a
// page): every draw shows what the texture held when it was drawn, and
// the parts filled earlier stay in every copy.
TEST_F(DrawTest, ATextureFilledPartByPartBetweenDrawsGivesEachDrawWhatItHeldThen) {
  const UINT w = 4, fills = 21;
  IDirect3DTexture9* src = nullptr;
  ASSERT_EQ(dev->CreateTexture(w, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &src, nullptr), D3D_OK);
  IDirect3DTexture9* target = nullptr;
  IDirect3DSurface9* surface = nullptr;
  ASSERT_NO_FATAL_FAILURE(DrawTexturedInto(src, w, fills, &target, &surface));
  const float W = float(w), H = float(fills);
  auto at = [&](float x, float y, float u, float v) { return Vertex{2 * x - 1 - 1 / W, 1 - 2 * y + 1 / H, 0.5f, u, v}; };
  std::vector<DWORD> held(w, 0), want;
  for (UINT k = 0; k < fills; ++k) {
    // The first fill sets every texel, each later one texel k % w.
    const RECT part = k == 0 ? RECT{0, 0, LONG(w), 1} : RECT{LONG(k % w), 0, LONG(k % w + 1), 1};
    D3DLOCKED_RECT lr;
    ASSERT_EQ(src->LockRect(0, &lr, &part, 0), D3D_OK);
    for (LONG x = part.left; x < part.right; ++x) {
      held[x] = 0xFF000000u | (k * 0x0B1D2Fu + UINT(x) * 0x40u);
      static_cast<DWORD*>(lr.pBits)[x - part.left] = held[x];
    }
    ASSERT_EQ(src->UnlockRect(0), D3D_OK);
    // Draw k covers row k of the target with the whole texture.
    const float top = float(k) / H, bottom = float(k + 1) / H;
    const Vertex row[4] = {at(0, top, 0, 0), at(1, top, 1, 0), at(0, bottom, 0, 1), at(1, bottom, 1, 1)};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, row, sizeof(Vertex)), D3D_OK);
    want.insert(want.end(), held.begin(), held.end());
  }
  const std::vector<DWORD> got = Read(surface);
  for (UINT i = 0; i < w * fills; ++i)
    EXPECT_EQ(got[i], want[i]) << std::hex << "texel " << i % w << " of draw " << std::dec << i / w;
  surface->Release();
  target->Release();
  src->Release();
}

TEST_F(DrawTest, BuffersIndicesCullingAndClipPlanes) {
  // Two triangles, one clockwise on screen (front) and one counter-
  // clockwise (culled by default), drawn from buffers with indices.
  const Vertex v[] = {{-1, 1, 0.5f, 0, 0}, {0, 1, 0.5f, 0, 0},  {-1, -1, 0.5f, 0, 0},   // left half, CW
                      {0, 1, 0.5f, 0, 0},  {0, -1, 0.5f, 0, 0}, {1, 1, 0.5f, 0, 0}};   // right half, CCW
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(sizeof v, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  void* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  std::memcpy(p, v, sizeof v);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->Lock(sizeof v - 4, 8, &p, 0), D3DERR_INVALIDCALL) << "past the end";
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  const WORD idx[6] = {0, 1, 2, 3, 4, 5};
  std::memcpy(p, idx, sizeof idx);
  ib->Unlock();
  IDirect3DTexture9* white = nullptr;
  ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &white, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  white->LockRect(0, &lr, nullptr, 0);
  *static_cast<DWORD*>(lr.pBits) = 0x00FFFFFF;  // X8: alpha must read as 1
  white->UnlockRect(0);
  dev->SetTexture(0, white);
  dev->SetStreamSource(0, vb, 0, sizeof(Vertex));
  dev->SetIndices(ib);
  dev->SetVertexDeclaration(decl);
  dev->SetProgram(program);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 3, 2), D3DERR_INVALIDCALL) << "indices past the end";
  IDirect3DSurface9* bb = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  std::vector<DWORD> px = Read(bb);
  EXPECT_EQ(px[1 * 8 + 0], 0xFFFFFFFFu) << "front face drawn";
  EXPECT_EQ(px[1 * 8 + 7], 0xFF000000u) << "back face culled";

  // A clip plane x >= 0 (in clip space) removes the left half.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const float plane[4] = {1, 0, 0, 0};
  dev->SetClipPlane(0, plane);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
  px = Read(bb);
  EXPECT_EQ(px[1 * 8 + 0], 0xFF000000u) << "clipped away";
  EXPECT_EQ(px[1 * 8 + 7], 0xFFFFFFFFu) << "kept";
  // A plane that is set but not enabled clips nothing.
  const float everything[4] = {0, 0, 0, -1};
  dev->SetClipPlane(1, everything);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
  px = Read(bb);
  EXPECT_EQ(px[1 * 8 + 0], 0xFFFFFFFFu) << "disabled planes keep everything";
  EXPECT_EQ(px[1 * 8 + 7], 0xFFFFFFFFu);
  bb->Release();
  white->Release();
  ib->Release();
  vb->Release();
}

// The depth test with a depth surface of every depth format, with and
// without stencil: a far quad drawn after a near one stays hidden behind it
// where they overlap.
TEST_F(DrawTest, DepthSurfacesOfEveryFormatHideWhatLiesBehind) {
  IDirect3DTexture9* near = nullptr;
  IDirect3DTexture9* far = nullptr;
  UseTexel(0xFFFF0000, &near);
  UseTexel(0xFF00FF00, &far);
  dev->SetProgram(program);
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
  // Left three quarters at depth 0.2, then right three quarters at 0.8.
  auto quad = [](float x0, float x1, float z) {
    return std::vector<Vertex>{{x0, 1, z, 0, 0}, {x1, 1, z, 1, 0}, {x0, -1, z, 0, 1}, {x1, -1, z, 1, 1}};
  };
  for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}) {
    SCOPED_TRACE(format);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(dev->CreateDepthStencilSurface(8, 8, format, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, surface), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0), D3D_OK);
    dev->SetTexture(0, near);
    const std::vector<Vertex> front = quad(-1, 0.5f, 0.2f), back = quad(-0.5f, 1, 0.8f);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, front.data(), sizeof(Vertex)), D3D_OK);
    dev->SetTexture(0, far);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, back.data(), sizeof(Vertex)), D3D_OK);
    const std::vector<DWORD> px = Read(surface);
    EXPECT_EQ(px[4 * 8 + 0], 0xFFFF0000u) << "near only";
    EXPECT_EQ(px[4 * 8 + 4], 0xFFFF0000u) << "both: the near one stays";
    EXPECT_EQ(px[4 * 8 + 7], 0xFF00FF00u) << "far only";
    dev->SetDepthStencilSurface(nullptr);
    depth->Release();
  }
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  surface->Release();
  target->Release();
  near->Release();
  far->Release();
}

// Stencil values, once put into a depth-stencil surface by a clear or by a
// draw, outlive later depth-only clears.
TEST_F(DrawTest, StencilValuesSurviveDepthOnlyClears) {
  IDirect3DTexture9* green = nullptr;
  UseTexel(0xFF00FF00, &green);
  dev->SetProgram(program);
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
  const std::vector<Vertex> left{{-1, 1, 0.5f, 0, 0}, {0, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {0, -1, 0.5f, 1, 1}};
  const std::vector<Vertex> whole{{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
  for (bool byDraw : {false, true}) {
    SCOPED_TRACE(byDraw ? "stencil drawn" : "stencil cleared");
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(dev->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, surface), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0), D3D_OK);
    // Stencil 1 on the left half.
    if (byDraw) {
      dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
      dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
      dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
      dev->SetRenderState(D3DRS_STENCILREF, 1);
      ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left.data(), sizeof(Vertex)), D3D_OK);
      dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    } else {
      const D3DRECT half{0, 0, 4, 8};
      ASSERT_EQ(dev->Clear(1, &half, D3DCLEAR_STENCIL, 0, 1, 1), D3D_OK);
    }
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
    // Green wherever the stencil still holds 1.
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    dev->SetRenderState(D3DRS_STENCILREF, 1);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, whole.data(), sizeof(Vertex)), D3D_OK);
    dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    const std::vector<DWORD> px = Read(surface);
    EXPECT_EQ(px[4 * 8 + 1], 0xFF00FF00u) << "stencil kept on the left";
    EXPECT_EQ(px[4 * 8 + 6], 0xFF000000u) << "nothing on the right";
    dev->SetDepthStencilSurface(nullptr);
    depth->Release();
  }
  surface->Release();
  target->Release();
  green->Release();
}

TEST_F(DrawTest, DrawingNeedsProgramAndDeclaration) {
  const Vertex v[3] = {};
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex)), D3DERR_INVALIDCALL);
  dev->SetProgram(program);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex)), D3DERR_INVALIDCALL);
  dev->SetVertexDeclaration(decl);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(dev->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(0xFFFFFFFF), 1, v, sizeof(Vertex)), D3DERR_INVALIDCALL);
  std::string errors;
  EXPECT_EQ(dev->CompileProgram("", "void main() { gl_Position = nonsense; }", "void main() {}", &errors), 0u);
  EXPECT_NE(errors.find("vertex shader"), std::string::npos) << errors;
}

TEST_F(DrawTest, ManagedTexturesSurviveResetAndStateBlocksRestore) {
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  EXPECT_EQ(managed->GetLevelCount(), 3u);
  D3DSURFACE_DESC d;
  managed->GetLevelDesc(2, &d);
  EXPECT_EQ(d.Width, 1u);
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL) << "default pool is not lockable";
  dev->SetTexture(3, rt);
  IDirect3DStateBlock9* block = nullptr;
  ASSERT_EQ(dev->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  block->Apply();
  DWORD z = 0;
  dev->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(TRUE));
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = pp.BackBufferHeight = 8;
  pp.BackBufferFormat = D3DFMT_A8R8G8B8;
  pp.Windowed = TRUE;
  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL) << "the render-target texture is alive";
  rt->Release();  // also leaves the state block and the device's stage 3
  IDirect3DBaseTexture9* bound = nullptr;
  dev->GetTexture(3, &bound);
  EXPECT_EQ(bound, nullptr);
  block->Apply();
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  ASSERT_EQ(managed->LockRect(1, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 4);
  managed->UnlockRect(1);
  block->Release();
  managed->Release();
}

// A render target whose every pixel is `fill`, written with Clear.
IDirect3DSurface9* FilledTarget(d3d9::DeviceImpl* dev, D3DFORMAT format, D3DCOLOR fill, IDirect3DTexture9** texture) {
  EXPECT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, texture, nullptr), D3D_OK);
  IDirect3DSurface9* s = nullptr;
  EXPECT_EQ((*texture)->GetSurfaceLevel(0, &s), D3D_OK);
  EXPECT_EQ(dev->SetRenderTarget(0, s), D3D_OK);
  dev->SetDepthStencilSurface(nullptr);
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, fill, 1, 0), D3D_OK);
  return s;
}

// The byte X8R8G8B8 leaves unused reads as 0xFF wherever alpha is read,
// whatever was written into it: here Clear writes 0.
TEST_F(DrawTest, X8TargetsReadAsOpaqueInBlendingCopiesAndReads) {
  IDirect3DTexture9 *x8 = nullptr, *a8 = nullptr, *texel = nullptr;
  IDirect3DSurface9* x8Surface = FilledTarget(dev, D3DFMT_X8R8G8B8, 0x00FFFFFF, &x8);
  EXPECT_EQ(Read(x8Surface)[0], 0xFFFFFFFFu) << "read-back";

  // Source times zero plus destination times destination alpha keeps the
  // white only if the destination's alpha is 1.
  UseTexel(0xFF102030, &texel);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
  dev->SetProgram(program);
  const std::vector<Vertex> quad = Quad(4, 4);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(Read(x8Surface)[5], 0xFFFFFFFFu) << "blending with DESTALPHA";
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

  // A copy into a target with alpha brings alpha 255 along.
  IDirect3DSurface9* a8Surface = FilledTarget(dev, D3DFMT_A8R8G8B8, 0x00000000, &a8);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1, 0);
  ASSERT_EQ(dev->StretchRect(x8Surface, nullptr, a8Surface, nullptr, D3DTEXF_NONE), D3D_OK);
  EXPECT_EQ(Read(a8Surface)[10], 0xFFFFFFFFu) << "StretchRect X8 to A8R8G8B8";

  // And sampling it as a texture gives alpha 1 too: drawn with SRCALPHA
  // over black it stays white.
  dev->SetTexture(0, x8);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(Read(a8Surface)[15], 0xFFFFFFFFu) << "sampling";
  dev->SetTexture(0, nullptr);
  a8Surface->Release();
  x8Surface->Release();
  a8->Release();
  x8->Release();
  texel->Release();
}

// An X8R8G8B8 back buffer reads as opaque however alpha reaches it: a
// clear of alpha 0, a draw writing alpha, a copy from a surface with
// alpha, an upload; blending with DESTALPHA sees 1 and a copy out of it
// brings 255 along.
TEST_F(DrawTest, AnX8BackBufferStaysOpaque) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = pp.BackBufferHeight = 4;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  EXPECT_EQ(Read(back)[0] >> 24, 0xFFu) << "a new back buffer";
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1, 0), D3D_OK);
  EXPECT_EQ(Read(back)[0], 0xFFFFFFFFu) << "cleared with alpha 0";

  IDirect3DTexture9* texel = nullptr;
  UseTexel(0x40102030, &texel);
  dev->SetProgram(program);
  const std::vector<Vertex> quad = Quad(4, 4);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(Read(back)[5], 0xFF102030u) << "drawn with alpha 0x40";

  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1, 0), D3D_OK);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(Vertex)), D3D_OK);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  EXPECT_EQ(Read(back)[6], 0xFFFFFFFFu) << "blending with DESTALPHA";

  IDirect3DTexture9* a8 = nullptr;
  IDirect3DSurface9* a8Surface = FilledTarget(dev, D3DFMT_A8R8G8B8, 0x40FF0000, &a8);
  ASSERT_EQ(dev->StretchRect(a8Surface, nullptr, back, nullptr, D3DTEXF_NONE), D3D_OK);
  EXPECT_EQ(Read(back)[10], 0xFFFF0000u) << "StretchRect A8R8G8B8 into it";
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1, 0), D3D_OK);
  ASSERT_EQ(dev->StretchRect(back, nullptr, a8Surface, nullptr, D3DTEXF_NONE), D3D_OK);
  EXPECT_EQ(Read(a8Surface)[10], 0xFFFF0000u) << "StretchRect out of it";

  IDirect3DSurface9* upload = nullptr;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &upload, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(upload->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) static_cast<DWORD*>(static_cast<void*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch))[x] = 0x00123456;
  upload->UnlockRect();
  ASSERT_EQ(dev->UpdateSurface(upload, nullptr, back, nullptr), D3D_OK);
  EXPECT_EQ(Read(back)[15], 0xFF123456u) << "UpdateSurface";

  upload->Release();
  a8Surface->Release();
  a8->Release();
  dev->SetTexture(0, nullptr);
  texel->Release();
  back->Release();
}

// Drawing into a lost device is dropped without an error, as Direct3D 9
// does; Present and TestCooperativeLevel are where the loss shows.
TEST_F(DrawTest, DrawingIntoALostDeviceSucceedsAndDrawsNothing) {
  IDirect3DTexture9 *rt = nullptr, *texel = nullptr;
  IDirect3DSurface9* target = FilledTarget(dev, D3DFMT_A8R8G8B8, 0xFF000000, &rt);
  UseTexel(0xFFFFFFFF, &texel);
  dev->SetProgram(program);
  void* p = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  const std::vector<Vertex> quad = Quad(4, 4);
  ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(Vertex), 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, quad.data(), 4 * sizeof(Vertex));
  vb->Unlock();
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev->CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  ib->Lock(0, 0, &p, 0);
  const WORD idx[4] = {0, 1, 2, 3};
  std::memcpy(p, idx, sizeof idx);
  ib->Unlock();
  dev->SetStreamSource(0, vb, 0, sizeof(Vertex));
  dev->SetIndices(ib);

  D3d9SimulateDeviceLoss(dev);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(dev->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(99), 0, 2), D3DERR_INVALIDCALL) << "bad arguments still fail";
  {
    // Read-back refuses a lost device: look at the texture itself.
    d3d9::DeviceLock lock(dev);
    std::vector<DWORD> px(16);
    glBindTexture(GL_TEXTURE_2D, static_cast<d3d9::SurfaceImpl*>(target)->Texture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(px[5], 0xFF000000u) << "nothing was drawn";
  }
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);

  dev->SetTexture(0, nullptr);
  vb->Release();
  ib->Release();
  target->Release();
  rt->Release();
  texel->Release();
}

}  // namespace
