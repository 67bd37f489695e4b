/*
 * Runs the application's lifetime around the video device. The constructor reads window and setup
 * values from the settings file, each within a range. OnPreCreate sets the asset key and the
 * working folder, applies the update settings and the monitor choice, and can stop the start for a
 * pending installer. OnCreate checks video memory and shader support, then builds the history,
 * model, work place, engine, font, printer queue and GUI, opens the command-line project and
 * creates the shared effects, buffers and textures. OnDestroy saves the settings and frees all of
 * these. OnLostDevice and OnResetDevice pass device loss on to each part that owns device
 * resources. A render lock is shared with the print worker.
 */
#include "app/ConvertDXApp.h"

#include <magick/api.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/AppFolders.h"
#include "app/AppText.h"
#include "app/ConvertDXAppModelHost.h"
#include "app/ConvertDXAppWorkPlaceHost.h"
#include "app/ProgramInfo.h"
#include "convert/AppEngine.h"
#include "convert/ResultFile.h"
#include "framework/AesCipher.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxFileDialog.h"
#include "framework/VlxPrinterQueue.h"
#include "framework/VlxRawFile.h"
#include "framework/VlxSettingsFile.h"
#include "framework/VlxUpdateManager.h"
#include "framework/VlxUsbDevice.h"
#include "model/ConvertInfo.h"
#include "model/History.h"
#include "model/ProjectLoad.h"
#include "platform/d3d9/Direct3D9.h"
#include "platform/d3dx9/D3dxTexture.h"
#include "platform/win32/Icon.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/OsError.h"
#include "platform/win32/Resource.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxEffect.h"
#include "render/VlxFont.h"
#include "render/VlxTexture.h"
#include "render/VlxVertexBuffer.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "ui/AppGUI.h"
#include "ui/workarea/AppWorkPlace.h"

namespace {

// Filled from the language table in the constructor; they are "" until then, and GetErrorCaption
// and GetNoticeCaption return them as they stand.
const char* g_errorCaption = "";
const char* g_noticeCaption = "";

// Null-safe and leaves the pointer null, so releasing a second time does nothing.
template <class T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

template <class T>
void DeleteAndClear(T*& object) {
  delete object;
  object = nullptr;
}

// Shows a start-up failure before the GUI exists; leaves full screen first.
void ShowStartupError(ConvertDXApp* app, const char* format) {
  if (app->IsFullscreen()) app->ToggleFullscreen();
  char text[1024];
  // The text goes through "%s", so a '%' in the translated message is printed as it is; anything
  // past 1023 bytes is cut.
  std::snprintf(text, sizeof text, "%s", format);
  MessageBoxA(nullptr, text, g_errorCaption, MB_OK);
}

}  // namespace

const char* GetErrorCaption() { return g_errorCaption; }
const char* GetNoticeCaption() { return g_noticeCaption; }

