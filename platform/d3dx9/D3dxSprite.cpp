/*
 * Batches textured sprites between Begin and End. Each Draw turns a texture rectangle into four
 * corners, runs them through the sprite transform and queues them, holding a texture reference
 * unless the batch flags say not to. Flush and End optionally sort the queue. Then, under the
 * device lock, they convert pixel corners to clip space for the current viewport and draw each run
 * of consecutive quads sharing a texture as one triangle list, using the sprite's own vertex
 * declaration and GLSL program. Begin can capture every device state in a state block that End
 * applies back. Draw and Flush are refused outside a batch, and OnLostDevice discards a batch
 * without drawing it.
 */
#include "platform/d3dx9/D3dxSprite.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d9/D3d9Device.h"

namespace {

// One corner as the device receives it: Direct3D clip position (w = 1),
// colour, texture coordinate.
struct SpriteVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
// The declaration's offsets 0, 12 and 16, and the stride passed to DrawPrimitiveUP, assume exactly
// three floats, a colour and two floats with no padding.
static_assert(sizeof(SpriteVertex) == 24);

// One stream holds position, packed colour and texture coordinate; the vertex shader's inputs
// carry the matching usage names.
const D3DVERTEXELEMENT9 kSpriteDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// Positions arrive already in clip space from DrawQueue, so the shader only passes position,
// colour and coordinate through.
const char kVertexShader[] =
    "in vec3 POSITION;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec4 spriteColor;\n"
    "out vec2 spriteUv;\n"
    "void main() {\n"
    "  gl_Position = vec4(POSITION, 1.0);\n"
    "  spriteColor = COLOR0;\n"
    "  spriteUv = TEXCOORD0;\n"
    "}\n";
// Texel times vertex colour. A white 0xFFFFFFFF shows the texture unchanged, and an alpha of 0x80
// roughly halves the texel's alpha before blending.
const char kFragmentShader[] =
    "uniform sampler2D spriteTexture;\n"
    "in vec4 spriteColor;\n"
    "in vec2 spriteUv;\n"
    "void main() { FragColor = texture(spriteTexture, spriteUv) * spriteColor; }\n";

// A queued sprite: its corners in render-target pixels after the sprite
// transform (top-left, top-right, bottom-left, bottom-right).
struct Quad {
  // Referenced unless the batch began with D3DXSPRITE_DO_NOT_ADDREF_TEXTURE; DropQueue releases
  // under the same rule.
  IDirect3DTexture9* texture;
  float x[4], y[4], z[4];
  // The source rectangle as fractions of the whole texture, the 0..1 range the sampler takes.
  float u0, v0, u1, v1;
  D3DCOLOR color;
  size_t order;
};

class SpriteImpl final : public ID3DXSprite {
 public:
  // The device reference is held for the sprite's whole life. The transform starts as the
  // identity, so corners keep their pixel positions.
  explicit SpriteImpl(d3d9::DeviceImpl* device) : m_device(device) {
    m_device->AddRef();
    std::memset(&m_transform, 0, sizeof m_transform);
    for (int i = 0; i < 4; ++i) m_transform.m[i][i] = 1.0f;
  }
  ~SpriteImpl() override {
    // Also runs for a sprite whose Init failed, hence each resource is checked first. A state
    // block left from an unfinished batch is released without being applied.
    DropQueue();
    if (m_saved) m_saved->Release();
    if (m_declaration) m_declaration->Release();
    if (m_program) m_device->DeleteProgram(m_program);
    m_device->Release();
  }

  // Called once, right after construction.
  HRESULT Init() {
    HRESULT hr = m_device->CreateVertexDeclaration(kSpriteDeclaration, &m_declaration);
    if (FAILED(hr)) return hr;
    std::string errors;
    m_program = m_device->CompileProgram("", kVertexShader, kFragmentShader, &errors);
    if (!m_program) return E_FAIL;
    d3d9::DeviceLock lock(m_device);
    glUseProgram(m_program);
    // Unit 0 matches the SetTexture(0, ...) that DrawQueue issues for each group.
    glUniform1i(glGetUniformLocation(m_program, "spriteTexture"), 0);
    glUseProgram(0);
    return D3D_OK;
  }

  // The count starts at 1, and the last Release deletes the sprite.
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
  }
  HRESULT GetTransform(D3DXMATRIX* transform) override {
    if (!transform) return D3DERR_INVALIDCALL;
    *transform = m_transform;
    return D3D_OK;
  }
  HRESULT SetTransform(const D3DXMATRIX* transform) override {
    if (!transform) return D3DERR_INVALIDCALL;
    m_transform = *transform;
    return D3D_OK;
  }

