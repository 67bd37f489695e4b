/*
 * Sets up and tears down the engine's device objects. Init loads the rotate and stereo effects,
 * fills the rotate quad's vertex buffer, builds both vertex declarations and reads the cache
 * limits from the settings file. Release frees them all, including the depth-map effect made
 * later. The device-loss pair forwards to each loaded effect and drops or rebuilds the current
 * job's targets. Callbacks are kept in registration order for progress and abort polling.
 */
#include "convert/NovarConvert.h"

#include <cstring>

#include "convert/EngineText.h"
#include "convert/NovarConvertCallback.h"
#include "convert/NovarConvertHost.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxSettingsFile.h"
#include "render/VlxBaseVideoManager.h"

namespace {

// Framework element codes: Direct3D's plus one.
constexpr std::uint8_t kFloat2 = 2, kFloat3 = 3;
constexpr std::uint8_t kMethodDefault = 1;
constexpr std::uint8_t kUsagePosition = 1, kUsageTexCoord = 6;

// x, y, corner number, u, v: the corner number picks the corner's entry of
// the rotate effect's position table.
constexpr float kRotateQuad[20] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 2, 1, 1, 1, 0, 3, 1, 0};

// Leaves *limit at its default when there is no settings file or the key cannot be read; returns 1
// only when a value was stored, which Init ignores.
int ReadLimit(const char* file, const char* key, std::uint32_t* limit) {
  int value = 0;
  if (!file || !IniReadInt(file, "Setup", key, &value)) return 0;
  *limit = static_cast<std::uint32_t>(value);
  return 1;
}

}  // namespace

NovarConvert::NovarConvert(VlxBaseVideoManager* videoManager, NovarConvertApplication* application)
    : m_videoManager(videoManager),
      m_application(application),
      m_model(application ? application->GetConvertInfo() : nullptr) {
  // The embedded print job's format is the engine's own member, so it lives exactly as long as the
  // engine.
  m_printJob.Format = &m_printFormat;
}

NovarConvert::~NovarConvert() { Release(); }

HRESULT NovarConvert::Init() {
  // The outcome is not checked: a missing effect leaves its pointer null, which IsReady reports.
  m_application->CreateEffect("Effects/Rotate.fx", &m_rotateEffect, 1);

  HRESULT hr = m_videoManager->CreateVertexBuffer(kRotateQuadBytes, &m_rotateQuad);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  // A failure from here on returns with the buffer still held; Release frees it.
  hr = m_rotateQuad->Lock(0, kRotateQuadBytes, &data);
  if (FAILED(hr)) return hr;
  std::memcpy(data, kRotateQuad, kRotateQuadBytes);
  hr = m_rotateQuad->Unlock();
  if (FAILED(hr)) return hr;

  // Offsets 0 and 12 give a 20-byte stride, matching kRotateQuad's five floats a row; the corner
  // number travels as the position's z.
  const VlxVertexElement rotate[] = {{0, 0, kFloat3, kMethodDefault, kUsagePosition, 0},
                                     {0, 12, kFloat2, kMethodDefault, kUsageTexCoord, 0},
                                     VlxVertexElementEnd()};
  hr = m_videoManager->CreateVertexDeclaration(rotate, &m_rotateDeclaration);
  if (FAILED(hr)) return hr;

  m_application->CreateEffect("Effects/NovarStereo.fx", &m_stereoEffect, 1);

  // Without this declaration no view quad can be drawn; unlike the effects
  // its failure is not a missing file but a device failure, so it is
  // reported.
  const VlxVertexElement quad[] = {{0, 0, kFloat3, kMethodDefault, kUsagePosition, 0}, VlxVertexElementEnd()};
  hr = m_videoManager->CreateVertexDeclaration(quad, &m_quadDeclaration);
  if (FAILED(hr)) return hr;

  const char* settings = m_application->GetSettingsFile();
  ReadLimit(settings, "ScaledMemoryCacheLimit", &m_scaledMemoryCacheLimit);
  ReadLimit(settings, "PreparedHeightMapMemoryCacheLimit", &m_preparedHeightMapMemoryCacheLimit);
  return 0;
}

HRESULT NovarConvert::Release() {
  VlxSafeRelease(m_rotateEffect);
  VlxSafeRelease(m_rotateDeclaration);
  VlxSafeRelease(m_rotateQuad);
  VlxSafeRelease(m_stereoEffect);
  VlxSafeRelease(m_quadDeclaration);
  VlxSafeRelease(m_depthMapEffect);
  return 0;
}

int NovarConvert::IsReady() const {
  return m_stereoEffect && m_rotateEffect && m_quadDeclaration && m_rotateDeclaration && m_rotateQuad;
}

void NovarConvert::AddCallback(NovarConvertCallback* callback) { m_callbacks.push_back(callback); }

void NovarConvert::NotifyProgress(float fraction) {
  for (NovarConvertCallback* callback : m_callbacks) callback->OnConvertProgress(fraction);
}

int NovarConvert::IsAborted() {
  for (NovarConvertCallback* callback : m_callbacks)
    if (const int answer = callback->IsGenerationAborted()) return answer;
  return 0;
}

HRESULT NovarConvert::OnLostDevice() {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::OnLostDevice");
  if (m_rotateEffect) m_rotateEffect->OnLostDevice();
  if (m_stereoEffect) m_stereoEffect->OnLostDevice();
  if (m_depthMapEffect) m_depthMapEffect->OnLostDevice();
  // The targets live in the default pool, so they must go before the device is reset and be made
  // again after it.
  ReleaseProcessingVideoData();
  return 0;
}

HRESULT NovarConvert::OnResetDevice() {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::OnResetDevice");
  if (m_rotateEffect) m_rotateEffect->OnResetDevice();
  if (m_stereoEffect) m_stereoEffect->OnResetDevice();
  if (m_depthMapEffect) m_depthMapEffect->OnResetDevice();
  return CreateProcessingVideoData();
}

void NovarConvert::ShowError(const char* text) {
  // Without an application or GUI the message is dropped.
  NovarConvertGUI* gui = m_application ? m_application->GetConvertGUI() : nullptr;
  if (gui) gui->ShowMessage(EngineText("message_text_error"), text);
}