ConvertDXApp::ConvertDXApp(const char* title, HINSTANCE instance, const char* commandLine)
    : VlxApplicationWINAPI(title, instance) {
  g_errorCaption = AppText("message_text_error");
  g_noticeCaption = AppText("message_text_notice");

  m_width = 1024;
  m_height = 768;
  m_x = 0;
  m_y = 0;
  // Both paths must be set before the lenses database is built from one of them and before the
  // settings file is read.
  GetSettingsFilePath(m_settingsFile, 0);
  GetSettingsFilePath(m_lensesDatabaseFile, 1);
  m_maximized = 1;
  m_lensesDatabase = std::make_unique<LensesDatabase>(m_lensesDatabaseFile);

  const char* ini = m_settingsFile;
  // Every value is checked against its range; anything else keeps the
  // default (a window sized absurdly would fail to open).
  IniReadIntInRange(ini, "Window", "Width", &m_width, 320, 16384);
  IniReadIntInRange(ini, "Window", "Height", &m_height, 240, 16384);
  IniReadIntInRange(ini, "Window", "OffsetX", &m_x, -16384, 16384);
  IniReadIntInRange(ini, "Window", "OffsetY", &m_y, -16384, 16384);
  IniReadIntInRange(ini, "Window", "Maximized", &m_maximized, 0, 1);
  IniReadIntInRange(ini, "Setup", "ForceSoftwareVertexProcessing", &m_forceSoftwareVertexProcessing, 0, 1);
  m_fullscreen = 0;
  m_multiMonitor = 0;
  IniReadIntInRange(ini, "Preferences", "Multimonitor", &m_multiMonitor, 0, 1);
  IniReadIntInRange(ini, "Window", "ForceUseMultimonitor", &m_forceTwoHeads, 0, 1);
  m_forcedMaxTextureSize = 0;
  // 0 means no forced limit: GetMaxTextureSize applies this value only when it is above 0.
  IniReadIntInRange(ini, "Setup", "ForceMaxTextureSize", &m_forcedMaxTextureSize, 0, 65536);

  m_backBufferFormat = 2;  // X8R8G8B8
  m_depthFormat = 19;      // D24X8
  // The same value OnCreate requires of the device's vertex shaders when software processing is
  // off.
  m_vertexShaderVersion = 0xFFFE0101;

  // Only stored here; OnCreate opens it once the model and GUI exist.
  m_projectPath = commandLine ? commandLine : "";
  std::snprintf(m_title, sizeof m_title, "%s", title ? title : "");
  InitializeCriticalSection(&m_renderLock);
  IniReadIntInRange(ini, "Parameters", "ICM_mode", &m_icmMode, 0, 1);
}

ConvertDXApp::~ConvertDXApp() {
  // OnDestroy normally freed these; a failed start may not have run it.
  m_lensesDatabase.reset();
  // Dropped before the critical section is deleted, because the hold is what keeps the render lock
  // during a device loss.
  m_deviceLossHold.reset();
  DeleteCriticalSection(&m_renderLock);
}

HRESULT ConvertDXApp::OnPreCreate() {
  // Must come before any enciphered asset is read, since ReadEncipheredFile decrypts with this
  // key.
  AesSetKey(AesBuiltInKey());
  SetProgramFolderAsCurrentDirectory();
  const char* ini = m_settingsFile;
  {
    // m_skippedUpdateVersion is shared with other code that takes m_updateLock, and the update
    // thread is started later in OnCreate.
    std::lock_guard<std::mutex> lock(m_updateLock);
    IniReadString(ini, "AutomaticUpdates", "SkipUpdateMessagesAboutVersion", m_skippedUpdateVersion);
  }
  auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager());
  int updateType = 0;
  // The type is set only when a value in 0..2 is read; otherwise the manager keeps its own.
  if (updates && IniReadIntInRange(ini, "AutomaticUpdates", "UpdateType", &updateType, 0, 2))
    updates->SetUpdateType(updateType);
  const HRESULT installed = RunPendingInstaller();
  // When the installer is restarting the program, its result is passed up so that creation stops
  // here.
  if (installed == kRestartingForUpdate) return installed;
  int firstRun = 0;
  // The flag is written back as 0 the first time it reads nonzero, so it counts for one start
  // only.
  if (IniReadInt(ini, "AutomaticUpdates", "IsFirstRunAfterUpdate", &firstRun) && firstRun)
    IniWriteInt(ini, "AutomaticUpdates", "IsFirstRunAfterUpdate", 0);
  if (updates) updates->SetCallback(this);
  m_heightMapAllowed = 1;
  if (VlxBaseVideoManager* video = GetVideoManager()) {
    int adapter = 0;
    // The same variable serves both heads; a head is set only when its own key reads within 0..63.
    if (IniReadIntInRange(ini, "Window", "Monitor0", &adapter, 0, 63))
      video->SetHeadAdapter(0, static_cast<std::uint32_t>(adapter));
    if (IniReadIntInRange(ini, "Window", "Monitor1", &adapter, 0, 63))
      video->SetHeadAdapter(1, static_cast<std::uint32_t>(adapter));
  }
  return 0;
}

