// The commands the GUI, the shortcuts, the engine and the work area reach
// the application through. A command that meets a user-level failure shows
// the message itself.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/AppFolders.h"
#include "app/AppText.h"
#include "app/ConvertDXApp.h"
#include "app/HiddenWindowsScope.h"
#include "app/ConvertDXAppModelHost.h"
#include "convert/ResultFile.h"
#include "convert/ResultNameList.h"
#include "framework/VlxPrinterQueue.h"
#include "convert/ResultWriter.h"
#include "framework/VlxFileDialog.h"
#include "model/ConvertDXFileToOpen.h"
#include "model/ProjectSave.h"
#include "model/ConvertInfo.h"
#include "model/History.h"
#include "platform/shell/ShellExecute.h"
#include "render/VlxBaseVideoManager.h"
#include "ui/OpenFileDialogHook.h"

namespace {

// Copies both texts into the row's fixed fields with snprintf, which cuts a text that is too long
// to the field's size and still ends it; the row starts zeroed.
void AddRow(VlxArray<VlxFileToOpenFormatDesc, true>& rows, const char* description, const char* pattern) {
  VlxFileToOpenFormatDesc row{};
  std::snprintf(row.description, sizeof row.description, "%s", description);
  std::snprintf(row.pattern, sizeof row.pattern, "%s", pattern);
  rows.Add(row);
}

// The single project row is shared by OpenProject and SaveProjectAs, so projects are listed and
// written under the same pattern.
VlxArray<VlxFileToOpenFormatDesc, true> ProjectFilterRows() {
  VlxArray<VlxFileToOpenFormatDesc, true> rows;
  AddRow(rows, "Orvalen ProjectFiles", "*.ovp");
  return rows;
}

}  // namespace

// Null means nothing is refused, including when there is no model or the type is out of range.
// Types without a save flag need only a file name. Flagged types need a current printer when the
// flag is 0 (print) and a name when it is set (file). For example, a type whose flag is 0 is
// refused with the printer message when no printer is chosen, even if it has a name.
const char* ConvertDXApp::CheckOutputTarget(std::uint32_t type) {
  if (!m_model || type >= ConvertInfo::kTargetCount) return nullptr;
  const std::int32_t saveFlag = ConvertInfo::GetOutputSaveFlag(type);
  const bool named = m_model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(type)][0] != '\0';
  if (saveFlag < 0) return named ? nullptr : "message_error_no_save_filename";
  const bool toFile = m_model->SaveFlags[saveFlag] != 0;
  if (!toFile && !m_printer.GetCurrentPrinter()) return "message_error_no_save_filename_when_no_printer";
  if (toFile && !named) return "message_error_no_save_filename";
  return nullptr;
}

// Without a GUI the message is dropped, and the caller still returns its failure.
void ConvertDXApp::ShowErrorMessage(const char* text) {
  if (m_gui) m_gui->ShowMessage(GetErrorCaption(), text);
}

// The GUI is rebuilt last, after the model, the file name and the history have been emptied, so it
// reads the new empty state. The history is also marked unmodified, so a fresh project does not
// count as changed.
int ConvertDXApp::NewProject() {
  if (m_gui) m_gui->ResetLayersPanel();
  if (m_model) m_model->Clear();
  m_projectHasHeightMap = 0;
  SetProjectFileName("");
  m_loadedVersion = 0;
  if (m_history) {
    m_history->Clear();
    m_history->ClearModified();
  }
  if (m_gui) m_gui->RebuildAfterNewProject();
  return 1;
}

int ConvertDXApp::OpenProject() {
  VlxFilesToOpen files;
  {
    // The windows are hidden only while the dialog shows and come back before loading starts. A
    // cancel or an empty choice returns 0 with nothing changed.
    HiddenWindowsScope hidden(this);
    if (!ShowOpenFileDialog(ProjectFilterRows(), FALSE, files, nullptr, &m_imagesFolder) || files.GetCount() == 0)
      return 0;
  }
  // The open project stays until the chosen one has been read whole; a
  // file that cannot be read leaves it as it was.
  m_processingProgress.SetProgress(0.0f);
  // Only the first chosen file is used. The project takes its name only when LoadProject reports
  // success.
  const std::string chosen = files[0].path;
  const int result = LoadProject(chosen.c_str());
  if (result) SetProjectFileName(chosen.c_str());
  return result;
}

