// Resource creation, bindings, drawing and shader programs of the device.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3d9/D3d9Device.h"

namespace d3d9 {

// --- creation ---

HRESULT DeviceImpl::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE*) {
  // The out pointer is cleared first so every later failure leaves it null.
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // Only plain colour textures up to 16384 on a side are accepted: depth-stencil usage is refused,
  // as is a format whose info has no internal format or carries a depth flag, and render-target
  // textures must live in D3DPOOL_DEFAULT.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
  if (!GetFormatInfo(format).internalFormat || GetFormatInfo(format).depth) return D3DERR_INVALIDCALL;
  // When TakeCreationFailure reports true, the call fails with E_OUTOFMEMORY before anything is
  // built.
  if (TakeCreationFailure()) return E_OUTOFMEMORY;
  DeviceLock lock(this);
  auto* t = new (std::nothrow) TextureImpl(this, width, height, levels, usage, format, pool);
  if (!t) return E_OUTOFMEMORY;
  // Allocate can fail after construction; the object then drops its only reference through Release
  // and its error is returned, so *texture stays null.
  const HRESULT hr = t->Allocate();
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *texture = t;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                       HANDLE*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Lengths run from 1 byte to 1u << 30 (1,073,741,824 bytes); the FVF argument is ignored.
  if (length == 0 || length > (1u << 30)) return D3DERR_INVALIDCALL;
  if (TakeCreationFailure()) return E_OUTOFMEMORY;
  auto* b = new (std::nothrow) VertexBufferImpl(this, length, usage, pool);
  if (!b) return E_OUTOFMEMORY;
  const HRESULT hr = b->AllocateBuffer();
  if (FAILED(hr)) {
    b->Release();
    return hr;
  }
  *buffer = b;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Only 16- and 32-bit indices are accepted; the format later picks 2 or 4 bytes per index in
  // DrawIndexedPrimitive.
  if (length == 0 || length > (1u << 30) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  if (TakeCreationFailure()) return E_OUTOFMEMORY;
  auto* b = new (std::nothrow) IndexBufferImpl(this, length, usage, pool, format);
  if (!b) return E_OUTOFMEMORY;
  const HRESULT hr = b->AllocateBuffer();
  if (FAILED(hr)) {
    b->Release();
    return hr;
  }
  *buffer = b;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
  if (!decl) return D3DERR_INVALIDCALL;
  *decl = nullptr;
  if (!elements) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> list;
  // The list ends at the D3DDECL_END marker (Stream 0xFF with type UNUSED), which is tested before
  // the length limit. With MAXD3DDECLLENGTH of 64, elements may sit at indices 0..62 and the
  // marker at index 63 at most, so 63 elements plus the end pass while a 64th element fails.
  for (UINT i = 0;; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    if (e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED) break;
    if (i + 1 >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
    // Each element must name one of 16 streams and stay within the defined type, method and usage
    // ranges; one bad element rejects the whole declaration.
    if (e.Stream >= 16 || e.Type >= D3DDECLTYPE_UNUSED || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
        e.Usage > D3DDECLUSAGE_SAMPLE)
      return D3DERR_INVALIDCALL;
    list.push_back(e);
  }
  if (TakeCreationFailure()) return E_OUTOFMEMORY;
  // The validated copy moves into the declaration, so the caller's array is not needed after this
  // call.
  auto* d = new (std::nothrow) VertexDeclarationImpl(this, std::move(list));
  if (!d) return E_OUTOFMEMORY;
  *decl = d;
  return D3D_OK;
}

// --- bindings ---

void DeviceImpl::ForgetIn(State& s, const void* object) {
  // Bindings hold raw pointers with no reference, so a departing object is cleared from every slot
  // by address: textures, streams (reset whole, offset and stride included), the index buffer and
  // the declaration.
  for (TextureImpl*& t : s.textures)
    if (t == object) t = nullptr;
  for (Stream& st : s.streams)
    if (st.buffer && static_cast<const BufferImpl*>(st.buffer) == object) st = Stream{};
  if (s.indices && static_cast<const BufferImpl*>(s.indices) == object) s.indices = nullptr;
  if (s.declaration == object) s.declaration = nullptr;
}

HRESULT DeviceImpl::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // The declaration is stored without AddRef; null unbinds it and makes PrepareDraw refuse to
  // draw.
  m_state.declaration = static_cast<VertexDeclarationImpl*>(decl);
  return D3D_OK;
}

HRESULT DeviceImpl::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) {
  if (!decl) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  *decl = m_state.declaration;
  // As in COM, the returned pointer carries a new reference the caller must release; an empty
  // binding returns null with D3D_OK.
  if (*decl) (*decl)->AddRef();
  return D3D_OK;
}