HRESULT ConvertDXApp::OnCreate() {
  VlxErrorLog* log = VlxErrorLog::Instance();
  log->Log(6, "ConvertDXApp::OnCreate()");
  VlxCrashDump::Instance()->AddCallback(this);
  m_printer.SetFileManager(GetFileManager());
  // A temporary copy is passed so that the member being reassigned is not also the source; the
  // call also puts the project name in the window caption.
  SetProjectFileName(std::string(m_projectPath).c_str());
  m_imagesFolder.SetKey("DirectoryImages", m_settingsFile);

  VlxBaseVideoManager* video = GetVideoManager();
  // Bytes shifted right by 20 give MiB; 40 MiB is below 45 and warns, unless
  // SkipWarningAboutMemorySize is set nonzero. Answering No ends creation.
  if (video && (video->GetAvailableVideoMemory() >> 20) < 45) {
    if (IsFullscreen()) ToggleFullscreen();
    int skip = 0;
    if (!IniReadInt(m_settingsFile, "Setup", "SkipWarningAboutMemorySize", &skip) || !skip) {
      char text[1024];
      std::snprintf(text, sizeof text, AppText("message_error_no_need_video_memory"), 64);
      if (MessageBoxA(nullptr, text, g_errorCaption, MB_YESNO) == IDNO) return E_FAIL;
    }
  }
  if (video) {
    std::uint32_t vs = 0, ps = 0, software = 0;
    const char* refusal = nullptr;
    // The checks run in order: an unreadable report refuses first; the vertex check applies only
    // without software vertex processing; the pixel check always applies.
    if (FAILED(video->GetShaderVersions(&vs, &ps, &software)))
      refusal = "message_error_cannon_get_video_shaders_information";
    else if (!software && vs < 0xFFFE0101u)
      refusal = "message_error_no_vs_11";
    else if (ps < 0xFFFF0104u)
      refusal = "message_error_no_ps_14";
    if (refusal) {
      ShowStartupError(this, AppText(refusal));
      return E_FAIL;
    }
  }
  m_stereoEmitterPresent = IsUsbDevicePresent(0x0955, 0x0007) || IsUsbDevicePresent(0x0955, 0x7002);

  SetLastError(0);
  SetProgramFolderAsCurrentDirectory();
  // Without a video manager, the checks above were skipped, and creation fails here.
  if (!video) return E_FAIL;

  log->Log(6, "ConvertDXApp::OnCreate::EnumPrinters");
  m_printer.EnumPrinters();
  // A nothrow allocation can leave m_history null; each later use checks it.
  m_history = new (std::nothrow) History();
  SetFileDialogOwner(m_instance, m_mainWindow);
  InitializeMagick(nullptr);

  const double primitives = static_cast<double>(video->GetMaxPrimitiveCount());
  // The grid is floor(sqrt(primitives / 6) + 1): 60000 primitives give 101, and 600000 give 317,
  // which is capped at 250.
  const int grid = static_cast<int>(std::sqrt(primitives / 3.0 * 0.5) + 1.0);
  m_depthMeshGridSize = grid < 250 ? grid : 250;

  // Reads [Setup] TempDirectory from the settings file and creates the chosen folder.
  GetProgramAndTempFolders(nullptr, m_tempFolder);
  m_model = new (std::nothrow) ConvertInfo(this, video);
  // Result previews are model textures: no larger than the device, its
  // free memory and the forced limit allow for them.
  std::uint32_t previewWidth = 0, previewHeight = 0;
  // Use 3 caps each side at 1024, or at 512 with low video memory, and then at
  // ForceMaxTextureSize.
  GetMaxTextureSize(3, &previewWidth, &previewHeight);
  ResultFile::Image::SetMaxTextureSize(previewWidth, previewHeight);
  m_workPlace = CreateWorkPlace();
  m_engine = CreateEngine();
  if (m_engine) {
    // The callback is registered before Init, so anything Init reports reaches this object.
    m_engine->AddCallback(this);
    m_engine->Init();
  }

  log->Log(6, "ConvertDXApp::OnCreate::LoadParameters");
  LoadParameters();
  // Cleared first because LoadEncryptedFont writes `m_font` only once it has allocated a font.
  m_font = nullptr;
  LoadEncryptedFont("Fonts/font.fnt", &m_font);

  log->Log(6, "ConvertDXApp::OnCreate::VlxPrinterQueue");
  m_printerQueue = new (std::nothrow) VlxPrinterQueue();

  log->Log(6, "ConvertDXApp::OnCreate::CreateGUI");
  m_gui = CreateGUI();
  SetProgramFolderAsCurrentDirectory();
  log->Log(6, "ConvertDXApp::OnCreate::GUIInit Start");
  // A failed GUI init is not returned at once: the command-line project is still handled, and the
  // result is returned after it.
  HRESULT hr = m_gui ? m_gui->Init() : 0;
  log->Log(6, "ConvertDXApp::OnCreate::GUIInit End");

  if (auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager())) updates->StartThread();

  if (!m_projectPath.empty()) {
    if (m_gui) m_gui->ResetLayersPanel();
    if (LoadProject(m_projectPath.c_str())) {
      m_projectHasHeightMap = m_model ? m_model->HasHeightMapLayer() : 0;
      if (m_gui) m_gui->RebuildAfterProjectLoad();
    } else {
      SetProjectFileName("");
      // After a failed load, the caption no longer names the file, and the loaded counters are set
      // to show that nothing was loaded.
      m_loadedBlockCount = -1;
      m_loadedVersion = 0;
    }
  }
  if (FAILED(hr)) return hr;
  // The model gets the GUI only when GUI init succeeded.
  if (m_model) m_model->SetGUI(m_gui);

  log->Log(6, "ConvertDXApp::OnCreate::CreateEffects");
  CreateSharedResources();
  // Cleared last, so the session starts with an empty history whatever the start-up steps
  // recorded.
  if (m_history) m_history->Clear();
  log->Log(6, "ConvertDXApp::OnCreate::End::hr = %08x", static_cast<unsigned>(hr));
  return hr;
}

