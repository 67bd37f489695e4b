// The framework's device interface: heads, device life, transforms, scenes,
// capabilities and viewport, with the matrices, stacks and frustum kept
// here rather than in the device (shaders get them through effects).
// No lock of its own: callers that draw or change matrices hold the
// application's render lock.
#pragma once

#include <cstring>

#include "framework/VlxBaseObject.h"
#include "framework/VlxMatrix.h"
#include "platform/d3d9/D3d9Types.h"
#include "render/VlxEffect.h"
#include "render/VlxTexture.h"
#include "render/VlxVertexBuffer.h"

// Framework format codes.
enum VlxFormat : std::uint32_t {
  VLX_FMT_A8R8G8B8 = 1,
  VLX_FMT_X8R8G8B8 = 2,
  VLX_FMT_R5G6B5 = 3,
  VLX_FMT_A4R4G4B4 = 4,
  VLX_FMT_D32 = 17,
  VLX_FMT_D24S8 = 18,
  VLX_FMT_D24X8 = 19,
  VLX_FMT_D16 = 20,
};
// The Direct3D format of a framework code; D3DFMT_UNKNOWN for others.
D3DFORMAT VlxFormatToD3d(std::uint32_t code);
// The framework code of a Direct3D format; 0 for others.
std::uint32_t VlxFormatFromD3d(D3DFORMAT format);

// SetTransform kinds.
constexpr int VLX_TRANSFORM_VIEW = 0;
constexpr int VLX_TRANSFORM_PROJECTION = 1;
constexpr int VLX_TRANSFORM_WORLD = 2;
// GetMatrix combination flags.
constexpr int VLX_MATRIX_WORLD = 1;
constexpr int VLX_MATRIX_VIEW = 2;
constexpr int VLX_MATRIX_PROJECTION = 4;
constexpr int VLX_MATRIX_INVERSE = 8;
constexpr int VLX_MATRIX_TRANSPOSE = 16;
// Clear flags.
constexpr std::uint32_t VLX_CLEAR_TARGET = 1;
constexpr std::uint32_t VLX_CLEAR_ZBUFFER = 2;
constexpr std::uint32_t VLX_CLEAR_STENCIL = 4;
// SetParam identifiers.
enum VlxVideoParam : std::uint32_t {
  VLX_VIDEO_HEAD0_WINDOW = 1,
  VLX_VIDEO_HEAD1_WINDOW = 2,
  VLX_VIDEO_WIDTH = 3,
  VLX_VIDEO_HEIGHT = 4,
  VLX_VIDEO_BACKBUFFER_FORMAT = 5,
  VLX_VIDEO_DEPTH_FORMAT = 6,
  VLX_VIDEO_FULLSCREEN = 7,
  VLX_VIDEO_VERTEX_SHADER_VERSION = 8,
  VLX_VIDEO_FORCE_SOFTWARE_VP = 9,
  VLX_VIDEO_MULTIHEAD = 10,
  VLX_VIDEO_FORCE_TWO_HEADS = 11,
};

class VlxBaseVideoManager : public VlxBaseObject {
 public:
  static constexpr std::uint32_t kStackSize = 512;

  VlxBaseVideoManager();

  // --- heads ---
  // 1 when output on two monitors is possible now.
  virtual int IsMultiHeadAvailable() { return 0; }
  virtual HMONITOR GetHeadMonitor(std::uint32_t head) = 0;
  virtual void SetCurrentHead(std::uint32_t head) { m_currentHead = head; }
  virtual int GetHeadCount(std::uint32_t ignored) { (void)ignored; return 1; }
  virtual int HeadsHaveEqualModes() { return 1; }

  // --- device life ---
  virtual HRESULT Init() { return 0; }
  virtual HRESULT CreateDevice() = 0;
  virtual HRESULT Shutdown() = 0;

  // --- transforms (shared by every implementation) ---
  // Stores a view (0), projection (1) or world (2) matrix and drops the
  // cached products that contain it. Returns 0.
  virtual HRESULT SetTransform(int kind, const VlxMatrix* m);
  // The combination of `flags` (world, view, projection in that order,
  // then inverse, then transpose), computed at most once per change.
  virtual HRESULT GetMatrix(int flags, VlxMatrix* out);