HRESULT DeviceImpl::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  // Streams 0..15; offset and stride are kept as given and applied per element in PrepareDraw.
  if (stream >= 16) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  m_state.streams[stream] = {static_cast<VertexBufferImpl*>(buffer), offset, stride};
  return D3D_OK;
}

HRESULT DeviceImpl::SetIndices(IDirect3DIndexBuffer9* buffer) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  m_state.indices = static_cast<IndexBufferImpl*>(buffer);
  return D3D_OK;
}

HRESULT DeviceImpl::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  if (stage >= D3D_MAX_SAMPLERS) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Any IDirect3DBaseTexture9 is treated as a TextureImpl; ApplySamplers binds it to GL_TEXTURE_2D
  // at this stage.
  m_state.textures[stage] = static_cast<TextureImpl*>(texture);
  return D3D_OK;
}

HRESULT DeviceImpl::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (stage >= D3D_MAX_SAMPLERS || !texture) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  *texture = m_state.textures[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT DeviceImpl::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= D3D_MAX_SAMPLERS || type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Values are only recorded here; ApplySamplers turns them into OpenGL sampler parameters at the
  // next draw.
  m_state.samplerStates[sampler][type] = value;
  return D3D_OK;
}

HRESULT DeviceImpl::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (sampler >= D3D_MAX_SAMPLERS || type >= D3DSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  *value = m_state.samplerStates[sampler][type];
  return D3D_OK;
}

HRESULT DeviceImpl::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Eight texture stages are tracked, a separate range from the sampler slots.
  if (stage >= 8 || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  m_state.stageStates[stage][type] = value;
  return D3D_OK;
}

HRESULT DeviceImpl::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage >= 8 || type >= D3DTSS_COUNT || !value) return D3DERR_INVALIDCALL;
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  *value = m_state.stageStates[stage][type];
  return D3D_OK;
}

// --- GL state from Direct3D state ---