HRESULT ConvertDXApp::OnDestroy() {
  // Saved first, while every part whose state goes into the file still exists.
  SaveSettings();
  if (m_mainWindow) ShowWindow(m_mainWindow, SW_HIDE);
  // A device that never came back must not keep a queued print job
  // waiting for the render lock, and this wait with it.
  m_deviceLossHold.reset();
  // Queued jobs are allowed to finish before the resources and objects they may use are freed
  // below.
  if (m_printerQueue) m_printerQueue->WaitUntilEmpty();
  m_lensesDatabase.reset();
  ReleaseSharedResources();
  if (m_font) {
    m_font->Release();  // its device resources
    // Goes through VlxBaseObject's Release, a different member from the call above.
    static_cast<VlxBaseObject*>(m_font)->Release();
    m_font = nullptr;
  }
  DeleteAndClear(m_engine);
  DeleteAndClear(m_history);
  DeleteAndClear(m_model);
  DeleteAndClear(m_workPlace);
  DeleteAndClear(m_gui);
  DeleteAndClear(m_printerQueue);
  // Pairs with SetFileDialogOwner in OnCreate.
  ClearFileDialogOwner();
  return 0;
}

HRESULT ConvertDXApp::OnLostDevice() {
  // Taken only when not already held, so repeated losses do not stack; OnResetDevice drops it
  // after every part is restored.
  if (!m_deviceLossHold) m_deviceLossHold.emplace(*this);
  if (m_depthMapEffect) m_depthMapEffect->OnLostDevice();
  if (m_transparentBackgroundEffect) m_transparentBackgroundEffect->OnLostDevice();
  if (m_workPlace) m_workPlace->OnLostDevice();
  if (m_gui) m_gui->OnLostDevice();
  if (m_font) m_font->OnLostDevice();
  if (m_engine) m_engine->OnLostDevice();
  if (m_printerQueue) m_printerQueue->OnLostDevice();
  return 0;
}