// With useCurrentName set but no name yet, this falls through to the dialog, as a first "save as"
// would.
int ConvertDXApp::SaveProjectAs(int useCurrentName) {
  int saved = 0;
  if (useCurrentName && !m_projectPath.empty()) {
    saved = SaveProject(m_projectPath.c_str(), 0);
  } else {
    std::string path;
    {
      HiddenWindowsScope hidden(this);
      if (!::ShowSaveFileDialog(ProjectFilterRows(), path, &m_imagesFolder)) return 0;
    }
    // The project takes the new name only once it is saved under it.
    saved = SaveProject(path.c_str(), 1);
    if (saved == 1) SetProjectFileName(path.c_str());
  }
  // The project counts as unmodified only after a save that returned exactly 1, whichever branch
  // made it.
  if (saved == 1 && m_history) m_history->ClearModified();
  return saved;
}

// Without a model there is nothing to write. The cannot-create message gets the path and 0 as its
// arguments, and the method gives 0. Otherwise the host gives the model's save access to the
// application, and its HRESULT becomes 1 or 0.
int ConvertDXApp::SaveProject(const char* path, int newFile) {
  if (!m_model) {
    char text[1024];
    std::snprintf(text, sizeof text, AppText("message_error_cannot_create_file"), path, 0);
    ShowErrorMessage(text);
    return 0;
  }
  // The model's save shows its own messages; a failed save keeps the old
  // file and the project's modified state.
  ConvertDXAppModelHost host(*this);
  return SUCCEEDED(::SaveProject(*m_model, host, path, newFile)) ? 1 : 0;
}

// The GIF type gets a single row; every other type gets the four layered or stereo formats. For
// example, choosing "anim" for the GIF gives "anim.gif" because its kind is not the GIF writer's.
// The length check keeps size()+1 within kPathSize, so the memcpy, terminator included, fits the
// slot.
int ConvertDXApp::AskOutputFileName(std::uint32_t type) {
  VlxArray<VlxFileToOpenFormatDesc, true> rows;
  if (type == ConvertInfo::kOutputGif) {
    AddRow(rows, "GIF", "*.gif");
  } else {
    AddRow(rows, "TIFF", "*.tif");
    AddRow(rows, "Photoshop", "*.psd");
    AddRow(rows, "Photoshop (large)", "*.psb");
    AddRow(rows, "JPS", "*.jps");
  }
  std::string name;
  {
    HiddenWindowsScope hidden(this);
    const VlxSaveFileTargets targets = ResultFileTargets(type);
    if (!::ShowSaveFileDialog(rows, name, &m_imagesFolder, &targets)) return 0;
  }
  // The GIF is written by its own writer, which its name's kind selects.
  if (type == ConvertInfo::kOutputGif && GetResultFileKind(name.c_str()) != ResultWriter::kGif) name += ".gif";
  // The project keeps result names in fixed fields: a longer one is refused
  // rather than cut into another file's name.
  if (name.size() >= ConvertInfo::kPathSize) {
    char text[4096];
    std::snprintf(text, sizeof text, AppText("message_error_path_too_long"), name.c_str());
    ShowErrorMessage(text);
    return 0;
  }
  std::memcpy(m_model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(type)], name.c_str(), name.size() + 1);
  return 1;
}

// Without a GUI the type is 0. A GIF or perspectives target with an empty slot opens the name
// dialog first; a cancel there returns 0 with no message. Success only sets the request; the
// generation runs on a later frame.
int ConvertDXApp::StartConversion() {
  const std::uint32_t type = m_gui ? static_cast<std::uint32_t>(m_gui->GetGenerationType()) : 0;
  // The GIF and the perspectives make no temporary results: without a name
  // the user is asked for one first.
  if (m_model && ConvertInfo::GetOutputSaveFlag(type) < 0 && type < ConvertInfo::kPitchTest &&
      m_model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(type)][0] == '\0' && !AskOutputFileName(type))
    return 0;
  if (const char* refusal = CheckOutputTarget(type)) {
    ShowErrorMessage(AppText(refusal));
    return 0;
  }
  RequestGeneration();
  return 1;
}

// The sheet is drawn between BeginScene and EndScene while holding the render lock, so no frame
// draws at the same time. The method gives 1 even without a work area or video manager, once the
// target check has passed.
int ConvertDXApp::GeneratePitchTest() {
  if (const char* refusal = CheckOutputTarget(ConvertInfo::kPitchTest)) {
    ShowErrorMessage(AppText(refusal));
    return 0;
  }
  VlxBaseVideoManager* video = GetVideoManager();
  EnterRenderLock();
  if (video) video->BeginScene();
  if (m_workPlace) m_workPlace->GeneratePitchTest(1);
  if (video) video->EndScene();
  LeaveRenderLock();
  return 1;
}