namespace {

// Unknown blend factors fall back to GL_ONE; BLENDFACTOR maps to OpenGL's constant colour, which
// ApplyRenderStates loads from D3DRS_BLENDFACTOR.
GLenum GlBlend(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// Only the non-add operations are listed; D3DBLENDOP_ADD and unknown values give GL_FUNC_ADD.
GLenum GlBlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// D3DCMP_ALWAYS and any unknown value fall through to GL_ALWAYS.
GLenum GlCompare(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// Direct3D's saturating INCRSAT and DECRSAT clamp like GL_INCR and GL_DECR, while its plain INCR
// and DECR wrap like the _WRAP forms; KEEP and unknown values give GL_KEEP.
GLenum GlStencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// WRAP and unknown modes give GL_REPEAT; BORDER uses the border colour set in ApplySamplers.
GLenum GlAddress(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// D3DCOLOR packs A, R, G, B from the high byte down; for example 0x80FF0000 gives {1, 0, 0,
// 128/255 ≈ 0.502}.
void ColorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

}  // namespace

// Each call sets every piece of fixed-function state it covers, enabled or not, so nothing left by
// an earlier draw, StretchRect or MakeAlphaOpaque leaks through; PrepareDraw calls it after
// binding the draw framebuffer.
void DeviceImpl::ApplyRenderStates() {
  const DWORD* rs = m_state.renderStates;
  const D3DVIEWPORT9& vp = m_state.viewport;
  // Rows count from the top in every target, so Direct3D's rectangles
  // are OpenGL's as they are.
  glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
             static_cast<GLsizei>(vp.Height));
  // MinZ and MaxZ pass straight through; the vertex epilogue has already turned depth into
  // OpenGL's -w..w, so this maps it onto MinZ..MaxZ.
  glDepthRange(vp.MinZ, vp.MaxZ);
  if (rs[D3DRS_SCISSORTESTENABLE]) {
    glEnable(GL_SCISSOR_TEST);
    const RECT& r = m_state.scissor;
    // Width and height are clamped at 0, so an inverted rectangle such as left 100, right 50 gives
    // an empty scissor that passes nothing instead of a negative size.
    glScissor(r.left, r.top, std::max<LONG>(r.right - r.left, 0), std::max<LONG>(r.bottom - r.top, 0));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  // Depth and stencil tests run only when a depth-stencil surface is bound; otherwise they are off
  // whatever the render states say.
  const bool depth = m_depthStencil != nullptr;
  if (depth && rs[D3DRS_ZENABLE]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(rs[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // The depth write mask follows ZWRITEENABLE even when the test is off.
  glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (depth && rs[D3DRS_STENCILENABLE]) {
    m_depthStencil->HoldStencil();
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GlCompare(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
    glStencilOp(GlStencilOp(rs[D3DRS_STENCILFAIL]), GlStencilOp(rs[D3DRS_STENCILZFAIL]),
                GlStencilOp(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  // Our y flip turns Direct3D's clockwise front faces counter-clockwise.
  glFrontFace(GL_CCW);
  // D3DCULL_CW removes Direct3D's clockwise faces, which after the flip are OpenGL's
  // counter-clockwise front faces, hence GL_FRONT; CCW culls GL_BACK, and NONE or any other value
  // disables culling.
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    case D3DCULL_CCW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
    default:
      glDisable(GL_CULL_FACE);
  }
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    // With SEPARATEALPHABLENDENABLE off, alpha blends with the colour factors and operation.
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
      glBlendFuncSeparate(GlBlend(rs[D3DRS_SRCBLEND]), GlBlend(rs[D3DRS_DESTBLEND]), GlBlend(rs[D3DRS_SRCBLENDALPHA]),
                          GlBlend(rs[D3DRS_DESTBLENDALPHA]));
      glBlendEquationSeparate(GlBlendOp(rs[D3DRS_BLENDOP]), GlBlendOp(rs[D3DRS_BLENDOPALPHA]));
    } else {
      glBlendFunc(GlBlend(rs[D3DRS_SRCBLEND]), GlBlend(rs[D3DRS_DESTBLEND]));
      glBlendEquation(GlBlendOp(rs[D3DRS_BLENDOP]));
    }
    float f[4];
    ColorToFloats(rs[D3DRS_BLENDFACTOR], f);
    glBlendColor(f[0], f[1], f[2], f[3]);
  } else {
    glDisable(GL_BLEND);
  }
  const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  // A render target that reports KeepsAlphaOpaque never takes alpha writes, whatever bit 3 says:
  // mask 0xF then writes R, G and B only. Mask 0x5 writes red and blue.
  const bool alphaKept = m_renderTarget && m_renderTarget->KeepsAlphaOpaque();
  glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, alphaKept ? 0 : (mask >> 3) & 1);
  glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                   : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);
  // Bits 0..5 of CLIPPLANEENABLE switch the six clip distances that the vertex epilogue writes.
  for (int i = 0; i < 6; ++i) {
    if (rs[D3DRS_CLIPPLANEENABLE] & (1u << i)) {
      glEnable(GL_CLIP_DISTANCE0 + i);
    } else {
      glDisable(GL_CLIP_DISTANCE0 + i);
    }
  }
}

// Every sampler slot is visited; where no texture is set, both the texture and the sampler object
// are unbound so a stale binding from an earlier draw cannot be sampled.
void DeviceImpl::ApplySamplers() {
  for (DWORD s = 0; s < D3D_MAX_SAMPLERS; ++s) {
    TextureImpl* t = m_state.textures[s];
    glActiveTexture(GL_TEXTURE0 + s);
    glBindTexture(GL_TEXTURE_2D, t ? t->GlTexture() : 0);
    glBindSampler(s, t ? m_samplers[s] : 0);
    if (!t) continue;
    const DWORD* ss = m_state.samplerStates[s];
    const GLuint smp = m_samplers[s];
    // Any min filter at or above D3DTEXF_LINEAR counts as linear. Mip filtering applies only to
    // textures with more than one level, and a MIPFILTER of NONE keeps the plain filter. Example:
    // MINFILTER LINEAR with MIPFILTER POINT gives GL_LINEAR_MIPMAP_NEAREST on a 5-level texture
    // and GL_LINEAR on a 1-level one.
    const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (t->LevelCount() > 1) {
      if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, static_cast<GLint>(GlAddress(ss[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, static_cast<GLint>(GlAddress(ss[D3DSAMP_ADDRESSV])));
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_R, static_cast<GLint>(GlAddress(ss[D3DSAMP_ADDRESSW])));
    float border[4];
    ColorToFloats(ss[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
    // Direct3D's MAXMIPLEVEL names the most detailed level to use, which is OpenGL's minimum LOD;
    // a value of 2 skips levels 0 and 1.
    glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, static_cast<float>(ss[D3DSAMP_MAXMIPLEVEL]));
    float bias;
    // The LOD bias is a float stored bit for bit in the DWORD; memcpy reads those bits without
    // breaking aliasing rules.
    std::memcpy(&bias, &ss[D3DSAMP_MIPMAPLODBIAS], sizeof bias);
    glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, bias);
  }
}

// Turns a primitive count into a vertex count: a list of 4 triangles needs 12, a strip or fan of 4
// needs 6, and a line strip of 4 needs 5. Unknown types and zero-primitive lists give 0, which
// every draw call rejects.
GLsizei DeviceImpl::VertexCount(D3DPRIMITIVETYPE type, UINT n) {
  switch (type) {
    case D3DPT_POINTLIST: return static_cast<GLsizei>(n);
    case D3DPT_LINELIST: return static_cast<GLsizei>(2 * n);
    case D3DPT_LINESTRIP: return static_cast<GLsizei>(n + 1);
    case D3DPT_TRIANGLELIST: return static_cast<GLsizei>(3 * n);
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return static_cast<GLsizei>(n + 2);
    default: return 0;
  }
}

namespace {

// Only types that VertexCount accepts reach here, so in practice the default is D3DPT_TRIANGLEFAN.
GLenum GlPrimitive(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
  }
}

// size, type, normalised, integer-to-float of a declaration type.
struct AttribFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};

// Gives the size, type and normalised flag for glVertexAttribPointer; UDEC3 and DEC3N use the
// packed 2_10_10_10 types with size 4, and the default returns four half floats, the layout of
// FLOAT16_4.
AttribFormat GlAttribFormat(BYTE t) {
  switch (t) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    // D3DCOLOR lies B, G, R, A in memory: OpenGL's BGRA size.
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_UDEC3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case D3DDECLTYPE_DEC3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    default: return {4, GL_HALF_FLOAT, GL_FALSE};
  }
}

}  // namespace

// Sets up in order: targets bound and checked complete, render and sampler state applied, the
// program used with its device uniforms, then vertex attributes pointed at their buffers. A
// nonzero upStride marks a user-pointer draw whose vertices are already in m_upBuffer. Failures
// return D3DERR_INVALIDCALL before any draw is issued.
HRESULT DeviceImpl::PrepareDraw(UINT upStride) {
  if (!m_program || !m_state.declaration) return D3DERR_INVALIDCALL;
  BindTargets(m_renderTarget, m_depthStencil, GL_DRAW_FRAMEBUFFER);
  if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return D3DERR_INVALIDCALL;
  ApplyRenderStates();
  ApplySamplers();
  glUseProgram(m_program);
  // The device's part of every program: Direct3D's pixel centres for this
  // viewport, clip planes and the alpha test.
  const GLint posFix = glGetUniformLocation(m_program, "d3d_PosFix");
  // glGetUniformLocation gives -1 for a missing uniform, and OpenGL ignores uniform calls at -1.
  // NDC spans 2 units across Width pixels, so the 1/Width shift the epilogue adds (times w) is
  // half a pixel; at Width 640 it is 1/640.
  glUniform4f(posFix, 1.0f / static_cast<float>(m_state.viewport.Width),
              1.0f / static_cast<float>(m_state.viewport.Height), 0.0f, 0.0f);
  // A disabled plane passes everything: some drivers (llvmpipe) still clip
  // against a written gl_ClipDistance whose GL_CLIP_DISTANCEi is off.
  float planes[6][4];
  for (int i = 0; i < 6; ++i) {
    const bool on = (m_state.renderStates[D3DRS_CLIPPLANEENABLE] & (1u << i)) != 0;
    // A disabled plane becomes (0, 0, 0, 1), whose distance dot(plane, p) is simply p.w.
    for (int k = 0; k < 4; ++k) planes[i][k] = on ? m_state.clipPlanes[i][k] : (k == 3 ? 1.0f : 0.0f);
  }
  glUniform4fv(glGetUniformLocation(m_program, "d3d_ClipPlanes"), 6, &planes[0][0]);
  const DWORD* rs = m_state.renderStates;
  // x carries ALPHAFUNC as a number (D3DCMP_NEVER 1 up to ALWAYS 8), or 0 when the test is off; y
  // is the low byte of ALPHAREF scaled to 0..1, so 128 gives 128/255.
  glUniform2f(glGetUniformLocation(m_program, "d3d_AlphaTest"),
              rs[D3DRS_ALPHATESTENABLE] ? static_cast<float>(rs[D3DRS_ALPHAFUNC]) : 0.0f,
              static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
  glBindVertexArray(m_vao);
  // All 16 attributes are disabled first so that attributes enabled by an earlier declaration do
  // not feed this draw.
  for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
  for (const D3DVERTEXELEMENT9& e : m_state.declaration->Elements()) {
    // Elements whose usage has no attribute location are skipped.
    const int loc = AttributeLocation(e.Usage, e.UsageIndex);
    if (loc < 0) continue;
    GLuint buffer;
    std::uintptr_t offset = e.Offset;
    GLsizei stride;
    // A user-pointer draw uses only stream 0 elements, all read from m_upBuffer at the caller's
    // stride.
    if (upStride) {
      if (e.Stream != 0) continue;
      buffer = m_upBuffer;
      stride = static_cast<GLsizei>(upStride);
    } else {
      const Stream& st = m_state.streams[e.Stream];
      // An element whose stream has no buffer fails the whole draw. The pointer is the element
      // offset plus the stream offset: element offset 12 in a stream bound at 64 reads from byte
      // 76.
      if (!st.buffer || !st.buffer->GlBuffer()) return D3DERR_INVALIDCALL;
      buffer = st.buffer->GlBuffer();
      offset += st.offset;
      stride = static_cast<GLsizei>(st.stride);
    }
    const AttribFormat f = GlAttribFormat(e.Type);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(static_cast<GLuint>(loc));
    glVertexAttribPointer(static_cast<GLuint>(loc), f.size, f.type, f.normalized, stride,
                          reinterpret_cast<const void*>(offset));
  }
  return D3D_OK;
}

HRESULT DeviceImpl::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  const GLsizei count = VertexCount(type, primitiveCount);
  // The count is checked before locking, so zero-primitive lists and unknown types fail at once.
  if (count <= 0) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  // Direct3D 9 drops drawing into a lost device without a word; Present and
  // TestCooperativeLevel report the loss.
  if (m_loss != Loss::None) return D3D_OK;
  const HRESULT hr = PrepareDraw(0);
  if (FAILED(hr)) return hr;
  glDrawArrays(GlPrimitive(type), static_cast<GLint>(startVertex), count);
  // Drawing into a texture's surface is reported to that parent texture through TouchLevel0.
  if (m_renderTarget->Parent()) m_renderTarget->Parent()->TouchLevel0();
  return D3D_OK;
}

// MinVertexIndex and NumVertices are ignored; baseVertex is added to each index that is read.
HRESULT DeviceImpl::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                         UINT primitiveCount) {
  const GLsizei count = VertexCount(type, primitiveCount);
  if (count <= 0) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  // Missing indices fail before the lost-device check, so this error shows even on a lost device.
  if (!m_state.indices) return D3DERR_INVALIDCALL;
  // Direct3D 9 drops drawing into a lost device without a word; Present and
  // TestCooperativeLevel report the loss.
  if (m_loss != Loss::None) return D3D_OK;
  const HRESULT hr = PrepareDraw(0);
  if (FAILED(hr)) return hr;
  const bool wide = m_state.indices->Format() == D3DFMT_INDEX32;
  // The index range is checked in 64-bit bytes so a large startIndex cannot wrap. Example: 16-bit
  // indices, startIndex 10 and 4 triangles give (10 + 12) * 2 = 44 bytes, which must not exceed
  // the buffer's size.
  const std::uint64_t end = (std::uint64_t{startIndex} + static_cast<std::uint64_t>(count)) * (wide ? 4 : 2);
  if (end > m_state.indices->Size()) return D3DERR_INVALIDCALL;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_state.indices->GlBuffer());
  // The byte offset of the first index goes in the pointer argument into the bound element buffer:
  // startIndex 10 is byte 20 with 16-bit indices and byte 40 with 32-bit.
  glDrawElementsBaseVertex(GlPrimitive(type), count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(std::uintptr_t{startIndex} * (wide ? 4 : 2)), baseVertex);
  if (m_renderTarget->Parent()) m_renderTarget->Parent()->TouchLevel0();
  return D3D_OK;
}

HRESULT DeviceImpl::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  const GLsizei count = VertexCount(type, primitiveCount);
  if (count <= 0 || !vertices || stride == 0) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  // Direct3D 9 drops drawing into a lost device without a word; Present and
  // TestCooperativeLevel report the loss.
  if (m_loss != Loss::None) return D3D_OK;
  // The caller's vertices replace m_upBuffer's contents before PrepareDraw points attributes at
  // it; stride 24 with 2 triangles gives 6 vertices, 144 bytes, sized in 64 bits.
  glBindBuffer(GL_ARRAY_BUFFER, m_upBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::uint64_t{stride} * static_cast<std::uint64_t>(count)),
               vertices, GL_STREAM_DRAW);
  const HRESULT hr = PrepareDraw(stride);
  if (FAILED(hr)) return hr;
  glDrawArrays(GlPrimitive(type), 0, count);
  // As in Direct3D 9, a user-pointer draw leaves stream 0 unbound afterwards.
  m_state.streams[0] = Stream{};
  if (m_renderTarget->Parent()) m_renderTarget->Parent()->TouchLevel0();
  return D3D_OK;
}