HRESULT ConvertDXApp::OnResetDevice() {
  if (m_depthMapEffect) m_depthMapEffect->OnResetDevice();
  if (m_transparentBackgroundEffect) m_transparentBackgroundEffect->OnResetDevice();
  if (m_workPlace) m_workPlace->OnResetDevice();
  if (m_gui) m_gui->OnResetDevice();
  if (m_font) m_font->OnResetDevice();
  if (m_engine) m_engine->OnResetDevice();
  if (m_printerQueue) m_printerQueue->OnResetDevice();
  m_deviceLossHold.reset();
  return 0;
}

HICON ConvertDXApp::GetIcon() { return LoadIconA(m_instance, MAKEINTRESOURCEA(program_info::kApplicationIcon)); }

HRESULT ConvertDXApp::EnterRenderLock() {
  // An uncontended lock is taken without giving up the device first.
  if (!TryEnterCriticalSection(&m_renderLock)) {
    // The holder (the print worker) may be waiting for the device's GL
    // context, which this thread keeps between its device calls: give it
    // up before waiting, or each thread waits for the other for ever.
    if (auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(GetVideoManager())) video->EndDeviceUse();
    EnterCriticalSection(&m_renderLock);
  }
  return 0;
}

HRESULT ConvertDXApp::LeaveRenderLock() {
  LeaveCriticalSection(&m_renderLock);
  return 0;
}

void ConvertDXApp::FireCommand(int command) {
  // Without a GUI, the command is dropped.
  if (m_gui) m_gui->OnControlEvent(0, command, nullptr);
}

void ConvertDXApp::SetProjectFileName(const char* name) {
  m_projectPath = name ? name : "";
  std::string caption = m_title;
  // With title "T" and path "/p/a.ovp", the caption is "T - /p/a.ovp"; an empty name leaves just
  // "T".
  if (!m_projectPath.empty()) caption += " - " + m_projectPath;
  if (m_mainWindow) SetWindowTextA(m_mainWindow, caption.c_str());
}

int ConvertDXApp::ReloadChangedImages(int shiftHeld) {
  // The progress is reset even when there is no model to reload.
  m_processingProgress.SetProgress(0.0f);
  if (!m_model) return 0;
  ConvertDXAppModelHost host(*this);
  return m_model->ReloadImages(shiftHeld ? 1 : 0, host);
}

int ConvertDXApp::LoadProject(const char* path) {
  if (!m_model) {
    char text[1024];
    // The path and 0 are the message's arguments; the message goes through the GUI when one
    // exists, otherwise through a plain message box.
    std::snprintf(text, sizeof text, AppText("message_error_cannot_open_file"), path, 0);
    if (m_gui)
      m_gui->ShowMessage(g_errorCaption, text);
    else
      MessageBoxA(nullptr, text, g_errorCaption, MB_OK);
    return 0;
  }
  // The project is read into a model of its own and taken over only when
  // sound, so a bad file leaves the open project as it was.
  ConvertDXAppModelHost host(*this);
  const ProjectLoadResult loaded = ::LoadProject(*m_model, host, path);
  // Nothing changes when the model was not replaced: history, caption and counters stay as they
  // were.
  if (!loaded.ModelReplaced) return 0;
  if (m_history) {
    m_history->Clear();
    m_history->ClearModified();
  }
  m_projectHasHeightMap = m_model->HasHeightMapLayer();
  if (m_gui) m_gui->RebuildAfterProjectLoad();
  // Result 1 is a complete load; any other result with a replaced model means part of the file was
  // skipped.
  if (loaded.Result == 1) return 1;
  // Part of the file was skipped: the project must not be saved over the
  // original under its name.
  SetProjectFileName("");
  m_loadedVersion = 0;
  return 0;
}

