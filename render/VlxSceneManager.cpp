/*
 * Registers effect processors, compiling each one's effect file through the video manager unless
 * effect loading is off, and keeps the scene parameters block. The file and video managers arrive
 * through SetParam, and registration compiles no effect without the video manager. Processors get
 * the parameters when they are registered and again through SetSceneParameters, so processors
 * registered before and after a change hold the same block.
 */
#include "render/VlxSceneManager.h"

#include <cstring>

#include "framework/VlxFileLocation.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxEffect.h"

VlxSceneManager::VlxSceneManager(std::uint32_t effectLoadingOff) : m_processors(effectLoadingOff) {}

// Clears each registered processor's effect pointer; the processors themselves are not deleted
// here.
VlxSceneManager::~VlxSceneManager() {
  // The effects go with the manager; the processors stay with their makers
  // and must not release the same effect again.
  for (std::uint32_t i = 0; i < m_processors.GetCount(); ++i) m_processors.Get(i)->SetEffect(nullptr);
}

// Kinds other than 1 and 2 are ignored.
void VlxSceneManager::SetParam(int kind, void* value) {
  if (kind == 1) m_fileManager = static_cast<VlxBaseFileManager*>(value);
  if (kind == 2) {
    m_video = static_cast<VlxBaseVideoManager*>(value);
    m_processors.SetVideoManager(m_video);
  }
}

HRESULT VlxSceneManager::RegisterEffectProcessor(VlxSceneEffectProcessorFactory factory, VlxFileLocation* location,
                                                 VlxSceneEffectProcessor** out) {
  // *out is cleared first, so every failure below leaves it null.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!factory) return E_POINTER;
  VlxSceneEffectProcessor* processor = factory(&m_processors);
  if (!processor) return E_FAIL;
  HRESULT hr = 0;
  // With loading off, hr stays 0 and the processor joins the list with whatever effect it already
  // has.
  if (!m_processors.IsEffectLoadingOff()) {
    const char* fileName = processor->GetEffectFileName();
    if (processor->GetEffectData() || !fileName || !m_video) {
      hr = E_FAIL;
    } else {
      char path[512] = {};
      if (location) {
        hr = location->FindFile(fileName, path);
      } else if (std::strlen(fileName) < sizeof path) {
        std::memcpy(path, fileName, std::strlen(fileName) + 1);
      } else {
        hr = E_INVALIDARG;
      }
      _VlxEffect* effect = nullptr;
      if (SUCCEEDED(hr)) hr = m_video->CreateEffectFromFile(path, &effect);
      if (SUCCEEDED(hr)) processor->SetEffect(effect);
    }
  }
  if (SUCCEEDED(hr)) hr = m_processors.Add(processor);
  // Any failure, including one from Add, deletes the processor, so the caller never holds a
  // refused one.
  if (FAILED(hr)) {
    delete processor;
    return hr;
  }
  processor->SetVideoManager(m_video);
  // Here a processor gets the current parameters; later changes reach it through
  // SetSceneParameters.
  processor->SetSceneParameters(m_parameters);
  *out = processor;
  return 0;
}

HRESULT VlxSceneManager::FindEffectProcessor(const char* name, VlxSceneEffectProcessor** out) {
  if (!out) return E_POINTER;
  *out = m_processors.Find(name);
  return *out ? 0 : E_FAIL;
}

void VlxSceneManager::SetSceneParameters(const VlxSceneParameters& parameters) {
  m_parameters = parameters;
  for (std::uint32_t i = 0; i < m_processors.GetCount(); ++i) m_processors.Get(i)->SetSceneParameters(parameters);
}
