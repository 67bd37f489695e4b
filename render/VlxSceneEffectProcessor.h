// Effect processors draw scene objects: each holds one effect and sets it
// up for every pass of every object drawn with it. The scene manager keeps
// the list of registered processors; scene files name them.
#pragma once

#include <cstdint>

#include "framework/VlxArray.h"
#include "platform/win32/BaseTypes.h"

class VlxBaseVideoManager;
class _VlxEffect;
struct VlxSceneTextureSlot;

// The block of values every processor receives from the manager: bytes 16
// to 111 hold eight 3-float vectors (lights, eye and the like); the rest is
// the processors' own business.
struct VlxSceneParameters {
  static constexpr std::uint32_t kSize = 368;
  std::uint8_t bytes[kSize];
};

class VlxSceneEffectProcessor {
 public:
  VlxSceneEffectProcessor() = default;
  // Releases the effect.
  virtual ~VlxSceneEffectProcessor();
  VlxSceneEffectProcessor(const VlxSceneEffectProcessor&) = delete;
  VlxSceneEffectProcessor& operator=(const VlxSceneEffectProcessor&) = delete;

  // The name scene files use for this processor.
  virtual const char* GetName() = 0;
  // The effect file to compile at registration; null: none (base).
  virtual const char* GetEffectFileName() { return nullptr; }
  // Non-null when the processor brings its effect itself, which the
  // registration refuses while it loads effects (base: null).
  virtual const void* GetEffectData() { return nullptr; }
  // The processor's own life with the device and the frame; the framework
  // calls none of these.
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
  virtual HRESULT OnFrameMove(float seconds) = 0;
  // Called inside every effect pass of every object drawn with this
  // processor, before the draw, with the object's eight texture slots. A
  // failure ends the object's drawing. Base: 0.
  virtual HRESULT SetupPass(std::uint32_t pass, VlxSceneTextureSlot* slots);

  _VlxEffect* GetEffect() const { return m_effect; }
  // Takes over the caller's reference; the old effect is released.
  void SetEffect(_VlxEffect* effect);
  VlxBaseVideoManager* GetVideoManager() const { return m_video; }
  void SetVideoManager(VlxBaseVideoManager* video) { m_video = video; }
  const VlxSceneParameters& GetSceneParameters() const { return m_parameters; }
  void SetSceneParameters(const VlxSceneParameters& parameters) { m_parameters = parameters; }

 private:
  _VlxEffect* m_effect = nullptr;
  VlxBaseVideoManager* m_video = nullptr;  // not referenced
  VlxSceneParameters m_parameters{};
};

// The registered processors. The list does not own them.
class VlxSceneEffectProcessorList {
 public:
  // effectLoadingOff non-zero: registration compiles no effect files.
  explicit VlxSceneEffectProcessorList(std::uint32_t effectLoadingOff) : m_effectLoadingOff(effectLoadingOff) {}

  VlxBaseVideoManager* GetVideoManager() const { return m_video; }
  void SetVideoManager(VlxBaseVideoManager* video) { m_video = video; }
  std::uint32_t IsEffectLoadingOff() const { return m_effectLoadingOff; }
  std::uint32_t GetCount() const { return m_processors.GetCount(); }
  VlxSceneEffectProcessor* Get(std::uint32_t index) const { return m_processors[index]; }
  // E_OUTOFMEMORY when the list cannot grow.
  HRESULT Add(VlxSceneEffectProcessor* processor);
  // The first processor whose name equals `name` exactly, or null.
  VlxSceneEffectProcessor* Find(const char* name) const;

 private:
  VlxBaseVideoManager* m_video = nullptr;
  VlxArray<VlxSceneEffectProcessor*, true> m_processors;
  std::uint32_t m_effectLoadingOff;
};

// Makes a new processor for the list (which it may keep); null on failure.
using VlxSceneEffectProcessorFactory = VlxSceneEffectProcessor* (*)(VlxSceneEffectProcessorList* list);
