// Effects: D3DX effects whose matrix parameters are found by semantic at
// creation and filled from the video manager's transforms at every Begin.
#pragma once

#include <cstdint>

#include "framework/VlxBaseObject.h"
#include "framework/VlxMatrix.h"
#include "platform/d3dx9/D3dxEffect.h"

class _VlxTexture;
class VlxBaseVideoManager;

// The interface the renderer and the font use for effects: the D3DX effect calls, taking 32-bit
// counts and framework matrices and textures. GetNativeEffect and the device-loss handlers have
// defaults, so an implementation without a native effect answers null and 0.
class _VlxEffect : public VlxBaseObject {
 public:
  // In VlxEffectDirectGraphics, Begin fills only the parameters found here, so this must run after
  // creation and before the first Begin for the transforms to reach the shader.
  virtual HRESULT BindSemantics() = 0;
  // Calls nest as Begin, then BeginPass and EndPass for each pass below the count Begin reports,
  // then End; VlxFont::DrawText follows this order with pass 0 only.
  virtual HRESULT Begin(std::uint32_t* passes, std::uint32_t flags) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT BeginPass(std::uint32_t pass) = 0;
  virtual HRESULT EndPass() = 0;
  virtual HRESULT SetBool(D3DXHANDLE p, BOOL b) = 0;
  virtual HRESULT SetBoolArray(D3DXHANDLE p, const BOOL* b, std::uint32_t count) = 0;
  virtual HRESULT SetFloat(D3DXHANDLE p, float f) = 0;
  virtual HRESULT SetFloatArray(D3DXHANDLE p, const float* f, std::uint32_t count) = 0;
  virtual HRESULT SetVector(D3DXHANDLE p, const D3DXVECTOR4* v) = 0;
  virtual HRESULT SetVectorArray(D3DXHANDLE p, const D3DXVECTOR4* v, std::uint32_t count) = 0;
  virtual HRESULT SetInt(D3DXHANDLE p, int n) = 0;
  virtual HRESULT SetIntArray(D3DXHANDLE p, const int* n, std::uint32_t count) = 0;
  virtual HRESULT SetMatrix(D3DXHANDLE p, const VlxMatrix* m) = 0;
  virtual HRESULT SetMatrixArray(D3DXHANDLE p, const VlxMatrix* m, std::uint32_t count) = 0;
  virtual HRESULT SetMatrixPointerArray(D3DXHANDLE p, const VlxMatrix** m, std::uint32_t count) = 0;
  virtual HRESULT SetMatrixTranspose(D3DXHANDLE p, const VlxMatrix* m) = 0;
  virtual HRESULT SetMatrixTransposeArray(D3DXHANDLE p, const VlxMatrix* m, std::uint32_t count) = 0;
  virtual HRESULT SetMatrixTransposePointerArray(D3DXHANDLE p, const VlxMatrix** m, std::uint32_t count) = 0;
  // A null texture clears the parameter.
  virtual HRESULT SetTexture(D3DXHANDLE p, _VlxTexture* texture) = 0;
  virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
  // In D3DX, parameter changes made between BeginPass and EndPass reach the device only after this
  // call.
  virtual HRESULT CommitChanges() = 0;
  virtual ID3DXEffect* GetNativeEffect() { return nullptr; }
  virtual HRESULT OnLostDevice() { return 0; }
  virtual HRESULT OnResetDevice() { return 0; }
};

// The semantic names bound to the video manager's matrix combinations,
// indexed by the combination flags (null where nothing is bound).
extern const char* const kVlxMatrixSemantics[32];

// Wraps one ID3DXEffect. Every forwarding member except the device-loss handlers dereferences
// m_effect without a check, so for them it must not be null.
class VlxEffectDirectGraphics : public _VlxEffect {
 public:
  // Takes over the caller's reference to `effect`.
  VlxEffectDirectGraphics(VlxBaseVideoManager* video, ID3DXEffect* effect) : m_video(video), m_effect(effect) {}
  // Releases the one reference taken over in the constructor.
  ~VlxEffectDirectGraphics() override {
    if (m_effect) m_effect->Release();
  }

  HRESULT BindSemantics() override;
  // Sets every bound matrix from the video manager, then begins.
  HRESULT Begin(std::uint32_t* passes, std::uint32_t flags) override;
  HRESULT End() override { return m_effect->End(); }
  HRESULT BeginPass(std::uint32_t pass) override { return m_effect->BeginPass(pass); }
  HRESULT EndPass() override { return m_effect->EndPass(); }
  HRESULT SetBool(D3DXHANDLE p, BOOL b) override { return m_effect->SetBool(p, b); }
  HRESULT SetBoolArray(D3DXHANDLE p, const BOOL* b, std::uint32_t n) override { return m_effect->SetBoolArray(p, b, n); }
  HRESULT SetFloat(D3DXHANDLE p, float f) override { return m_effect->SetFloat(p, f); }
  HRESULT SetFloatArray(D3DXHANDLE p, const float* f, std::uint32_t n) override { return m_effect->SetFloatArray(p, f, n); }
  HRESULT SetVector(D3DXHANDLE p, const D3DXVECTOR4* v) override { return m_effect->SetVector(p, v); }
  HRESULT SetVectorArray(D3DXHANDLE p, const D3DXVECTOR4* v, std::uint32_t n) override {
    return m_effect->SetVectorArray(p, v, n);
  }
  HRESULT SetInt(D3DXHANDLE p, int n) override { return m_effect->SetInt(p, n); }
  HRESULT SetIntArray(D3DXHANDLE p, const int* v, std::uint32_t n) override { return m_effect->SetIntArray(p, v, n); }
  HRESULT SetMatrix(D3DXHANDLE p, const VlxMatrix* m) override { return m_effect->SetMatrix(p, m); }
  // The array forms copy the matrices into one contiguous array before the native call; the
  // pointer forms reject a list that holds a null entry.
  HRESULT SetMatrixArray(D3DXHANDLE p, const VlxMatrix* m, std::uint32_t n) override;
  HRESULT SetMatrixPointerArray(D3DXHANDLE p, const VlxMatrix** m, std::uint32_t n) override;
  HRESULT SetMatrixTranspose(D3DXHANDLE p, const VlxMatrix* m) override { return m_effect->SetMatrixTranspose(p, m); }
  HRESULT SetMatrixTransposeArray(D3DXHANDLE p, const VlxMatrix* m, std::uint32_t n) override;
  HRESULT SetMatrixTransposePointerArray(D3DXHANDLE p, const VlxMatrix** m, std::uint32_t n) override;
  HRESULT SetTexture(D3DXHANDLE p, _VlxTexture* texture) override;
  HRESULT SetTechnique(D3DXHANDLE technique) override { return m_effect->SetTechnique(technique); }
  HRESULT CommitChanges() override { return m_effect->CommitChanges(); }
  // The returned pointer carries no added reference.
  ID3DXEffect* GetNativeEffect() override { return m_effect; }
  HRESULT OnLostDevice() override;
  HRESULT OnResetDevice() override;

 private:
  // Begin reads the transforms through this pointer, so the manager must outlive the effect.
  VlxBaseVideoManager* m_video;  // not reference counted
  ID3DXEffect* m_effect;
  // Indexed by the GetMatrix flags, as kVlxMatrixSemantics is; an entry stays null until
  // BindSemantics, and wherever the effect lacks the semantic.
  D3DXHANDLE m_semantic[32] = {};
};