// --- copies ---

HRESULT DeviceImpl::StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                const RECT* dstRect, D3DTEXTUREFILTERTYPE filter) {
  auto* s = static_cast<SurfaceImpl*>(src);
  auto* d = static_cast<SurfaceImpl*>(dst);
  // The destination must be a render-target surface and both surfaces need an OpenGL texture; a
  // null rectangle means the whole surface.
  if (!s || !d || !s->Texture() || !d->Texture() || !(d->Desc().Usage & D3DUSAGE_RENDERTARGET))
    return D3DERR_INVALIDCALL;
  const RECT sr = srcRect ? *srcRect : RECT{0, 0, static_cast<LONG>(s->Desc().Width), static_cast<LONG>(s->Desc().Height)};
  const RECT dr = dstRect ? *dstRect : RECT{0, 0, static_cast<LONG>(d->Desc().Width), static_cast<LONG>(d->Desc().Height)};
  // A rectangle must be non-empty and inside its surface: {0, 0, 0, 10} fails because left is not
  // below right, and right 641 on a 640-wide surface fails.
  auto inside = [](const RECT& r, const D3DSURFACE_DESC& desc) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<UINT>(r.right) <= desc.Width && static_cast<UINT>(r.bottom) <= desc.Height;
  };
  if (!inside(sr, s->Desc()) || !inside(dr, d->Desc())) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  // The source level is attached to the read framebuffer while the destination goes to the draw
  // framebuffer.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->Texture(),
                         static_cast<GLint>(s->Level()));
  BindTargets(d, nullptr, GL_DRAW_FRAMEBUFFER);
  // Scissoring would clip the blit, so it is switched off; ApplyRenderStates sets scissor and
  // colour mask again at the next draw.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Different rectangle sizes scale the copy; filters at or above D3DTEXF_LINEAR blend, and the
  // others take the nearest pixels.
  glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                    filter >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  // A copy from a surface with alpha brought its alpha along.
  if (d->KeepsAlphaOpaque() && !GetFormatInfo(s->Desc().Format).opaque) MakeAlphaOpaque(dr);
  if (d->Parent()) d->Parent()->TouchLevel0();
  // The result comes from glGetError after the whole sequence.
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

