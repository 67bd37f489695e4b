// The generation panel and its output panels: the generate button, the
// output-type radios, the save boxes, path edits and browse buttons, the
// stereoscope fields, and the queries about the chosen output type.
#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/VlxFileToOpen.h"
#include "model/ConvertInfo.h"
#include "model/History.h"
#include "render/VlxGUIProgressBar.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIPanelMaps.h"
#include "ui/history/HistoryElementEditBox.h"
#include "ui/history/HistoryElementRadioGroup.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/workarea/WorkPlace.h"

using namespace gui_controls;

namespace {

const VlxFileToOpenFormatDesc kTif = {"Tagged image file", "*.tif"};
const VlxFileToOpenFormatDesc kLensRows[] = {
    kTif, {"Photoshop file format", "*.psd"}, {"Photoshop big file format", "*.psb"}};
const VlxFileToOpenFormatDesc kGifRows[] = {{"Graphics Interchange Format", "*.gif"}};
const VlxFileToOpenFormatDesc kPairRows[] = {{"StereoPair Format", "*.jps"}, kTif};

}  // namespace

void GUI::OnOutputPanelEvent(int id) {
  ConvertInfo* model = m_application->GetConvertInfo();
  History* history = GetHistory();
  if (!model || !generationPanel) return;
  if (id == 256) {
    // The progress bar 259 is reset to 0 and the type is read from the open output panel before
    // StartConversion, so the name slot below belongs to the type that was started.
    if (auto* bar = Find<VlxGUIProgressBar>(generationPanel, 259, VLX_GUI_PROGRESSBAR)) bar->SetValue(0);
    const std::uint32_t type = GetGenerationType();
    m_application->StartConversion();
    // A run without a name (the GIF, the perspectives) asks for one with
    // the save dialog and keeps it in the project: the box shows it, so
    // that a later edit of the box starts from the name in use.
    const std::uint32_t slot = ConvertInfo::GetOutputFileNameSlot(type);
    // Only the path row whose name equals the slot gets the text; a slot with no row in kPathRows
    // updates no box.
    for (const OutputPathRow& row : kPathRows)
      if (static_cast<std::uint32_t>(row.name) == slot)
        SetEditText(outputPanels[row.panel], row.edit, model->OutputFileNames[slot]);
    return;
  }
  // The offset from 272 indexes both tables. For example, 274 (the GIF radio in the panel list
  // below) gives preview mode 1 and outputPanels[2]. The history step is built before the toggle
  // because GetGenerationType reads the open panel, so it still gives the type being left.
  if (id >= 272 && id <= 278) {
    static const int previewModes[] = {0, 2, 1, 1, 3, 4, 5};
    static const int panels[] = {0, 1, 2, 3, 4, 5, 6};  // lens, anaglyph, GIF, perspectives, direct, cross, scope
    if (WorkPlace* work = m_application->GetGUIWorkPlace()) work->SetGenerationPreviewMode(previewModes[id - 272]);
    if (m_recording && history) {
      auto step = std::make_unique<HistoryGroup>();
      step->Append(std::make_unique<HistoryElementRadioGroup>(this, generationPanel, 4,
                                                              MapOutputType(GetGenerationType()), id));
      history->AddGroup(std::move(step), 0);
    }
    if (m_outputPanels) m_outputPanels->Toggle(outputPanels[panels[id - 272]], 0);
    RefreshColourModeRadios();
    return;
  }
  // A save box records its history step first. It then copies its state into SaveFlags and enables
  // the matching path edit only while it is checked.
  for (const OutputSaveRow& row : kSaveRows) {
    if (id != row.box) continue;
    VlxGUICheckBox* box = Check(outputPanels[row.panel], row.box);
    if (!box) return;
    RecordSaveBox(box, row.flag);
    model->SaveFlags[row.flag] = box->checked ? 1 : 0;
    Enable(outputPanels[row.panel], row.edit, box->checked);
    return;
  }
  for (const OutputPathRow& row : kPathRows) {
    if (id != row.edit) continue;
    VlxGUIEditBox* box = Edit(outputPanels[row.panel], row.edit);
    if (!box) return;
    StoreTypedOutputName(box, model->OutputFileNames[row.name]);
    RecordEdit(box);
    return;
  }
  // Each count matches its array: three lens formats, two pair formats, and 1 for a single row. A
  // save-box id of 0, as for the GIF and perspectives, leaves Browse with no box to tick.
  switch (id) {
    case 131:
      Browse(ConvertInfo::kOutputLensPrint, kLensRows, 3, outputPanels[0], 130, 129);
      break;
    case 134:
      Browse(ConvertInfo::kOutputAnagliph, &kTif, 1, outputPanels[1], 133, 132);
      break;
    case 136:
      Browse(ConvertInfo::kOutputGif, kGifRows, 1, outputPanels[2], 135, 0);
      break;
    case 138:
      Browse(ConvertInfo::kOutputPerspectives, &kTif, 1, outputPanels[3], 137, 0);
      break;
    case 141:
      Browse(ConvertInfo::kOutputViewDirect, kPairRows, 2, outputPanels[4], 140, 139);
      break;
    case 144:
      Browse(ConvertInfo::kOutputViewCross, kPairRows, 2, outputPanels[5], 143, 142);
      break;
    case 147:
      Browse(ConvertInfo::kOutputStereoscope, &kTif, 1, outputPanels[6], 146, 145);
      break;
    default:
      break;
  }
}

