// Frames: failed print jobs, a requested generation, every monitor head,
// and the progress callbacks that keep the window alive in long work.
#include <cstdio>

#include "app/AppText.h"
#include "app/ConvertDXApp.h"
#include "convert/AppEngine.h"
#include "framework/VlxMatrix.h"
#include "framework/VlxPrinterQueue.h"
#include "render/VlxBaseVideoManager.h"
#include "ui/AppGUI.h"
#include "ui/workarea/AppWorkPlace.h"

namespace {

constexpr std::uint32_t kClearTargetAndDepth = 3;
constexpr std::uint32_t kHead0Colour = 0x00CCCAB5;
constexpr std::uint32_t kHead1Colour = 0x00000000;

}  // namespace

// Drains the printer queue's failures each frame: each popped error is announced for 3 seconds
// when a GUI exists, then its task is released and the error deleted.
HRESULT ConvertDXApp::OnFrameMove() {
  if (!m_printerQueue) return 0;
  while (m_printerQueue->HasErrors()) {
    VlxPrinterQueue::Error* error = m_printerQueue->PopError();
    // A null pop ends the loop even while HasErrors still reports errors.
    if (!error) break;
    if (m_gui) {
      char text[1024];
      // A result is named by its title, as the print panel names it;
      // other jobs by their name.
      VlxPrinterQueue::Task* task = error->GetTask();
      const auto* image = dynamic_cast<ResultFile::Image*>(task);
      // Tasks that are not result images fall back to their name; a null task gives an empty
      // title.
      const char* title = image ? image->GetTitle() : task ? task->GetName() : "";
      std::snprintf(text, sizeof text, AppText("message_error_print_error"), title,
                    static_cast<int>(error->GetResult()));
      m_gui->ShowInformation(text, 3.0f, 0);
    }
    error->ReleaseTask();
    delete error;
  }
  return 0;
}

// Returns 1 while a generation is requested, results exist, or the printer queue holds tasks or
// unreported errors.
int ConvertDXApp::IsWorkPending() {
  if (m_generationRequested || HasResults()) return 1;
  return m_printerQueue && (m_printerQueue->GetTaskCount() > 0 || m_printerQueue->HasErrors()) ? 1 : 0;
}