// The automatic depths are laid out again whenever the type is automatic, even when it was
// already, so choosing automatic again refreshes them.
void ConvertDXApp::SetDepthSetupType(std::uint32_t type) {
  if (!m_model) return;
  if (m_model->DepthSetupType != type) m_model->DepthSetupType = type;
  if (m_model->DepthSetupType == ConvertInfo::kDepthAuto) m_model->ResetAutoDepths();
}

std::uint32_t ConvertDXApp::GetDepthSetupType() const { return m_model ? m_model->DepthSetupType : 0; }

void ConvertDXApp::SetLenseSetupType(std::int32_t type) {
  if (m_model) m_model->LenseSetupType = type;
}

std::int32_t ConvertDXApp::GetLenseSetupType() const { return m_model ? m_model->LenseSetupType : 0; }

int ConvertDXApp::ShowAboutDialog() {
  char text[2048];
  std::snprintf(text, sizeof text, "%s\n%s\n%s\n%s", m_title, AppText("app_copyright"), AppText("app_about_support"),
                AppText("app_about_website"));
  if (m_gui) m_gui->ShowMessage(AppText("app_about"), text);
  return 1;
}

// The shell's result is not checked, so a manual that fails to open still gives 1.
int ShowManual() {
  char manual[MAX_PATH] = {};
  if (ReadProgramRegistryString("ManualFileName", manual, sizeof manual) && manual[0])
    ShellExecuteA(nullptr, "open", manual, nullptr, nullptr, SW_SHOW);
  return 1;
}

// *image is cleared first, so every early return leaves it null. The panel's slider index is
// checked against the list's count before the image is fetched.
ResultFile* ConvertDXApp::GetSelectedResultFile(ResultFile::Image** image) {
  if (image) *image = nullptr;
  const int type = m_gui ? m_gui->GetSelectedPrintType() : -1;
  if (!m_model || type < 0 || type >= int(ConvertInfo::kTargetCount)) return nullptr;
  ResultFile* list = m_model->GetResultFile(std::uint32_t(type));
  if (list && image) {
    const int index = m_gui->GetSelectedPrintImage();
    if (index >= 0 && std::uint32_t(index) < list->GetCount()) *image = list->GetImage(std::uint32_t(index));
  }
  return list;
}

// Copies and centring are read from the panel, not from m_printCopiesAcross or m_printCopiesDown.
// With "selected only" checked and no selected image, the list stays empty, and nothing is queued
// or told. A job the queue refuses shows its title and HRESULT, and the remaining jobs are still
// tried.
HRESULT ConvertDXApp::PrintSelectedResults() {
  ResultFile::Image* selected = nullptr;
  ResultFile* list = GetSelectedResultFile(&selected);
  if (!list || !m_gui) return 0;
  if (!list->IsPrintable()) {
    ShowErrorMessage(AppText("message_error_cant_print_file_of_this_type"));
    return E_FAIL;
  }
  VlxPrinter::Printer* printer = m_printer.GetCurrentPrinter();
  if (!printer || !m_printerQueue) return 0;
  std::int32_t across = 1, down = 1;
  m_gui->GetPrintCopiesX(&across, nullptr);
  m_gui->GetPrintCopiesY(&down, nullptr);
  const int centreAcross = m_gui->IsPrintCenterXChecked(), centreDown = m_gui->IsPrintCenterYChecked();
  std::vector<ResultFile::Image*> images;
  if (m_gui->IsSelectablePrintChecked()) {
    if (selected) images.push_back(selected);
  } else {
    for (std::uint32_t i = 0; i < list->GetCount(); ++i) images.push_back(list->GetImage(i));
  }
  int queued = 0;
  for (ResultFile::Image* image : images) {
    image->SetCopies(across, down, m_model->ViewDistance, m_model->ViewAngle, centreAcross, centreDown);
    const HRESULT hr = m_printerQueue->AddTask(image, printer);
    if (SUCCEEDED(hr)) {
      ++queued;
      continue;
    }
    char text[1024];
    std::snprintf(text, sizeof text, AppText("message_error_print_error"), image->GetTitle(), unsigned(hr));
    ShowErrorMessage(text);
  }
  // The notice counts only the queued jobs and is passed 3.0f as its showing time.
  if (queued > 0) {
    char text[512];
    std::snprintf(text, sizeof text, AppText("gui_information_sended_to_print"), queued);
    m_gui->ShowInformation(text, 3.0f, 0);
  }
  return 0;
}

