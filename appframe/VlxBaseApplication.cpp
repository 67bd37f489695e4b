/*
 * Runs the platform-free life of the application: manager slots filled by the setters, started by
 * Create through InitManagers, stopped by ShutdownManagers, and the main loop that decides when a
 * frame runs. Each setter takes a reference that Drop gives back at shutdown. Create must come
 * before Run; Run ends by calling OnDestroy and then Destroy, which shuts the managers down in
 * reverse start order. Between frames Run sleeps in WaitForMessages unless a frame is due. Frame
 * ticks the timer, runs the move and render hooks, presents under the render lock and updates
 * input.
 */
#include "appframe/VlxBaseApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "framework/VlxBaseFileManager.h"
#include "framework/VlxFrameRequests.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxStringTable.h"
#include "framework/VlxTimer.h"
#include "platform/win32/ControlMap.h"
#include "platform/win32/Handle.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/OsError.h"
#include "render/VlxBaseInputManager.h"
#include "render/VlxBaseVideoManager.h"

namespace {
// Changed only through SetCurrentApplication; GetCurrentApplication returns it as stored.
VlxBaseApplication* g_current = nullptr;

// A null manager leaves the slot untouched; otherwise the slot keeps a reference that Drop later
// gives back.
template <class T>
void Store(T*& slot, T* manager) {
  if (!manager) return;
  slot = manager;
  manager->AddRef();
}

// Releases the slot's reference and empties it.
template <class T>
void Drop(T*& slot) {
  if (slot) slot->Release();
  slot = nullptr;
}
}  // namespace

VlxBaseApplication* GetCurrentApplication() { return g_current; }
void SetCurrentApplication(VlxBaseApplication* application) { g_current = application; }

VlxBaseApplication::VlxBaseApplication(const char* name) {
  // snprintf keeps at most 511 characters and always terminates; a null name leaves the
  // zero-filled, empty name.
  if (name) std::snprintf(m_name, sizeof m_name, "%s", name);
}

void VlxBaseApplication::SetFileManager(VlxBaseFileManager* m) { Store(m_fileManager, m); }
void VlxBaseApplication::SetVideoManager(VlxBaseVideoManager* m) { Store(m_videoManager, m); }
void VlxBaseApplication::SetManager3(VlxBaseManager* m) { Store(m_manager3, m); }
void VlxBaseApplication::SetInputManager(VlxBaseInputManager* m) { Store(m_inputManager, m); }
void VlxBaseApplication::SetManager5(VlxBaseManager* m) { Store(m_manager5, m); }
void VlxBaseApplication::SetSceneManager(VlxBaseManager* m) { Store(m_sceneManager, m); }
void VlxBaseApplication::SetNetManager(VlxNetManager* m) { Store(m_netManager, m); }
void VlxBaseApplication::SetUpdateManager(VlxBaseManager* m) { Store(m_updateManager, m); }

HRESULT VlxBaseApplication::OnPostInitVideoManager() {
  // Clears to colour 0 with depth 1.0, so the first thing shown is a black frame.
  HRESULT hr = m_videoManager->Clear(VLX_CLEAR_TARGET, 0, 1.0f, 0);
  if (FAILED(hr)) return hr;
  return m_videoManager->Present();
}

HRESULT VlxBaseApplication::OnPostInitInputManager() {
  m_inputManager->Activate();
  m_inputManager->Update();
  return 0;
}