// Fills the edit at targetId from the save dialog, then raises the same change events a typed edit
// and a tick would. A missing edit or a cancelled dialog changes nothing. m_chainedEvent is 1 only
// while the check-box event runs.
void GUI::Browse(std::uint32_t outputType, const VlxFileToOpenFormatDesc* rows, int rowCount, VlxGUIDialog* dialog,
                 int targetId, int saveBoxId) {
  VlxGUIEditBox* target = Edit(dialog, targetId);
  if (!target) return;
  VlxArray<VlxFileToOpenFormatDesc, true> list;
  for (int i = 0; i < rowCount; ++i) list.Add(rows[i]);
  std::string path;
  if (!m_application->ShowSaveFileDialog(outputType, list, path)) return;
  // The limit counts the terminator. A path of kPathSize - 1 characters fits the model's field;
  // one of kPathSize characters is refused with a message, and the edit keeps its text.
  if (path.size() >= ConvertInfo::kPathSize) {
    ShowPathTooLong(path.c_str());
    return;
  }
  target->SetText(path.c_str());
  OnControlEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, targetId, target);
  if (!saveBoxId) return;
  VlxGUICheckBox* box = Check(dialog, saveBoxId);
  if (!box) return;
  box->checked = true;
  m_chainedEvent = 1;
  OnControlEvent(VLX_GUI_EVENT_CHECKBOX_CHANGED, saveBoxId, box);
  m_chainedEvent = 0;
}

void GUI::ShowPathTooLong(const char* path) {
  char text[4096];
  std::snprintf(text, sizeof text, Text("message_error_path_too_long"), path);
  ShowInformation(text, 5, 0);
}

// A text that fits is copied with its terminator; one that is too long empties the model's name.
// The message shows only when the previous text still fitted, so it appears once as the text first
// grows too long, not again on each further key.
void GUI::StoreTypedOutputName(VlxGUIEditBox* box, char* field) {
  const char* text = box->GetText();
  if (std::strlen(text) < ConvertInfo::kPathSize) {
    std::memcpy(field, text, std::strlen(text) + 1);
    return;
  }
  field[0] = '\0';
  if (std::strlen(box->previousText) < ConvertInfo::kPathSize) ShowPathTooLong(text);
}

// Under vario orientation, radios 273, 276, 277 and 278 (anaglyph, direct, cross and scope by the
// panel list) are disabled. The others are left as they are.
void GUI::RefreshOutputTypeRadios() {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model || !generationPanel) return;
  const bool enabled = model->LenseOrientation != ConvertInfo::kLenseVario;
  for (int id : {273, 276, 277, 278}) Enable(generationPanel, id, enabled);
}

// Returns the first type whose panel in kPanelOfType is the open one. With no panel manager, no
// open panel or no match it returns 0, the same value as type 0.
std::uint32_t GUI::GetGenerationType() {
  VlxGUIDialog* open = m_outputPanels ? m_outputPanels->GetCurrent() : nullptr;
  for (int type = 0; type < 7; ++type)
    if (open && open == outputPanels[kPanelOfType[type]]) return type;
  return 0;
}
