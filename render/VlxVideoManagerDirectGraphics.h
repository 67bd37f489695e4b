// The video manager over our Direct3D 9 stand-in: one device on head 0's
// adapter, always multithreaded (the print worker draws too); a second
// monitor gets an additional swap chain of the same device.
#pragma once

#include "platform/d3d9/Direct3D9.h"
#include "render/VlxBaseVideoManager.h"

class VlxVideoManagerDirectGraphics : public VlxBaseVideoManager {
 public:
  VlxVideoManagerDirectGraphics() = default;
  // Shutdown releases the device; the destructor does not.
  ~VlxVideoManagerDirectGraphics() override = default;

  int IsMultiHeadAvailable() override;
  HMONITOR GetHeadMonitor(std::uint32_t head) override;
  int GetHeadCount(std::uint32_t ignored) override;
  int HeadsHaveEqualModes() override;

  // Creates the Direct3D object and reads head 0's capabilities. E_FAIL
  // when there is no Direct3D.
  HRESULT Init() override;
  // Fills the present parameters of every head from the parameters,
  // creates the device on head 0 and the swap chains of the other heads
  // (their failures are ignored: that head then presents nothing). A failed
  // device also releases the Direct3D object.
  HRESULT CreateDevice() override;
  HRESULT Shutdown() override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Present() override;
  HRESULT TestCooperativeLevel() override;
  // E_FAIL without a device. Swap chains are made again whatever the
  // device's Reset returned.
  HRESULT Reset() override;
  HRESULT Clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) override;

  HRESULT CreateVertexDeclaration(const VlxVertexElement* list, _VlxVertexDeclaration** out) override;
  HRESULT CreateVertexBuffer(std::uint32_t bytes, _VlxVertexBuffer** out) override;
  HRESULT CreateIndexBuffer(std::uint32_t bytes, int kind, _VlxIndexBuffer** out) override;
  HRESULT SetStreamSource(std::uint32_t stream, _VlxVertexBuffer* buffer, std::uint32_t offset,
                          std::uint32_t stride) override;
  HRESULT SetIndices(_VlxIndexBuffer* buffer) override;
  HRESULT SetVertexDeclaration(_VlxVertexDeclaration* declaration) override;
  HRESULT DrawPrimitive(std::uint32_t kind, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
  HRESULT DrawIndexedPrimitive(std::uint32_t kind, int baseVertex, std::uint32_t minIndex, std::uint32_t vertexCount,
                               std::uint32_t startIndex, std::uint32_t primitiveCount) override;
  HRESULT CreateEffectFromFile(const char* path, _VlxEffect** out) override;
  HRESULT CreateEffectFromBuffer(const char* text, _VlxEffect** out, int length) override;
  HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t format,
                        _VlxTexture** out, std::uint32_t usage) override;
  HRESULT CreateTextureFromFile(const char* path, _VlxTexture** out) override;
  HRESULT CreateTextureFromFileEx(const char* path, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t mipLevels, std::uint32_t usage, std::uint32_t format,
                                  _VlxTexture** out) override;
  HRESULT CreateTextureFromFileInMemoryEx(const void* data, std::uint32_t bytes, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                                          std::uint32_t format, _VlxTexture** out) override;

  HRESULT SetClipPlane(std::uint32_t index, const float plane[4]) override;
  HRESULT SetClipPlaneEnable(std::uint32_t mask) override;
  HRESULT GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) override;
  HRESULT GetShaderVersions(std::uint32_t* vertex, std::uint32_t* pixel, std::uint32_t* software) override;
  std::uint32_t GetMaxPrimitiveCount() override { return m_caps.MaxPrimitiveCount; }
  std::uint32_t GetMaxVertexIndex() override { return m_caps.MaxVertexIndex; }
  std::uint32_t GetAvailableVideoMemory() override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;

  // The device, for code that calls Direct3D and D3DX itself; null before
  // CreateDevice and after Shutdown.
  IDirect3DDevice9* GetDevice() const { return m_device; }
  // Head 1's swap chain (null when it could not be made).
  IDirect3DSwapChain9* GetSwapChain(std::uint32_t head) const { return head < 2 ? m_swapChains[head] : nullptr; }
  const D3DPRESENT_PARAMETERS& GetPresentParameters(std::uint32_t head) const { return m_present[head < 2 ? head : 0]; }
  std::uint32_t GetBehaviourFlags() const { return m_behaviour; }

  // A thread that draws beside the main loop (the print worker) brackets
  // its use of the device with these: Begin moves the device's GL context
  // to the calling thread, End gives it up so that the main loop need not
  // wait for it (platform/d3d9/Direct3D9.h). D3DERR_INVALIDCALL without a
  // device, else 0.
  HRESULT BeginDeviceUse() { return D3d9BeginDeviceUse(m_device); }
  HRESULT EndDeviceUse() { return D3d9EndDeviceUse(m_device); }

 private:
  void FillPresentParameters(std::uint32_t head);
  void RefreshPresentParameters(std::uint32_t head);

  IDirect3D9* m_d3d = nullptr;
  IDirect3DDevice9* m_device = nullptr;
  D3DCAPS9 m_caps = {};
  D3DPRESENT_PARAMETERS m_present[2] = {};
  bool m_presentFilled[2] = {false, false};
  IDirect3DSwapChain9* m_swapChains[2] = {nullptr, nullptr};
  std::uint32_t m_behaviour = 0;
};
