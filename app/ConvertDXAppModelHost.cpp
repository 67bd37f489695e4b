#include "app/ConvertDXAppModelHost.h"

#include "app/AppFolders.h"
#include "app/ConvertDXApp.h"
#include "model/ovp/OvpPreview.h"
#include "ui/GUI.h"
#include "ui/workarea/AppWorkPlace.h"
#include "platform/win32/MessageBox.h"

ConvertDXAppModelHost::ConvertDXAppModelHost(ConvertDXApp& app) : m_app(app) {
  GetProgramAndTempFolders(nullptr, m_tempFolder);
}

void ConvertDXAppModelHost::ShowProcessingDialog(int loading) {
  AppGUI* gui = m_app.GetGUI();
  if (!gui) return;
  gui->ShowProcessingDialog(loading);
  // Drawn at once at 0, so that it stands from the start of the work, also
  // when the work fails before its first step.
  m_app.m_processingProgress.SetProgress(0.0f);
  m_app.ShowProcessingProgress(0.0f);
}

void ConvertDXAppModelHost::HideProcessingDialog() {
  if (AppGUI* gui = m_app.GetGUI()) gui->HideProcessingDialog();
}

void ConvertDXAppModelHost::OnImageReloaded(ConvertInfo::Sublayer* image) {
  if (auto* gui = dynamic_cast<GUI*>(m_app.GetGUI())) gui->OnImageReloaded(image);
}

void ConvertDXAppModelHost::ShowProcessingProgress(float fraction) { m_app.ShowProcessingProgress(fraction); }

void ConvertDXAppModelHost::ShowMessage(const char* title, const char* text) {
  // Before the GUI exists (a project named on the command line) the
  // message goes to a plain message box.
  if (AppGUI* gui = m_app.GetGUI())
    gui->ShowMessage(title, text);
  else
    MessageBoxA(nullptr, text, title ? title : "", MB_OK);
}

void ConvertDXAppModelHost::GetMaxTextureSize(std::uint32_t* width, std::uint32_t* height) {
  m_app.GetMaxTextureSize(1, width, height);
}

int ConvertDXAppModelHost::GetIcmMode() { return m_app.m_icmMode; }

void ConvertDXAppModelHost::SetIcmMode(int mode) { m_app.m_icmMode = mode; }

int ConvertDXAppModelHost::GetLoadedVersion() { return m_app.m_loadedVersion; }

void ConvertDXAppModelHost::SetLoadedVersion(int version) { m_app.m_loadedVersion = version; }

const LensesDatabase* ConvertDXAppModelHost::GetLensesDatabase() { return m_app.GetLensesDatabase(); }

int ConvertDXAppModelHost::RenderProjectPreview(OvpPreview* preview) {
  AppWorkPlace* workPlace = m_app.m_workPlace;
  std::int32_t w = 0, h = 0;
  if (!workPlace || FAILED(workPlace->RenderProjectPreview(&w, &h)) || w <= 0 || h <= 0) return 0;
  const std::uint8_t* pixels = workPlace->GetProjectPreviewPixels();
  if (pixels) {
    preview->width = static_cast<std::uint32_t>(w);
    preview->height = static_cast<std::uint32_t>(h);
    preview->pixels.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
  }
  workPlace->FreeProjectPreview();
  return pixels ? 1 : 0;
}

const char* ConvertDXAppModelHost::GetProjectFileName() { return m_app.GetProjectFileName(); }

int ConvertDXAppModelHost::IsSetCanvasByFirstFile() { return m_app.m_setCanvasByFirstFile; }

VlxProgressIndicator& ConvertDXAppModelHost::GetProcessingProgress() { return m_app.m_processingProgress; }

int ConvertDXAppModelHost::IsRecording() {
  AppGUI* gui = m_app.GetGUI();
  return m_recording && (!gui || gui->IsRecording());
}

void ConvertDXAppModelHost::SetRecording(int recording) {
  m_recording = recording;
  // The model asks the GUI itself whether edits are recorded
  // (ConvertInfo::RecordingHistory), so a pause must reach the GUI's flag;
  // its own value comes back afterwards.
  auto* gui = dynamic_cast<GUI*>(m_app.GetGUI());
  if (!gui) return;
  if (!recording) {
    m_guiRecording = gui->IsRecording();
    gui->SetRecording(0);
  } else {
    gui->SetRecording(m_guiRecording);
  }
}

void ConvertDXAppModelHost::RefreshData() {
  if (AppGUI* gui = m_app.GetGUI()) gui->RefreshData();
}

void ConvertDXAppModelHost::RefreshOutputSizeFields() {
  if (AppGUI* gui = m_app.GetGUI()) gui->RefreshOutputSizeFields();
}