int VlxBaseApplication::Run() {
  // A negative pump result ends the loop at once and is returned without OnDestroy or Destroy.
  HRESULT r = PumpMessages();
  while (r >= 0) {
    // A quit set by a failed Frame on the previous turn is seen here.
    if (m_quit) {
      OnDestroy();
      return Destroy();
    }
    const DWORD now = VlxGetTimerMilliseconds();
    // The signed difference survives the millisecond counter wrapping: with m_frameAt 0xFFFFFFF0
    // and now 0x10, the difference is 32, so the time has come.
    const bool timeCame = m_frameAtSet && static_cast<std::int32_t>(now - m_frameAt) >= 0;
    // One more frame after pending work ended shows that it ended.
    const bool pending = IsWorkPending() != 0;
    // m_workPending still holds last turn's value, so the turn after work stops being pending
    // still draws.
    bool due = m_frameWanted || timeCame || pending || m_workPending || IsDeviceLost();
    m_workPending = pending;
    if (!due) {
      // With nothing asked for at a later time only a message brings the
      // next frame.
      m_resting = !m_frameAtSet;
      // timeCame is false here, so m_frameAt - now is a positive wait in milliseconds.
      const DWORD wait = m_frameAtSet ? m_frameAt - now : INFINITE;
      // A true result means a message came, and the timer is ticked so the sleep is not counted as
      // frame time. A false result means this application cannot wait, so frames run back to back.
      if (WaitForMessages(wait))
        GetFrameTimer().Tick();
      else
        due = true;
    }
    if (due) {
      m_resting = false;
      m_frameWanted = false;
      // The failure is not returned here; the next turn sees m_quit and runs the shutdown path.
      if (FAILED(Frame())) m_quit = 1;
      ++m_framesRun;
      // Requests are taken after the frame, so only what this frame asked for decides the next
      // one.
      const VlxFrameRequests asked = VlxTakeFrameRequests(GetFrameTimer().GetTime());
      if (asked.now) m_frameWanted = true;
      // Infinity means no later frame was asked for, so the loop may rest until a message comes.
      m_frameAtSet = asked.after != std::numeric_limits<double>::infinity();
      if (m_frameAtSet)
        m_frameAt = VlxGetTimerMilliseconds() + static_cast<DWORD>(std::min(std::ceil(asked.after * 1000.0), 1e9));
    }
    r = PumpMessages();
  }
  return r;
}