bool ConvertDXApp::ReadEncipheredFile(const char* file, std::vector<std::uint8_t>* plain) {
  char program[kAppPathSize];
  GetProgramAndTempFolders(program, nullptr);
  // Assets are found under the program folder, not the current directory.
  const std::string path = std::string(program) + "/" + file;
  VlxRawFile raw(path.c_str(), GENERIC_READ, OPEN_EXISTING);
  if (!raw.Open()) return false;
  const ULONGLONG size = raw.GetSize();
  // Assets are small; anything this large is not one of ours.
  if (size < 4 || size > (256u << 20)) return false;
  // 64 spare bytes follow the file's bytes; only `size` bytes are read into it.
  std::vector<std::uint8_t> data(size + 64);
  DWORD got = 0;
  if (FAILED(raw.Read(data.data(), static_cast<DWORD>(size), &got)) || got != size) return false;
  // The plain length comes from the file: never let it exceed the blocks.
  const std::uint64_t blocks = (size - 4 + 15) / 16;
  plain->assign(blocks * 16 + 64, 0);
  std::uint32_t plainLength = 0;
  AesDecryptBuffer(data.data(), plain->data(), static_cast<std::uint32_t>(size), &plainLength);
  if (plainLength > blocks * 16) return false;
  plain->resize(plainLength);
  return true;
}

int ConvertDXApp::CreateEffect(const char* file, _VlxEffect** out, int enciphered) {
  VlxErrorLog* log = VlxErrorLog::Instance();
  log->Log(6, "ConvertDXApp::CreateEffect::Start");
  VlxBaseVideoManager* video = GetVideoManager();
  if (!video) return 0;
  if (!enciphered) {
    char program[kAppPathSize];
    GetProgramAndTempFolders(program, nullptr);
    const std::string path = std::string(program) + "/" + file;
    log->Log(6, "ConvertDXApp::CreateEffect::CreateFromFile = %s", path.c_str());
    // The path is built from the program folder, as for enciphered assets.
    video->CreateEffectFromFile(path.c_str(), out);
    return 1;
  }
  std::vector<std::uint8_t> plain;
  if (!ReadEncipheredFile(file, &plain)) return 0;
  video->CreateEffectFromBuffer(reinterpret_cast<const char*>(plain.data()), out, static_cast<int>(plain.size()));
  return 1;
}

int ConvertDXApp::LoadEncryptedFont(const char* file, VlxFont** out) {
  std::vector<std::uint8_t> plain;
  if (!ReadEncipheredFile(file, &plain)) return 0;
  // Created on the video manager, which may be null here.
  VlxFont* font = new (std::nothrow) VlxFont(GetVideoManager());
  if (!font) return 0;
  *out = font;
  font->CreateFromMemory(plain.data(), plain.size());
  return 1;
}

int ConvertDXApp::LoadEncryptedTexture(const char* file, IDirect3DTexture9** out, D3DXIMAGE_INFO* info) {
  auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(GetVideoManager());
  // Needs the DirectGraphics manager and a live device; otherwise the result is 0 before the file
  // is read.
  if (!video || !video->GetDevice()) return 0;
  std::vector<std::uint8_t> plain;
  if (!ReadEncipheredFile(file, &plain)) return 0;
  return SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(
      video->GetDevice(), plain.data(), static_cast<UINT>(plain.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, info, nullptr, out));
}

void ConvertDXApp::GetMaxTextureSize(int use, std::uint32_t* width, std::uint32_t* height) {
  std::uint32_t w = 0, h = 0, memory = 0;
  if (VlxBaseVideoManager* video = GetVideoManager()) {
    video->GetMaxTextureSize(&w, &h);
    memory = video->GetAvailableVideoMemory();
  }
  // 0x7800000 bytes is 120 MiB.
  const bool lowMemory = memory < 0x7800000u;
  // Use 0 allows up to 2048 per side, and 1024 with low memory; uses 1 to 3 allow 1024, and 512
  // with low memory; any other use keeps the device's maximum.
  if (use == 0) {
    w = w < 2048 ? w : 2048;
    h = h < 2048 ? h : 2048;
    if (lowMemory) w = h = 1024;
  } else if (use >= 1 && use <= 3) {
    w = w < 1024 ? w : 1024;
    h = h < 1024 ? h : 1024;
    if (lowMemory) w = h = 512;
  }
  // With a device maximum of 8192, use 3, enough memory and ForceMaxTextureSize 600, the result is
  // 1024 capped to 600.
  if (m_forcedMaxTextureSize > 0) {
    const std::uint32_t forced = static_cast<std::uint32_t>(m_forcedMaxTextureSize);
    w = w < forced ? w : forced;
    h = h < forced ? h : forced;
  }
  *width = w;
  *height = h;
}