  HRESULT Begin(DWORD flags) override {
    // A second Begin before End is refused, as are the object-space and billboard modes.
    if (m_inBatch || (flags & (D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD))) return D3DERR_INVALIDCALL;
    if (!(flags & D3DXSPRITE_DONOTSAVESTATE)) {
      // The state block is captured before SetDrawingStates changes anything, so End restores what
      // the caller had. If capture fails, nothing has changed and no batch is open.
      const HRESULT hr = m_device->CreateStateBlock(D3DSBT_ALL, &m_saved);
      if (FAILED(hr)) return hr;
    }
    m_flags = flags;
    m_inBatch = true;
    if (!(flags & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) SetDrawingStates(flags);
    return D3D_OK;
  }

  HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
               const D3DXVECTOR3* position, D3DCOLOR color) override {
    if (!m_inBatch || !texture) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    // A zero-sized top level would make the coordinate divisions below divide by zero.
    if (desc.Width == 0 || desc.Height == 0) return D3DERR_INVALIDCALL;
    // Example: a null srcRect on a 64x32 texture gives (0, 0, 64, 32). A center of (32, 16, 0) and
    // a position of (100, 50, 0) then put the corners at (68, 34), (132, 34), (68, 66) and (132,
    // 66).
    const RECT src = srcRect ? *srcRect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    // An empty or inverted rectangle is refused, so w and h below are always positive.
    if (src.right <= src.left || src.bottom <= src.top) return D3DERR_INVALIDCALL;
    const D3DXVECTOR3 c = center ? *center : D3DXVECTOR3(0, 0, 0);
    const D3DXVECTOR3 p = position ? *position : D3DXVECTOR3(0, 0, 0);
    // Corners in sprite space, then through the transform (row vector
    // times matrix, as D3DX multiplies).
    const float left = p.x - c.x;
    const float top = p.y - c.y;
    const float z = p.z - c.z;
    const float w = static_cast<float>(src.right - src.left);
    const float h = static_cast<float>(src.bottom - src.top);
    const float cx[4] = {left, left + w, left, left + w};
    const float cy[4] = {top, top, top + h, top + h};
    Quad q;
    q.texture = texture;
    const D3DXMATRIX& m = m_transform;
    for (int i = 0; i < 4; ++i) {
      float out[4];
      // Each corner is the row (cx, cy, z, 1) times the transform.
      for (int k = 0; k < 4; ++k) out[k] = cx[i] * m.m[0][k] + cy[i] * m.m[1][k] + z * m.m[2][k] + m.m[3][k];
      // A zero w is taken as 1, so the divide never divides by zero; the identity transform keeps
      // w at 1 anyway.
      const float wDiv = out[3] != 0.0f ? out[3] : 1.0f;
      q.x[i] = out[0] / wDiv;
      q.y[i] = out[1] / wDiv;
      q.z[i] = out[2] / wDiv;
    }
    const float tw = static_cast<float>(desc.Width);
    const float th = static_cast<float>(desc.Height);
    // Example: srcRect (16, 0, 48, 32) on a 64-wide texture gives u0 = 0.25 and u1 = 0.75.
    q.u0 = static_cast<float>(src.left) / tw;
    q.v0 = static_cast<float>(src.top) / th;
    q.u1 = static_cast<float>(src.right) / tw;
    q.v1 = static_cast<float>(src.bottom) / th;
    q.color = color;
    q.order = m_queue.size();
    // push_back may throw on allocation. The texture reference is taken only after the push
    // succeeds, so a failed Draw leaves the count unchanged and DropQueue releases exactly what
    // was queued.
    try {
      m_queue.push_back(q);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // m_flags is fixed at Begin and DropQueue reads the same value, so adds and releases pair up
    // within a batch.
    if (!(m_flags & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE)) texture->AddRef();
    return D3D_OK;
  }

  HRESULT Flush() override {
    if (!m_inBatch) return D3DERR_INVALIDCALL;
    const HRESULT hr = DrawQueue();
    // The queue is dropped even when drawing failed, so those sprites are never drawn later; the
    // batch stays open.
    DropQueue();
    return hr;
  }

  HRESULT End() override {
    if (!m_inBatch) return D3DERR_INVALIDCALL;
    const HRESULT hr = Flush();
    // The batch closes and saved states are applied even if the flush failed; the flush's result
    // is still returned.
    m_inBatch = false;
    if (m_saved) {
      m_saved->Apply();
      m_saved->Release();
      m_saved = nullptr;
    }
    return hr;
  }

  HRESULT OnLostDevice() override {
    // Queued sprites are discarded undrawn, and the saved states are released without being
    // applied, so the next Begin starts afresh.
    DropQueue();
    m_inBatch = false;
    if (m_saved) {
      m_saved->Release();
      m_saved = nullptr;
    }
    return D3D_OK;
  }
  HRESULT OnResetDevice() override { return D3D_OK; }

 private:
  // Called only from Begin, and only without D3DXSPRITE_DONOTMODIFY_RENDERSTATE. Without
  // D3DXSPRITE_ALPHABLEND the blend and alpha-test states stay as the caller set them.
  void SetDrawingStates(DWORD flags) {
    IDirect3DDevice9* d = m_device;
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    if (flags & D3DXSPRITE_ALPHABLEND) {
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
      d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      // With ALPHAREF 0, GREATER drops pixels whose alpha is exactly zero, so fully transparent
      // texels write nothing.
      d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
      d->SetRenderState(D3DRS_ALPHAREF, 0);
    }
    // The texture-stage states document the modulation the sprite's
    // shader always does.
    d->SetTextureStageState(0, D3DTSS_COLOROP, 4 /* D3DTOP_MODULATE */);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, 2 /* D3DTA_TEXTURE */);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, 0 /* D3DTA_DIFFUSE */);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, 4);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, 2);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, 0);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    d->SetTextureStageState(1, D3DTSS_COLOROP, 1 /* D3DTOP_DISABLE */);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, 1);
    // Clamping keeps samples at the texture's edges from wrapping to the opposite side.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0);
    d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    d->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, 0);
  }

  void DropQueue() {
    // m_flags must still hold the batch's flags when this runs, or references would be released
    // that were never taken.
    if (!(m_flags & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE))
      for (Quad& q : m_queue) q.texture->Release();
    m_queue.clear();
  }

  HRESULT DrawQueue() {
    if (m_queue.empty()) return D3D_OK;
    if (m_flags & D3DXSPRITE_SORT_TEXTURE) {
      // Pointer order only brings equal textures together so the draw loop merges them. Stability
      // keeps Draw order among sprites of one texture.
      std::stable_sort(m_queue.begin(), m_queue.end(),
                       [](const Quad& a, const Quad& b) { return a.texture < b.texture; });
    }
    if (m_flags & (D3DXSPRITE_SORT_DEPTH_FRONTTOBACK | D3DXSPRITE_SORT_DEPTH_BACKTOFRONT)) {
      const bool frontFirst = (m_flags & D3DXSPRITE_SORT_DEPTH_FRONTTOBACK) != 0;
      // This sort runs second, and being stable it keeps texture order among equal depths, so with
      // both flags depth order wins. The key is the top-left corner's transformed z; front to back
      // means smaller z first.
      std::stable_sort(m_queue.begin(), m_queue.end(), [frontFirst](const Quad& a, const Quad& b) {
        return frontFirst ? a.z[0] < b.z[0] : a.z[0] > b.z[0];
      });
    }
    // One device call sequence: no other thread may slip state in between.
    // The device lock (not only its mutex) is taken first, so that the GL
    // context is fetched before the mutex is held twice.
    d3d9::DeviceLock lock(m_device);
    D3DVIEWPORT9 vp;
    m_device->GetViewport(&vp);
    // A zero-sized viewport would divide by zero below. Nothing is drawn, and no state has been
    // changed yet.
    if (vp.Width == 0 || vp.Height == 0) return D3D_OK;
    const float vw = static_cast<float>(vp.Width);
    const float vh = static_cast<float>(vp.Height);
    const float vx = static_cast<float>(vp.X);
    const float vy = static_cast<float>(vp.Y);

    // Clip planes are meant for pixel positions; the device applies them
    // to clip positions, so they are carried over for the draw.
    DWORD planeMask = 0;
    m_device->GetRenderState(D3DRS_CLIPPLANEENABLE, &planeMask);
    float savedPlanes[6][4];
    // All six planes are read, enabled or not, because all six are written back after drawing.
    for (DWORD i = 0; i < 6; ++i) {
      m_device->GetClipPlane(i, savedPlanes[i]);
      if (!(planeMask & (1u << i))) continue;
      const float* p = savedPlanes[i];
      // Found by putting the inverse of the corner mapping into the plane: pixel x = (clip x + 1)
      // * vw / 2 + vx + 0.5, and pixel y = (1 - clip y) * vh / 2 + vy + 0.5. The constant goes in
      // the w term because clip w is 1. Example: x >= 20, (1, 0, 0, -20), in a viewport at 0 of
      // width 64 becomes (32, 0, 0, 12.5). That is zero at clip x = -0.390625, which maps back to
      // pixel 20.
      const float clip[4] = {p[0] * vw / 2.0f, -p[1] * vh / 2.0f, p[2],
                             p[0] * (vw / 2.0f + vx + 0.5f) + p[1] * (vh / 2.0f + vy + 0.5f) + p[3]};
      m_device->SetClipPlane(i, clip);
    }
    IDirect3DVertexDeclaration9* savedDeclaration = nullptr;
    // The declaration comes back with a reference, dropped once it has been set back.
    m_device->GetVertexDeclaration(&savedDeclaration);
    const GLuint savedProgram = m_device->Program();

    m_device->SetVertexDeclaration(m_declaration);
    m_device->SetProgram(m_program);
    HRESULT hr = D3D_OK;
    std::vector<SpriteVertex>& vertices = m_vertices;
    size_t i = 0;
    // Each pass gathers the run of consecutive quads that share the first one's texture and draws
    // it with one call; a failed draw ends the loop. Example: textures A, A, B, A, unsorted, make
    // three draws of two, one and one quads.
    while (i < m_queue.size() && SUCCEEDED(hr)) {
      IDirect3DTexture9* texture = m_queue[i].texture;
      // m_vertices keeps its capacity across passes and flushes.
      vertices.clear();
      for (; i < m_queue.size() && m_queue[i].texture == texture; ++i) {
        const Quad& q = m_queue[i];
        SpriteVertex corner[4];
        const float us[4] = {q.u0, q.u1, q.u0, q.u1};
        const float vs[4] = {q.v0, q.v0, q.v1, q.v1};
        for (int k = 0; k < 4; ++k) {
          // Direct3D 9 samples pixel centres at whole pixel positions:
          // half a pixel back puts texel centres on pixel centres.
          corner[k].x = (q.x[k] - 0.5f - vx) * 2.0f / vw - 1.0f;
          corner[k].y = 1.0f - (q.y[k] - 0.5f - vy) * 2.0f / vh;
          // The shader adds w = 1, so the transformed z is used directly as depth.
          corner[k].z = q.z[k];
          corner[k].color = q.color;
          corner[k].u = us[k];
          corner[k].v = vs[k];
        }
        // Two triangles per quad, top-left, top-right, bottom-left and then bottom-left,
        // top-right, bottom-right. That makes six vertices per quad, hence the vertex count
        // divided by 3 as the primitive count.
        const int order[6] = {0, 1, 2, 2, 1, 3};
        for (int k : order) vertices.push_back(corner[k]);
      }
      m_device->SetTexture(0, texture);
      hr = m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3), vertices.data(),
                                     sizeof(SpriteVertex));
    }

    // Still under the lock, the program, declaration and all six planes are put back whether or
    // not a draw failed.
    m_device->SetProgram(savedProgram);
    m_device->SetVertexDeclaration(savedDeclaration);
    if (savedDeclaration) savedDeclaration->Release();
    for (DWORD k = 0; k < 6; ++k) m_device->SetClipPlane(k, savedPlanes[k]);
    return hr;
  }

  std::atomic<ULONG> m_refs{1};
  d3d9::DeviceImpl* m_device;
  IDirect3DVertexDeclaration9* m_declaration = nullptr;
  GLuint m_program = 0;
  D3DXMATRIX m_transform;
  DWORD m_flags = 0;
  bool m_inBatch = false;
  IDirect3DStateBlock9* m_saved = nullptr;
  std::vector<Quad> m_queue;
  std::vector<SpriteVertex> m_vertices;  // kept from flush to flush: a steady frame allocates none
};

}  // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
  // Cleared first, so every failure return leaves *sprite null.
  if (sprite) *sprite = nullptr;
  if (!device || !sprite) return D3DERR_INVALIDCALL;
  // The device is cast to d3d9::DeviceImpl without a check, so it must be one.
  auto* s = new (std::nothrow) SpriteImpl(static_cast<d3d9::DeviceImpl*>(device));
  if (!s) return E_OUTOFMEMORY;
  const HRESULT hr = s->Init();
  if (FAILED(hr)) {
    // Release drops the only reference, and the destructor frees whatever Init had made.
    s->Release();
    return hr;
  }
  *sprite = s;
  return D3D_OK;
}
