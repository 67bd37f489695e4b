// The life of the program without its platform: the manager slots, their
// start-up and shutdown order, the main loop and one frame. Everything
// specific to the program happens in the virtual hooks.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/VlxBaseManager.h"
#include "framework/VlxBaseObject.h"
#include "platform/win32/BaseTypes.h"
#include "render/VlxVideoManagerOwner.h"

class VlxBaseFileManager;
class VlxBaseVideoManager;
class VlxBaseInputManager;
class VlxNetManager;

class VlxBaseApplication : public VlxBaseObject, public VlxVideoManagerOwner {
 public:
  // name: at most 511 characters are kept; it names the window class and
  // titles the main window.
  explicit VlxBaseApplication(const char* name);

  // Each stores the manager and takes a reference (null is ignored). Call
  // each once, before Create.
  void SetFileManager(VlxBaseFileManager* manager);
  void SetVideoManager(VlxBaseVideoManager* manager);
  void SetManager3(VlxBaseManager* manager);
  void SetInputManager(VlxBaseInputManager* manager);
  void SetManager5(VlxBaseManager* manager);
  void SetSceneManager(VlxBaseManager* manager);
  void SetNetManager(VlxNetManager* manager);
  void SetUpdateManager(VlxBaseManager* manager);

  // The slot's manager without a new reference; null when empty.
  VlxBaseFileManager* GetFileManager() const { return m_fileManager; }
  VlxBaseVideoManager* GetVideoManager() const override { return m_videoManager; }
  VlxBaseInputManager* GetInputManager() const { return m_inputManager; }
  VlxBaseManager* GetManager5() const { return m_manager5; }
  VlxBaseManager* GetSceneManager() const { return m_sceneManager; }
  VlxNetManager* GetNetManager() const { return m_netManager; }
  VlxBaseManager* GetUpdateManager() const { return m_updateManager; }