// Acts on whatever draw framebuffer is bound, so callers bind the destination first. Only the
// area's alpha is cleared to 1, with colour channels masked off; afterwards the colour mask is
// fully on and scissoring is off.
void DeviceImpl::MakeAlphaOpaque(const RECT& area) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
}

HRESULT DeviceImpl::UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                  const POINT* dstPoint) {
  auto* s = static_cast<SurfaceImpl*>(src);
  auto* d = static_cast<SurfaceImpl*>(dst);
  // Only whole-surface copies are handled: any source rectangle or destination point is refused,
  // as is a source outside D3DPOOL_SYSTEMMEM or one with no memory.
  if (!s || !d || srcRect || dstPoint || s->Desc().Pool != D3DPOOL_SYSTEMMEM || s->Memory().empty() || !d->Texture())
    return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& sd = s->Desc();
  const D3DSURFACE_DESC& dd = d->Desc();
  // Format, width and height must match exactly; no conversion or scaling happens.
  if (sd.Format != dd.Format || sd.Width != dd.Width || sd.Height != dd.Height) return D3DERR_INVALIDCALL;
  DeviceLock lock(this);
  const FormatInfo fi = GetFormatInfo(sd.Format);
  glBindTexture(GL_TEXTURE_2D, d->Texture());
  // Source rows are read with 4-byte alignment, so each row in Memory() must start on a 4-byte
  // boundary.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(d->Level()), 0, 0, static_cast<GLsizei>(sd.Width),
                  static_cast<GLsizei>(sd.Height), fi.format, fi.type, s->Memory().data());
  if (d->KeepsAlphaOpaque()) {
    // The unused byte came along with the pixels.
    BindTargets(d, nullptr, GL_DRAW_FRAMEBUFFER);
    MakeAlphaOpaque(RECT{0, 0, static_cast<LONG>(dd.Width), static_cast<LONG>(dd.Height)});
  }
  // Only an update of level 0 is reported to the parent texture.
  if (d->Parent() && d->Level() == 0) d->Parent()->TouchLevel0();
  return D3D_OK;
}