// Gives 0 when there is no queue, as before OnCreate.
int ConvertDXApp::GetPrintQueueTaskCount() { return m_printerQueue ? m_printerQueue->GetTaskCount() : 0; }

void ConvertDXApp::AddPrintType(std::int32_t type) {
  if (m_gui) m_gui->AddPrintType(type);
}

void ConvertDXApp::RemovePrintType(std::int32_t type) {
  if (m_gui) m_gui->RemovePrintType(type);
}

// Modes above 4 add layers of files: the GIF row is left out, and the option box is bound to the
// group flag. The box writes the user's choice straight into the bound member, which is then read
// to pick loadKind. The method gives 1 whatever AddFiles reports, since the model has already
// shown any failure.
int ConvertDXApp::AddImageFiles(const AddFilesTarget& target) {
  const bool layersOfFiles = target.Mode > 4;
  VlxArray<VlxFileToOpenFormatDesc, true> rows;
  AddRow(rows, AppText("files_all_supported_formats"), "*!?");
  AddRow(rows, "Adobe Photoshop file format", "*.psd");
  AddRow(rows, "Bitmap file format", "*.bmp");
  AddRow(rows, "JPEG file format", "*.jpg");
  AddRow(rows, "Tagged Image file format", "*.tif");
  AddRow(rows, "Portable Network Graphics", "*.png");
  if (!layersOfFiles) AddRow(rows, "Graphics Interchange Format", "*.gif");
  int* option = layersOfFiles ? &m_layersInGroupAsSurfaces : &m_layersAsSurfaces;
  OpenFileDialogHook hook(
      AppText(layersOfFiles ? "files_use_layers_in_group_as_surfaces" : "files_use_layers_as_surfaces"), option);
  VlxFilesToOpen files;
  {
    HiddenWindowsScope hidden(this);
    if (!ShowOpenFileDialog(rows, TRUE, files, &hook, &m_imagesFolder) || files.GetCount() == 0) return 1;
  }
  m_processingProgress.SetProgress(0.0f);
  int loadKind;
  if (layersOfFiles)
    loadKind = m_layersInGroupAsSurfaces ? ConvertInfo::kLoadSublayersOverGroupUnion : ConvertInfo::kLoadEachSublayer;
  else
    loadKind = m_layersAsSurfaces ? ConvertInfo::kLoadSublayersOverUnion : ConvertInfo::kLoadMergedOnly;
  AddFiles(files, target, loadKind);
  return 1;
}

// The chosen paths are copied into the model's own file records, and the host lets the model's
// loading reach the application's state.
int ConvertDXApp::AddFiles(const VlxFilesToOpen& files, const AddFilesTarget& target, int loadKind) {
  if (!m_model) return 0;
  std::vector<ConvertDXFileToOpen> chosen;
  for (std::uint32_t i = 0; i < files.GetCount(); ++i) chosen.push_back(ConvertDXFileToOpen{files[i].path});
  ConvertDXAppModelHost host(*this);
  return m_model->AddFiles(chosen, target, loadKind, host);
}

// The targets are worked out for each name the dialog proposes, so it can ask about the files that
// would actually be written.
int ConvertDXApp::ShowSaveFileDialog(std::uint32_t outputType, const VlxArray<VlxFileToOpenFormatDesc, true>& rows,
                                     std::string& path) {
  HiddenWindowsScope hidden(this);
  const VlxSaveFileTargets targets = ResultFileTargets(outputType);
  return ::ShowSaveFileDialog(rows, path, &m_imagesFolder, &targets);
}

// The returned callable captures this and reads the model and the layer-name flag each time it is
// called. Without a model, only the chosen name is listed.
VlxSaveFileTargets ConvertDXApp::ResultFileTargets(std::uint32_t type) {
  // Perspectives, variants of replacing layers and names with layer names
  // added never write the chosen name itself: the files they would replace
  // are the ones to ask about.
  return [this, type](const std::string& chosen) {
    if (!m_model) return std::vector<std::string>{chosen};
    return ListResultFileNames(*m_model, type, chosen, m_addLayerNamesToReplacingFiles != 0);
  };
}

// The windows are hidden for as long as the printer's dialog shows, and its result is passed back
// unchanged.
int ConvertDXApp::ShowPrintDialog() {
  HiddenWindowsScope hidden(this);
  return m_printer.ShowPrintDialog();
}
