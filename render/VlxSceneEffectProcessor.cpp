/*
 * Keeps each processor's effect reference, and lets the registered list find processors by the
 * names that scene files carry.
 */
#include "render/VlxSceneEffectProcessor.h"

#include <cstring>
#include <new>

#include "render/VlxEffect.h"

VlxSceneEffectProcessor::~VlxSceneEffectProcessor() { VlxSafeRelease(m_effect); }

HRESULT VlxSceneEffectProcessor::SetupPass(std::uint32_t, VlxSceneTextureSlot*) { return 0; }

void VlxSceneEffectProcessor::SetEffect(_VlxEffect* effect) {
  // Passing the effect already held keeps its reference rather than releasing the one being
  // stored.
  if (m_effect && m_effect != effect) m_effect->Release();
  m_effect = effect;
}

HRESULT VlxSceneEffectProcessorList::Add(VlxSceneEffectProcessor* processor) {
  if (!processor) return E_POINTER;
  // A failed growth arrives as bad_alloc and is turned into an HRESULT, so no exception leaves the
  // list.
  try {
    m_processors.Add(processor);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return 0;
}

VlxSceneEffectProcessor* VlxSceneEffectProcessorList::Find(const char* name) const {
  if (!name) return nullptr;
  for (std::uint32_t i = 0; i < m_processors.GetCount(); ++i) {
    const char* n = m_processors[i]->GetName();
    if (n && std::strcmp(n, name) == 0) return m_processors[i];
  }
  return nullptr;
}