// --- programs ---

namespace {

// Goes ahead of the preamble and the caller's vertex code: the device uniforms and a six-entry
// gl_ClipDistance that the epilogue fills.
const char kVertexPrologue[] =
    "#version 330 core\n"
    "uniform vec4 d3d_PosFix;\n"
    "uniform vec4 d3d_ClipPlanes[6];\n"
    "out float gl_ClipDistance[6];\n";
// The caller's main runs first; then Direct3D's clip space becomes
// OpenGL's: clip planes on the Direct3D position, rows from the top
// (y flipped), the half-pixel shift of Direct3D 9's pixel centres and
// depth 0..w to -w..w.
const char kVertexEpilogue[] =
    "\n#undef main\n"
    "void main() {\n"
    "  d3d_user_main();\n"
    "  vec4 p = gl_Position;\n"
    "  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(d3d_ClipPlanes[i], p);\n"
    "  gl_Position = vec4(p.x + d3d_PosFix.x * p.w, -p.y + d3d_PosFix.y * p.w, 2.0 * p.z - p.w, p.w);\n"
    "}\n";
// FragColor sits at location 0; the caller's code writes it and the epilogue's alpha test reads
// FragColor.a.
const char kFragmentPrologue[] =
    "#version 330 core\n"
    "uniform vec2 d3d_AlphaTest;\n"
    "layout(location = 0) out vec4 FragColor;\n";
// Uses D3DCMP numbering: 0 (test off) and 8 (ALWAYS) pass, 1 (NEVER) fails, and 2..7 compare.
// Alpha is first rounded to the nearest 1/255 step so EQUAL can match: 0.5 becomes floor(127.5 +
// 0.5) / 255 = 128/255, equal to a reference of 128.
const char kFragmentEpilogue[] =
    "\n#undef main\n"
    "bool d3d_Passes(float a) {\n"
    "  int f = int(d3d_AlphaTest.x);\n"
    "  float r = d3d_AlphaTest.y;\n"
    "  a = floor(a * 255.0 + 0.5) / 255.0;\n"
    "  if (f == 0 || f == 8) return true;\n"
    "  if (f == 1) return false;\n"
    "  if (f == 2) return a < r;\n"
    "  if (f == 3) return a == r;\n"
    "  if (f == 4) return a <= r;\n"
    "  if (f == 5) return a > r;\n"
    "  if (f == 6) return a != r;\n"
    "  return a >= r;\n"
    "}\n"
    "void main() {\n"
    "  d3d_user_main();\n"
    "  if (!d3d_Passes(FragColor.a)) discard;\n"
    "}\n";

// Returns the shader name, owned by the caller, or 0 on failure after appending "label: log" to
// errors when given. The log buffer has at least one byte even when the length is 0, and strlen
// trims it at the terminating null.
GLuint CompileStage(GLenum kind, const std::string& source, std::string* errors, const char* label) {
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    if (errors) *errors += std::string(label) + ": " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint DeviceImpl::CompileProgram(const std::string& preamble, const std::string& vertex, const std::string& fragment,
                                  std::string* errors) {
  DeviceLock lock(this);
  // "#line 1" makes the compiler's line numbers those of the caller's code.
  const std::string vs = kVertexPrologue + preamble + "\n#define main d3d_user_main\n#line 1\n" + vertex + kVertexEpilogue;
  const std::string fs =
      kFragmentPrologue + preamble + "\n#define main d3d_user_main\n#line 1\n" + fragment + kFragmentEpilogue;
  const GLuint v = CompileStage(GL_VERTEX_SHADER, vs, errors, "vertex shader");
  // Both stages compile even when the first fails, so errors collects both logs in one call.
  const GLuint f = CompileStage(GL_FRAGMENT_SHADER, fs, errors, "fragment shader");
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  // Locations are bound before linking because glBindAttribLocation only takes effect at link;
  // PrepareDraw finds them through AttributeLocation, so the two tables must agree.
  for (const AttributeName& a : kAttributeNames) glBindAttribLocation(program, static_cast<GLuint>(a.location), a.name);
  glLinkProgram(program);
  // Attached shaders may be deleted now; OpenGL keeps them until the program is deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    if (errors) *errors += "link: " + log;
    glDeleteProgram(program);
    return 0;
  }
  // The caller owns the returned program and passes it to SetProgram and DeleteProgram.
  return program;
}

void DeviceImpl::DeleteProgram(GLuint program) {
  DeviceLock lock(this);
  // Clearing m_program stops PrepareDraw from using a deleted name; draws then fail until
  // SetProgram is called again.
  if (m_program == program) m_program = 0;
  glDeleteProgram(program);
}

void DeviceImpl::SetProgram(GLuint program) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Setting 0 makes later draws fail with D3DERR_INVALIDCALL.
  m_program = program;
}