  const char* GetName() const { return m_name; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  void SetWidth(int width) { m_width = width; }
  void SetHeight(int height) { m_height = height; }
  int IsFullscreen() const { return m_fullscreen; }
  int GetMultiMonitor() const { return m_multiMonitor; }

  // The main loop ends at its next turn.
  void RequestQuit() { m_quit = 1; }
  int IsQuitRequested() const { return m_quit; }

  // Pumps messages and runs frames until quit is requested, then runs
  // OnDestroy and Destroy and returns Destroy's result (the exit code). A
  // negative PumpMessages result is returned at once.
  //
  // A frame runs only when one is due: a message was handed out
  // (NoteMessage), the last frame asked for the next one
  // (VlxRequestFrame) or the time one asked for has come
  // (VlxRequestFrameAt), work is pending (IsWorkPending, and once more when
  // it ended), or the device is lost. Otherwise the loop waits for messages
  // (WaitForMessages) until the time asked for, or for as long as none
  // comes: work that starts on another thread must call Wake. The time it
  // waited is no frame step (the frame timer is ticked after the wait).
  int Run();
  // Frames the loop has run; any thread may read it.
  unsigned GetFramesRun() const { return m_framesRun.load(); }
  // Whether the loop waits with no frame due, none asked for at a later
  // time and no work pending: until a message comes it draws nothing. Any
  // thread may read it; it turns false before the next frame is drawn.
  bool IsResting() const { return m_resting.load(); }
  // Any thread: ends the loop's wait for messages, so that it looks at
  // IsWorkPending again and draws a frame. Whatever makes work pending
  // from another thread calls it, or the loop would sleep on until input
  // comes. Nothing while the loop cannot wait.
  virtual void Wake() {}

  // Starts the set managers in their order (file, video with its device,
  // third, input, fifth, scene, update); the first failure is returned
  // and the later slots stay unstarted. The result of the last hook run.
  HRESULT InitManagers();
  // Stops the set managers (update, net, scene, fifth, input, third,
  // video, file, update again), releasing and clearing every slot but
  // the net manager's; a failure skips the remaining steps.
  HRESULT ShutdownManagers();

  // --- hooks; all return result codes, negative for failure ---
  virtual HRESULT PumpMessages() { return 0; }
  virtual HRESULT OnPreInitVideoManager() { return 0; }
  virtual HRESULT OnPostInitFileManager() { return 0; }
  // Clears the back buffer to black and presents it once.
  virtual HRESULT OnPostInitVideoManager();
  virtual HRESULT OnPostInitManager3() { return 0; }
  // Activates the input manager and updates it once.
  virtual HRESULT OnPostInitInputManager();
  virtual HRESULT OnPostInitManager5() { return 0; }
  virtual HRESULT OnPostInitSceneManager() { return 0; }
  virtual HRESULT OnPostInitNetManager() { return 0; }
  virtual HRESULT OnPostInitUpdateManager() { return 0; }
  virtual HRESULT OnPreShutdownFileManager() { return 0; }
  virtual HRESULT OnPreShutdownVideoManager() { return 0; }
  virtual HRESULT OnPreShutdownManager3() { return 0; }
  virtual HRESULT OnPreShutdownInputManager() { return 0; }
  virtual HRESULT OnPreShutdownManager5() { return 0; }
  virtual HRESULT OnPreShutdownSceneManager() { return 0; }
  virtual HRESULT OnPreShutdownNetManager() { return 0; }
  virtual HRESULT OnPreShutdownUpdateManager() { return 0; }

  // Hands the managers their parameters, opens the net manager, then runs
  // OnPreCreate, InitManagers and OnCreate; the first failure among those
  // three runs OnDestroy and ShutdownManagers and is returned.
  virtual HRESULT Create();
  // ShutdownManagers.
  virtual HRESULT Destroy();
  // One frame: ticks the frame timer, OnFrameMove, OnFrameRender, then the
  // video Present inside the render lock and the input Update.
  virtual HRESULT Frame();

  virtual HRESULT OnFrameMove() { return 0; }
  virtual HRESULT OnFrameRender() { return 0; }
  virtual HRESULT OnPreCreate() { return 0; }
  virtual HRESULT OnCreate() { return 0; }
  virtual HRESULT OnDestroy() { return 0; }
  virtual HRESULT OnLostDevice() { return 0; }
  virtual HRESULT OnResetDevice() { return 0; }
  virtual int IsDeviceLost() { return 0; }
  virtual HRESULT SaveWindowSettings() { return 0; }
  virtual HRESULT EnterRenderLock() { return 0; }
  virtual HRESULT LeaveRenderLock() { return 0; }
  // Waits up to `ms` milliseconds for a message. False when this
  // application cannot wait: the loop then runs frames without pause.
  virtual bool WaitForMessages(DWORD /*ms*/) { return false; }
  // Nonzero while something that shows in frames goes on without input (a
  // job on another thread, results to take over): frames keep coming.
  virtual int IsWorkPending() { return 0; }
  // A message was handed out: the picture may change, a frame is due.
  void NoteMessage() { m_frameWanted = true; }

 protected:
  char m_name[512] = {};
  int m_quit = 0;
  // When the next frame is due (see Run).
  bool m_frameWanted = true;
  bool m_workPending = false;
  bool m_frameAtSet = false;
  DWORD m_frameAt = 0;  // VlxGetTimerMilliseconds
  std::atomic<unsigned> m_framesRun{0};
  std::atomic<bool> m_resting{false};
  VlxBaseFileManager* m_fileManager = nullptr;
  VlxBaseVideoManager* m_videoManager = nullptr;
  VlxBaseManager* m_manager3 = nullptr;
  VlxBaseInputManager* m_inputManager = nullptr;
  VlxBaseManager* m_manager5 = nullptr;
  VlxBaseManager* m_sceneManager = nullptr;
  VlxNetManager* m_netManager = nullptr;
  VlxBaseManager* m_updateManager = nullptr;
  // Set by the derived application (from its settings) before Create.
  int m_width = 0;
  int m_height = 0;
  int m_x = 0;
  int m_y = 0;
  std::uint32_t m_backBufferFormat = 0;  // framework format codes
  std::uint32_t m_depthFormat = 0;
  int m_fullscreen = 0;
  int m_multiMonitor = 0;
  int m_forceTwoHeads = 0;
  std::uint32_t m_vertexShaderVersion = 0;  // Direct3D version encoding
  int m_forceSoftwareVertexProcessing = 0;
};

// The application made current by the window-less variant's constructor;
// null when none.
VlxBaseApplication* GetCurrentApplication();
void SetCurrentApplication(VlxBaseApplication* application);