HRESULT VlxBaseApplication::Create() {
  if (m_videoManager) {
    const std::uint32_t params[][2] = {
        {VLX_VIDEO_WIDTH, static_cast<std::uint32_t>(m_width)},
        {VLX_VIDEO_HEIGHT, static_cast<std::uint32_t>(m_height)},
        {VLX_VIDEO_BACKBUFFER_FORMAT, m_backBufferFormat},
        {VLX_VIDEO_DEPTH_FORMAT, m_depthFormat},
        {VLX_VIDEO_FULLSCREEN, static_cast<std::uint32_t>(m_fullscreen)},
        {VLX_VIDEO_VERTEX_SHADER_VERSION, m_vertexShaderVersion},
        {VLX_VIDEO_FORCE_SOFTWARE_VP, static_cast<std::uint32_t>(m_forceSoftwareVertexProcessing)},
    };
    // Each value is passed by address from the array, which lives only for this block.
    for (const auto& p : params) m_videoManager->SetParam(p[0], &p[1]);
  }
  if (m_sceneManager) {
    // Parameter ids 1 and 2 hand over the file and video managers. The update manager gets the net
    // and file managers the same way.
    m_sceneManager->SetParam(1, m_fileManager);
    m_sceneManager->SetParam(2, m_videoManager);
  }
  if (m_updateManager) {
    m_updateManager->SetParam(1, m_netManager);
    m_updateManager->SetParam(2, m_fileManager);
  }
  if (m_netManager) {
    // The net manager starts here, outside InitManagers, before OnPreCreate runs.
    HRESULT hr = m_netManager->Init();
    if (FAILED(hr)) return hr;
    hr = OnPostInitNetManager();
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = OnPreCreate();
  if (SUCCEEDED(hr)) hr = InitManagers();
  if (SUCCEEDED(hr)) hr = OnCreate();
  // A failure in any of the three steps runs the destroy hook and the full shutdown.
  if (FAILED(hr)) {
    OnDestroy();
    ShutdownManagers();
  }
  return hr;
}

HRESULT VlxBaseApplication::InitManagers() {
  HRESULT hr = 0;
  if (m_fileManager) {
    if (FAILED(hr = m_fileManager->Init())) return hr;
    if (FAILED(hr = OnPostInitFileManager())) return hr;
  }
  if (m_videoManager) {
    // The texts a failed device shows: the language table's when the
    // program has one (it checks the format against the code at load),
    // else built-in ones; an empty translation also gives the built-in one.
    const char* caption = "Error";
    const char* format = "Error initializing video system(code %08x)";
    // Each text is replaced only if the table has a non-empty entry for it.
    if (const VlxStringTable* table = GetStringTable()) {
      const char* c = table->Find("message_text_error");
      const char* t = table->Find("message_error_initializing_video_system");
      if (c && *c) caption = c;
      if (t && *t) format = t;
    }
    if (FAILED(hr = OnPreInitVideoManager())) return hr;
    hr = m_videoManager->CreateDevice();
    SetLastError(0);
    if (FAILED(hr)) {
      char text[512];
      // The code is printed as eight hex digits: E_FAIL gives "code 80004005".
      std::snprintf(text, sizeof text, format, static_cast<unsigned>(hr));
      MessageBoxA(nullptr, text, caption, MB_OK);
      return hr;
    }
    if (FAILED(hr = OnPostInitVideoManager())) return hr;
  }
  if (m_manager3) {
    if (FAILED(hr = m_manager3->Init())) return hr;
    if (FAILED(hr = OnPostInitManager3())) return hr;
  }
  if (m_inputManager) {
    if (FAILED(hr = m_inputManager->Init())) return hr;
    if (FAILED(hr = OnPostInitInputManager())) return hr;
  }
  if (m_manager5) {
    if (FAILED(hr = m_manager5->Init())) return hr;
    if (FAILED(hr = OnPostInitManager5())) return hr;
  }
  if (m_sceneManager) {
    if (FAILED(hr = m_sceneManager->Init())) return hr;
    if (FAILED(hr = OnPostInitSceneManager())) return hr;
  }
  if (m_updateManager) {
    if (FAILED(hr = m_updateManager->Init())) return hr;
    if (FAILED(hr = OnPostInitUpdateManager())) return hr;
  }
  return hr;
}

// Runs in the reverse of the start order, so each manager stops before the managers it was handed.
HRESULT VlxBaseApplication::ShutdownManagers() {
  HRESULT hr = 0;
  if (m_updateManager) {
    if (FAILED(hr = OnPreShutdownUpdateManager())) return hr;
    if (FAILED(hr = m_updateManager->Shutdown())) return hr;
  }
  if (m_netManager) {
    if (FAILED(hr = OnPreShutdownNetManager())) return hr;
    if (FAILED(hr = m_netManager->Shutdown())) return hr;
  }
  if (m_sceneManager) {
    if (FAILED(hr = OnPreShutdownSceneManager())) return hr;
    if (FAILED(hr = m_sceneManager->Shutdown())) return hr;
    // Gives back the reference Store took and empties the slot, so the getter returns null
    // afterwards.
    Drop(m_sceneManager);
  }
  if (m_manager5) {
    if (FAILED(hr = OnPreShutdownManager5())) return hr;
    if (FAILED(hr = m_manager5->Shutdown())) return hr;
    Drop(m_manager5);
  }
  if (m_inputManager) {
    if (FAILED(hr = OnPreShutdownInputManager())) return hr;
    if (FAILED(hr = m_inputManager->Shutdown())) return hr;
    Drop(m_inputManager);
  }
  if (m_manager3) {
    if (FAILED(hr = OnPreShutdownManager3())) return hr;
    if (FAILED(hr = m_manager3->Shutdown())) return hr;
    Drop(m_manager3);
  }
  if (m_videoManager) {
    if (FAILED(hr = OnPreShutdownVideoManager())) return hr;
    if (FAILED(hr = m_videoManager->Shutdown())) return hr;
    Drop(m_videoManager);
  }
  if (m_fileManager) {
    if (FAILED(hr = OnPreShutdownFileManager())) return hr;
    if (FAILED(hr = m_fileManager->Shutdown())) return hr;
    Drop(m_fileManager);
  }
  if (m_updateManager) {
    if (FAILED(hr = OnPreShutdownUpdateManager())) return hr;
    if (FAILED(hr = m_updateManager->Shutdown())) return hr;
    Drop(m_updateManager);
  }
  return hr;
}

HRESULT VlxBaseApplication::Destroy() { return ShutdownManagers(); }

HRESULT VlxBaseApplication::Frame() {
  GetFrameTimer().Tick();
  HRESULT hr = OnFrameMove();
  if (FAILED(hr)) return hr;
  if (FAILED(hr = OnFrameRender())) return hr;
  // Whether this frame still moves something: a whole-program test waits
  // for controls at rest.
  if (ControlMap::Enabled()) ControlMap::Note(VlxIsFrameRequested() ? "moving\t1" : "moving\t0");
  if (m_videoManager) {
    if (FAILED(hr = EnterRenderLock())) return hr;
    // Present's result is checked only after LeaveRenderLock, so the lock is left even when
    // Present fails.
    HRESULT presented = m_videoManager->Present();
    HRESULT left = LeaveRenderLock();
    if (FAILED(presented)) return presented;
    if (FAILED(left)) return left;
  }
  // Input is polled after the picture is presented and is ready for the next OnFrameMove.
  if (m_inputManager) m_inputManager->Update();
  return 0;
}