HRESULT ConvertDXApp::OnFrameRender() {
  VlxBaseVideoManager* video = GetVideoManager();
  // The request is cleared before the run because the progress callbacks call OnFrameRender from
  // inside ProcessNewVariant; a flag still set would start the run again there.
  if (m_generationRequested) {
    m_generationRequested = 0;
    m_generationRunning = 1;
    m_abortRequested = 0;
    // The lock and the scene stay held through the run; the progress callbacks hand them back
    // briefly for their own frame.
    EnterRenderLock();
    if (video) video->BeginScene();
    if (m_gui) m_gui->OnGenerationStarted();
    const HRESULT result = m_engine ? m_engine->ProcessNewVariant() : 0;
    // A Stop ends the run with E_ABORT while the caches are prepared: the
    // abort control has already said that the generation stopped.
    if (FAILED(result) && result != E_ABORT) {
      char text[1024] = {};
      if (result == E_OUTOFMEMORY) {
        std::snprintf(text, sizeof text, AppText("message_error_out_of_memory"), static_cast<int>(result));
      } else if (result == STG_E_MEDIUMFULL) {
        std::snprintf(text, sizeof text, "%s", AppText("message_error_out_of_disk_space"));
      } else if (!m_gui || !m_gui->IsModalDialogOpen()) {
        std::snprintf(text, sizeof text, AppText("message_error_unknown_process_error"), static_cast<int>(result));
      }
      if (text[0] && m_gui) m_gui->ShowMessage(GetErrorCaption(), text);
    }
    if (m_gui) m_gui->OnGenerationFinished();
    m_generationRunning = 0;
    m_abortRequested = 0;
    if (video) video->EndScene();
    LeaveRenderLock();
    // The quit is fired only after the run's scene and lock are released.
    if (m_closeAfterGeneration) {
      m_closeAfterGeneration = 0;
      FireCommand(kCommandQuit);
    }
  }
  if (!video) return 0;

  // Head 1 draws the work place only when all of these hold; otherwise it is only cleared.
  const bool secondHead = m_workPlace && m_workPlace->IsImagesPanelOpen() && m_workPlace->GetPreviewMode() == 8 &&
                          !m_workPlace->GetSelectedSurface() && !(m_gui && m_gui->IsModalDialogOpen());
  HRESULT last = 0;
  EnterRenderLock();
  const int heads = video->GetHeadCount(0);
  for (int head = 0; head < heads; ++head) {
    video->SetCurrentHead(static_cast<std::uint32_t>(head));
    HRESULT hr = video->BeginScene();
    if (FAILED(hr)) {
      LeaveRenderLock();
      return hr;
    }
    hr = video->Clear(kClearTargetAndDepth, head == 0 ? kHead0Colour : kHead1Colour, 1.0f, 0);
    if (FAILED(hr)) {
      video->EndScene();
      LeaveRenderLock();
      return hr;
    }
    // Head 1 draws under an identity world matrix, which is popped before its EndScene.
    if (head == 1) {
      const VlxMatrix identity = VlxMatrix::Identity();
      video->PushWorldMatrix(&identity, 0, nullptr);
    }
    // An open pitch-test window replaces the work place and is drawn on head 0 only; update events
    // and the GUI frame run on every head except 1.
    if (head != 1 || secondHead) {
      if (!(m_gui && m_gui->IsProcessingDialogShown())) {
        if (m_gui && m_gui->IsPitchTestWindowOpen()) {
          if (head == 0 && m_workPlace) m_workPlace->GeneratePitchTest(0);
        } else if (m_workPlace) {
          m_workPlace->Render(head);
        }
      }
      if (head != 1) {
        ProcessUpdateEvents();
        if (m_gui) m_gui->OnFrameRender();
      }
    }
    if (head == 1) video->PopWorldMatrix(nullptr);
    last = video->EndScene();
    if (FAILED(last)) {
      LeaveRenderLock();
      return last;
    }
  }
  LeaveRenderLock();
  return last;
}

// Called inside a generation with the lock and a scene held. It gives both up, pumps window
// messages, then draws and presents a frame. It then re-takes the lock and begins a scene,
// returning that BeginScene result.
HRESULT ConvertDXApp::OnConvertProgress(float fraction) {
  VlxBaseVideoManager* video = GetVideoManager();
  if (m_gui) m_gui->SetGenerationProgress(fraction);
  if (video) video->EndScene();
  LeaveRenderLock();
  PumpMessages();
  OnFrameRender();
  if (video) video->Present();
  EnterRenderLock();
  return video ? video->BeginScene() : 0;
}

// The same hand-over as OnConvertProgress, without pumping messages.
HRESULT ConvertDXApp::OnRenderProgress(float fraction) {
  VlxBaseVideoManager* video = GetVideoManager();
  if (m_gui) m_gui->SetProcessingProgress(fraction);
  if (video) video->EndScene();
  LeaveRenderLock();
  OnFrameRender();
  if (video) video->Present();
  EnterRenderLock();
  return video ? video->BeginScene() : 0;
}

HRESULT ConvertDXApp::ShowProcessingProgress(float fraction) {
  VlxBaseVideoManager* video = GetVideoManager();
  if (m_gui) m_gui->SetProcessingProgress(fraction);
  // Every present waits for the display's refresh; a step per picture would
  // otherwise make a project of many small pictures load at 60 a second.
  const auto now = std::chrono::steady_clock::now();
  // Frames within kProcessingFrameGap are skipped, except at fractions of 0 or less and 1 or more,
  // so the first and last steps are always drawn.
  if (fraction > 0.0f && fraction < 1.0f && now - m_lastProcessingFrame < kProcessingFrameGap) return S_OK;
  OnFrameRender();
  const HRESULT hr = video ? video->Present() : 0;
  // Stamped after Present, so the gap runs from the end of the last frame shown.
  m_lastProcessingFrame = std::chrono::steady_clock::now();
  return hr;
}