void ConvertDXApp::CreateSharedResources() {
  VlxBaseVideoManager* video = GetVideoManager();
  if (!video) return;
  CreateEffect("Effects/DepthMap.fx", &m_depthMapEffect, 1);
  const VlxVertexElement declarationA[] = {
      {0, 0, 2, 0, 1, 0},  // position, two floats
      {1, 0, 1, 0, 6, 0},  // texture coordinate 0, one float
      {0xFF, 0, 0, 0, 0, 0},
  };
  video->CreateVertexDeclaration(declarationA, &m_declarationA);
  // 80 bytes hold the twenty floats below: four vertices of five floats, laid out like
  // declarationB, with three position floats followed by two texture floats at byte 12.
  if (SUCCEEDED(video->CreateVertexBuffer(80, &m_quad)) && m_quad) {
    void* data = nullptr;
    if (SUCCEEDED(m_quad->Lock(0, 0, &data)) && data) {
      // The corners (0,0), (1,0), (0,1) and (1,1), at z 0, each with the same texture coordinates
      // as its position.
      const float quad[20] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1};
      std::memcpy(data, quad, sizeof quad);
      m_quad->Unlock();
    }
  }
  const VlxVertexElement declarationB[] = {
      {0, 0, 3, 0, 1, 0},   // position, three floats
      {0, 12, 2, 0, 6, 0},  // texture coordinate 0, two floats
      {0xFF, 0, 0, 0, 0, 0},
  };
  video->CreateVertexDeclaration(declarationB, &m_declarationB);
  const std::uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  // Two white texels on one diagonal and two grey texels on the other.
  const std::uint32_t checker[4] = {0xFFFFFFFF, 0xFFCCCCCC, 0xFFCCCCCC, 0xFFFFFFFF};
  struct {
    _VlxTexture** texture;
    const std::uint32_t* texels;
  } textures[] = {{&m_whiteTexture, white}, {&m_checkerTexture, checker}};
  for (auto& t : textures) {
    // A texture that fails to create is skipped; the next one is still made.
    if (FAILED(video->CreateTexture(2, 2, 1, 1, t.texture, 0)) || !*t.texture) continue;
    VlxLockedRect locked{};
    if (SUCCEEDED((*t.texture)->LockRect(0, &locked, nullptr)) && locked.bits) {
      // The four texels as 16 consecutive bytes, as the work area expects.
      std::memcpy(locked.bits, t.texels, 16);
      (*t.texture)->UnlockRect(0);
    }
  }
  CreateEffect("Effects/TransparentBG.fx", &m_transparentBackgroundEffect, 1);
}

void ConvertDXApp::ReleaseSharedResources() {
  // Each pointer is cleared, so calling this again does nothing.
  ReleaseAndClear(m_declarationA);
  ReleaseAndClear(m_depthMapEffect);
  ReleaseAndClear(m_quad);
  ReleaseAndClear(m_declarationB);
  ReleaseAndClear(m_checkerTexture);
  ReleaseAndClear(m_whiteTexture);
  ReleaseAndClear(m_transparentBackgroundEffect);
}

// Run before a crash report: the device is shut down and the window hidden while the report is
// written.
void ConvertDXApp::OnBeforeReport() {
  if (VlxBaseVideoManager* video = GetVideoManager()) video->Shutdown();
  if (m_mainWindow) {
    ShowWindow(m_mainWindow, SW_HIDE);
    UpdateWindow(m_mainWindow);
  }
}

void ConvertDXApp::OnAfterReport() {
  // After the report, pending print jobs are allowed to finish.
  if (m_printerQueue) m_printerQueue->WaitUntilEmpty();
}

void ConvertDXApp::GetProductInfo(char name[512], char version[512], char clientId[512]) {
  // Each field is cut at 511 bytes plus its terminator.
  std::snprintf(name, 512, "%s", program_info::kProductName);
  std::snprintf(version, 512, "%s", program_info::kVersionText);
  std::snprintf(clientId, 512, "%s", m_clientIdentification);
}
