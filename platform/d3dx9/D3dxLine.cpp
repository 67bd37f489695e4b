/*
 * Draws ID3DXLine polylines by turning each segment into a quad of two triangles in clip space and
 * drawing them with the line's own GLSL program. Init builds the vertex declaration and program
 * once, and D3DXCreateLine releases the object if that fails. Draw fills a reused vertex buffer,
 * swaps in the render states, declaration and program it needs, draws, and then puts the caller's
 * back. The fragment shader reads one bit of the 32-bit pattern for each patternScale pixels of
 * distance along the line, and discards pixels whose bit is clear.
 */
#include "platform/d3dx9/D3dxLine.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/D3d9Device.h"

namespace {

// A corner as the device receives it: clip position (w = 1) and the
// distance along the polyline in pixels, which the pattern is read from.
struct LineVertex {
  float x, y, z;
  // distance reaches the shader as TEXCOORD0.x; unused only fills out the FLOAT2 element.
  float distance, unused;
};
// kLineDeclaration's offsets (position at 0, texcoord at 12) and the 20-byte stride passed to
// DrawPrimitiveUP depend on this layout.
static_assert(sizeof(LineVertex) == 20);

const D3DVERTEXELEMENT9 kLineDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

const char kUniforms[] =
    "uniform vec4 lineColor;\n"
    "uniform uint linePattern;\n"
    "uniform float linePatternScale;\n";
const char kVertexShader[] =
    "in vec3 POSITION;\n"
    "in vec2 TEXCOORD0;\n"
    "out float lineDistance;\n"
    "void main() {\n"
    "  gl_Position = vec4(POSITION, 1.0);\n"
    "  lineDistance = TEXCOORD0.x;\n"
    "}\n";
// Example: with scale 2, distance 9.5 gives floor(4.75) = 4, so bit 4 decides. With scale 1,
// distance 70 gives 70 & 31 = 6, so the pattern repeats every 32 × scale pixels; max clamps the
// negative distances a short first segment's run-on can give.
const char kFragmentShader[] =
    "in float lineDistance;\n"
    "void main() {\n"
    "  uint bit = uint(floor(max(lineDistance, 0.0) / linePatternScale)) & 31u;\n"
    "  if (((linePattern >> bit) & 1u) == 0u) discard;\n"
    "  FragColor = lineColor;\n"
    "}\n";

class LineImpl final : public ID3DXLine {
 public:
  explicit LineImpl(d3d9::DeviceImpl* device) : m_device(device) { m_device->AddRef(); }
  ~LineImpl() override {
    if (m_declaration) m_declaration->Release();
    if (m_program) m_device->DeleteProgram(m_program);
    m_device->Release();
  }

  // The uniform locations are queried while holding DeviceLock, after the program has compiled.
  HRESULT Init() {
    HRESULT hr = m_device->CreateVertexDeclaration(kLineDeclaration, &m_declaration);
    if (FAILED(hr)) return hr;
    std::string errors;
    m_program = m_device->CompileProgram(kUniforms, kVertexShader, kFragmentShader, &errors);
    if (!m_program) return E_FAIL;
    d3d9::DeviceLock lock(m_device);
    m_colorLocation = glGetUniformLocation(m_program, "lineColor");
    m_patternLocation = glGetUniformLocation(m_program, "linePattern");
    m_scaleLocation = glGetUniformLocation(m_program, "linePatternScale");
    return D3D_OK;
  }

  ULONG AddRef() override { return ++m_refs; }
  // At zero the destructor frees the declaration and program and drops the device reference taken
  // in the constructor.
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
  HRESULT SetPattern(DWORD pattern) override {
    m_pattern = pattern;
    return D3D_OK;
  }
  DWORD GetPattern() override { return m_pattern; }
  HRESULT SetPatternScale(float scale) override {
    // The negated comparison also rejects NaN, and isfinite rejects infinity.
    if (!(scale > 0.0f) || !std::isfinite(scale)) return D3DERR_INVALIDCALL;
    m_patternScale = scale;
    return D3D_OK;
  }
  float GetPatternScale() override { return m_patternScale; }
  HRESULT SetWidth(float width) override {
    if (!(width > 0.0f) || !std::isfinite(width)) return D3DERR_INVALIDCALL;
    m_width = width;
    return D3D_OK;
  }
  float GetWidth() override { return m_width; }
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }

  HRESULT Draw(const D3DXVECTOR2* points, DWORD count, D3DCOLOR color) override {
    // At least two points are needed to form a segment; bad input is rejected before any device
    // state is touched.
    if (!points || count < 2) return D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < count; ++i)
      if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return D3DERR_INVALIDCALL;
    // The device mutex is held for the rest of Draw, so the shared vertex buffer and the swapped
    // states stay consistent.
    std::lock_guard<std::recursive_mutex> guard(m_device->Mutex());
    D3DVIEWPORT9 vp;
    m_device->GetViewport(&vp);
    // A zero viewport would make sx or sy infinite, so nothing is drawn and the call succeeds.
    if (vp.Width == 0 || vp.Height == 0) return D3D_OK;
    std::vector<LineVertex>& vertices = m_vertices;
    vertices.clear();
    try {
      // Six vertices per segment are reserved up front, so the push_back calls below never
      // reallocate.
      vertices.reserve(static_cast<size_t>(count - 1) * 6);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const float half = m_width * 0.5f;
    // Converts pixels to clip space. Example: viewport X 0, width 200, height 100: x 50 → 50 ×
    // 0.01 − 1 = −0.5, and y 50 → 1 − 50 × 0.02 = 0.
    const float sx = 2.0f / static_cast<float>(vp.Width), sy = 2.0f / static_cast<float>(vp.Height);
    const float vx = static_cast<float>(vp.X), vy = static_cast<float>(vp.Y);
    float walked = 0.0f;
    for (DWORD i = 0; i + 1 < count; ++i) {
      const D3DXVECTOR2 a = points[i], b = points[i + 1];
      const float dx = b.x - a.x, dy = b.y - a.y;
      const float length = std::sqrt(dx * dx + dy * dy);
      // A zero-length segment has no direction; it is skipped and adds no distance.
      if (length == 0.0f) continue;
      const float ux = dx / length, uy = dy / length;
      // Runs on by half the width into each joint, none at the two ends.
      const float before = i > 0 ? half : 0.0f;
      // Example: three points, width 4. Segment 0 runs on 0 before and 2 after; segment 1 runs on
      // 2 before and 0 after, so the overlap covers the joint.
      const float after = i + 2 < count ? half : 0.0f;
      const float ax = a.x - ux * before, ay = a.y - uy * before;
      const float bx = b.x + ux * after, by = b.y + uy * after;
      const float nx = -uy * half, ny = ux * half;
      // The run-on ends get matching distances, so the pattern stays continuous across the
      // extension.
      const float d0 = walked - before, d1 = walked + length + after;
      const LineVertex corner[4] = {
          {(ax + nx - vx) * sx - 1.0f, 1.0f - (ay + ny - vy) * sy, 0.0f, d0, 0.0f},
          {(ax - nx - vx) * sx - 1.0f, 1.0f - (ay - ny - vy) * sy, 0.0f, d0, 0.0f},
          {(bx + nx - vx) * sx - 1.0f, 1.0f - (by + ny - vy) * sy, 0.0f, d1, 0.0f},
          {(bx - nx - vx) * sx - 1.0f, 1.0f - (by - ny - vy) * sy, 0.0f, d1, 0.0f},
      };
      // The corners form two triangles: (0,1,2) and (2,1,3).
      for (int k : {0, 1, 2, 2, 1, 3}) vertices.push_back(corner[k]);
      walked += length;
    }
    // Every segment had zero length.
    if (vertices.empty()) return D3D_OK;

    // The states a line needs; each is put back after the draw.
    const D3DRENDERSTATETYPE kinds[] = {D3DRS_CULLMODE,  D3DRS_ZENABLE,         D3DRS_ALPHABLENDENABLE,
                                        D3DRS_SRCBLEND,  D3DRS_DESTBLEND,       D3DRS_BLENDOP,
                                        D3DRS_ALPHATESTENABLE, D3DRS_CLIPPLANEENABLE};
    const DWORD wanted[] = {D3DCULL_NONE,   FALSE, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                            D3DBLENDOP_ADD, FALSE, 0};
    DWORD saved[8];
    for (int k = 0; k < 8; ++k) {
      m_device->GetRenderState(kinds[k], &saved[k]);
      m_device->SetRenderState(kinds[k], wanted[k]);
    }
    IDirect3DVertexDeclaration9* savedDeclaration = nullptr;
    // The reference returned here is released once the declaration is restored.
    m_device->GetVertexDeclaration(&savedDeclaration);
    const GLuint savedProgram = m_device->Program();
    {
      d3d9::DeviceLock lock(m_device);
      glUseProgram(m_program);
      // The ARGB D3DCOLOR is unpacked into RGBA floats in the range 0–1.
      glUniform4f(m_colorLocation, ((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                  (color & 0xFF) / 255.0f, ((color >> 24) & 0xFF) / 255.0f);
      glUniform1ui(m_patternLocation, m_pattern);
      glUniform1f(m_scaleLocation, m_patternScale);
    }
    m_device->SetVertexDeclaration(m_declaration);
    m_device->SetProgram(m_program);
    // Each segment adds two triangles, so the primitive count is the vertex count / 3.
    const HRESULT hr = m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3),
                                                 vertices.data(), sizeof(LineVertex));
    m_device->SetProgram(savedProgram);
    m_device->SetVertexDeclaration(savedDeclaration);
    if (savedDeclaration) savedDeclaration->Release();
    // States are restored even if the draw failed; its result is returned afterwards.
    for (int k = 0; k < 8; ++k) m_device->SetRenderState(kinds[k], saved[k]);
    return hr;
  }

 private:
  std::atomic<ULONG> m_refs{1};
  d3d9::DeviceImpl* m_device;
  IDirect3DVertexDeclaration9* m_declaration = nullptr;
  GLuint m_program = 0;
  GLint m_colorLocation = -1, m_patternLocation = -1, m_scaleLocation = -1;
  DWORD m_pattern = 0xFFFFFFFF;
  float m_patternScale = 1.0f;
  std::vector<LineVertex> m_vertices;  // kept from draw to draw: a steady frame allocates none
  float m_width = 1.0f;
};

}  // namespace

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
  // The output is cleared first, so the caller sees null on every failure path.
  if (line) *line = nullptr;
  if (!device || !line) return D3DERR_INVALIDCALL;
  // The nothrow new turns an allocation failure into E_OUTOFMEMORY instead of an exception.
  auto* l = new (std::nothrow) LineImpl(static_cast<d3d9::DeviceImpl*>(device));
  if (!l) return E_OUTOFMEMORY;
  const HRESULT hr = l->Init();
  if (FAILED(hr)) {
    l->Release();
    return hr;
  }
  *line = l;
  return D3D_OK;
}