// --- state blocks ---

class StateBlockImpl final : public IDirect3DStateBlock9 {
 public:
  // The block holds a device reference for its whole life and registers itself so Forget can clear
  // departing objects from its captured state; it captures the current state at once.
  explicit StateBlockImpl(DeviceImpl* device) : m_device(device) {
    m_device->AddRef();
    m_device->AddStateBlock(this);
    Capture();
  }
  ~StateBlockImpl() override {
    m_device->RemoveStateBlock(this);
    m_device->Release();
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  // Capture and Apply copy the whole State under the device mutex.
  HRESULT Capture() override {
    std::lock_guard<std::recursive_mutex> guard(m_device->Mutex());
    m_state = m_device->CurrentState();
    return D3D_OK;
  }
  HRESULT Apply() override {
    std::lock_guard<std::recursive_mutex> guard(m_device->Mutex());
    // Every binding and state value is overwritten, not only the ones that differ.
    m_device->CurrentState() = m_state;
    return D3D_OK;
  }
  DeviceImpl::State& Captured() { return m_state; }

 private:
  DeviceImpl* m_device;
  // Starts at 1 for the creator's reference; reaching 0 deletes the block, which unregisters it
  // and drops the device reference.
  std::atomic<ULONG> m_refs{1};
  DeviceImpl::State m_state;
};

// The state block type is ignored: every block captures the full State.
HRESULT DeviceImpl::CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9** block) {
  if (!block) return D3DERR_INVALIDCALL;
  *block = new (std::nothrow) StateBlockImpl(this);
  return *block ? D3D_OK : E_OUTOFMEMORY;
}

void DeviceImpl::AddStateBlock(StateBlockImpl* block) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  m_stateBlocks.push_back(block);
}

void DeviceImpl::RemoveStateBlock(StateBlockImpl* block) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Removes every entry for this block; a block not in the list leaves it unchanged.
  m_stateBlocks.erase(std::remove(m_stateBlocks.begin(), m_stateBlocks.end(), block), m_stateBlocks.end());
}

// Clears one object's address from the current state and from every live state block. A
// depth-stencil surface that is the object is unbound, and a render target that is the object or
// whose parent is the object falls back to the swap chain's back buffer.
void DeviceImpl::Forget(const void* object) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  ForgetIn(m_state, object);
  for (StateBlockImpl* b : m_stateBlocks) ForgetIn(b->Captured(), object);
  if (m_depthStencil == object) m_depthStencil = nullptr;
  if (m_swapChain && m_renderTarget && (m_renderTarget == object || m_renderTarget->Parent() == object)) {
    m_renderTarget = m_swapChain->BackBuffer();
  }
}

}  // namespace d3d9