  // --- scenes ---
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Present() = 0;
  // D3DERR_NOTAVAILABLE without a device.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT Reset() = 0;
  // flags: VLX_CLEAR_*; other bits are dropped. colour is ARGB.
  virtual HRESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) = 0;

  // --- geometry ---
  // The resource operations below answer E_NOTIMPL with *out null in the
  // base, so that test doubles need not carry them.
  // Base form: copies the list into the declaration *out already points to.
  // Others: a new declaration (E_FAIL for more than 31 elements).
  virtual HRESULT CreateVertexDeclaration(const VlxVertexElement* list, _VlxVertexDeclaration** out);
  // Write-only managed buffers.
  virtual HRESULT CreateVertexBuffer(std::uint32_t bytes, _VlxVertexBuffer** out);
  // kind 1: 16-bit indices, 2: 32-bit.
  virtual HRESULT CreateIndexBuffer(std::uint32_t bytes, int kind, _VlxIndexBuffer** out);
  virtual HRESULT SetStreamSource(std::uint32_t stream, _VlxVertexBuffer* buffer, std::uint32_t offset,
                                  std::uint32_t stride);
  virtual HRESULT SetIndices(_VlxIndexBuffer* buffer);
  virtual HRESULT SetVertexDeclaration(_VlxVertexDeclaration* declaration);
  // kind: 1 point list .. 6 triangle fan; others are rejected by the device.
  virtual HRESULT DrawPrimitive(std::uint32_t kind, std::uint32_t startVertex, std::uint32_t primitiveCount);
  virtual HRESULT DrawIndexedPrimitive(std::uint32_t kind, int baseVertex, std::uint32_t minIndex,
                                       std::uint32_t vertexCount, std::uint32_t startIndex,
                                       std::uint32_t primitiveCount);

  // --- effects ---
  virtual HRESULT CreateEffectFromFile(const char* path, _VlxEffect** out);
  // length -1: the text is zero-terminated. A compile error is logged.
  virtual HRESULT CreateEffectFromBuffer(const char* text, _VlxEffect** out, int length);

  // --- textures ---
  // usage 1 makes a default-pool render target; everything else is managed.
  virtual HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                std::uint32_t format, _VlxTexture** out, std::uint32_t usage);
  virtual HRESULT CreateTextureFromFile(const char* path, _VlxTexture** out);
  virtual HRESULT CreateTextureFromFileEx(const char* path, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t mipLevels, std::uint32_t usage, std::uint32_t format,
                                          _VlxTexture** out);
  virtual HRESULT CreateTextureFromFileInMemoryEx(const void* data, std::uint32_t bytes, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                                                  std::uint32_t format, _VlxTexture** out);

  // --- clip planes, capabilities, viewport ---
  virtual HRESULT SetClipPlane(std::uint32_t index, const float plane[4]) = 0;
  virtual HRESULT SetClipPlaneEnable(std::uint32_t mask) = 0;
  virtual HRESULT GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) = 0;
  // Returns 1. Each pointer is optional.
  virtual HRESULT GetShaderVersions(std::uint32_t* vertex, std::uint32_t* pixel, std::uint32_t* software) = 0;
  virtual std::uint32_t GetMaxPrimitiveCount() = 0;
  virtual std::uint32_t GetMaxVertexIndex() = 0;
  virtual std::uint32_t GetAvailableVideoMemory() = 0;
  virtual HRESULT Unsupported() { return E_FAIL; }
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;

  // --- non-virtual part ---
  // Ids 1 and 2 store `value` as the window of head 0 or 1; ids 3 to 11
  // read a u32 through `value`. Others are ignored. Takes effect at the
  // next CreateDevice or Reset.
  // Inline: the application skeleton (framework, below render) calls these
  // without linking the render library.
  void SetParam(std::uint32_t id, const void* value) {
    if (id == VLX_VIDEO_HEAD0_WINDOW || id == VLX_VIDEO_HEAD1_WINDOW) {
      m_headWindow[id - 1] = static_cast<HWND>(const_cast<void*>(value));
      return;
    }
    std::uint32_t* const fields[] = {&m_width,       &m_height,     &m_backBufferFormat,
                                     &m_depthFormat, &m_fullscreen, &m_vertexShaderVersion,
                                     &m_forceSoftwareVp, &m_multiHead, &m_forceTwoHeads};
    if (id < VLX_VIDEO_WIDTH || id > VLX_VIDEO_FORCE_TWO_HEADS || !value) return;
    std::memcpy(fields[id - VLX_VIDEO_WIDTH], value, sizeof(std::uint32_t));
  }
  void GetBackBufferSize(std::uint32_t* width, std::uint32_t* height) const {
    if (width) *width = m_width;
    if (height) *height = m_height;
  }
  void SetHeadAdapter(std::uint32_t head, std::uint32_t adapter) {
    if (head < 2) m_headAdapter[head] = adapter;
  }
  std::uint32_t GetHeadAdapter(std::uint32_t head) const { return head < 2 ? m_headAdapter[head] : 0; }
  // Pushes m (or m x the current entry when combine is not 0) and makes it
  // the world matrix; out (optional) receives it. At most 511 open pushes.
  HRESULT PushWorldMatrix(const VlxMatrix* m, int combine, VlxMatrix* out);
  HRESULT PopWorldMatrix(VlxMatrix* out);
  // Saves the current viewport and sets v; Pop restores. Return the
  // result of the SetViewport they call.
  HRESULT PushViewport(const D3DVIEWPORT9* v);
  HRESULT PopViewport();
  // near, far, left, right, top, bottom: a, b, c, d each.
  HRESULT GetFrustumPlanes(float out[24]);
  std::uint32_t GetCurrentHead() const { return m_currentHead; }
  // The declaration's elements up to and including the end marker; count
  // (optional) receives those before it. Returns 0.
  HRESULT GetVertexDeclarationElements(_VlxVertexDeclaration* declaration, VlxVertexElement* out,
                                       std::uint32_t* count);
  // 4, 8, 12, 16 bytes for type codes 1 to 4; 0xFFFFFFFF otherwise.
  static std::uint32_t GetFloatElementSize(std::uint32_t type);

 protected:
  HWND m_headWindow[2] = {nullptr, nullptr};
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
  std::uint32_t m_backBufferFormat = 0;
  std::uint32_t m_depthFormat = 0;
  std::uint32_t m_fullscreen = 0;
  std::uint32_t m_vertexShaderVersion = 0;
  std::uint32_t m_forceSoftwareVp = 0;
  std::uint32_t m_multiHead = 0;
  std::uint32_t m_forceTwoHeads = 0;
  std::uint32_t m_currentHead = 0;
  std::uint32_t m_frustumValid = 0;
  float m_frustum[24] = {};
  VlxMatrix m_cache[32];
  std::uint32_t m_cacheValid[32] = {};
  VlxMatrix m_transforms[3];  // view, projection, world
  VlxMatrix m_worldStack[kStackSize];
  std::uint32_t m_worldTop = 0;
  D3DVIEWPORT9 m_viewportStack[kStackSize];
  std::uint32_t m_viewportCount = 0;
  std::uint32_t m_headAdapter[2] = {0, 1};
};
