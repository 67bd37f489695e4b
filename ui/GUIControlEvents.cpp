// The control-event dispatcher: the stages every event passes, in order,
// with the top bar, the panel headers, the commands, the save-changes
// dialog and the right-click menu. The panels' own stages live in their
// files. An id is handled by the stage that names it; the others pass it on.
#include <memory>

#include "framework/VlxErrorLog.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoHost.h"
#include "model/ConvertInfoLayer.h"
#include "model/History.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIImageButton.h"
#include "ui/GUIInformationMessage.h"
#include "ui/history/HistoryElementLayerPanel.h"
#include "ui/history/HistoryElementMainOpenedDialog.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/workarea/WorkPlace.h"

using namespace gui_controls;

// Null when the application, the model or the model's Application is missing.
History* GUI::GetHistory() const {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  return model && model->Application ? model->Application->GetHistory() : nullptr;
}

// Without a history the project counts as unmodified, so new, open and quit go ahead without
// asking.
int GUI::IsProjectModified() const {
  History* history = GetHistory();
  return history && history->IsModified() ? 1 : 0;
}

// 1 as soon as any of the six listed dialogs is visible.
int GUI::IsModalDialogOpen() {
  for (VlxGUIDialog* d : {static_cast<VlxGUIDialog*>(messageBox), static_cast<VlxGUIDialog*>(preferencesDialog),
                          static_cast<VlxGUIDialog*>(lensDatabaseDialog), static_cast<VlxGUIDialog*>(lensEditDialog),
                          static_cast<VlxGUIDialog*>(saveChangesDialog), static_cast<VlxGUIDialog*>(updatesDialog)})
    if (d && d->visible) return 1;
  return 0;
}

// Dispatches the message's action id again as an event 0 with no control.
void GUI::FireInformationAction() {
  if (informationMessage) OnControlEvent(0, informationMessage->actionId, nullptr);
}

void GUI::OnControlEvent(std::uint32_t event, int id, VlxGUIControl* control) {
  VLX_LOG(4, "ControlID: 0x%x, GuiEvent: 0x%x, ", static_cast<unsigned>(id), static_cast<unsigned>(event));
  // Every later stage sees each id in turn; the order below decides what runs before what.
  if (!m_application || !topBar) return;

  // While a generation runs only its abort button is honoured.
  if (m_application->IsGenerationRunning()) {
    // 260 is the only id that counts during generation: it asks for an abort and posts a message.
    if (id == 260) {
      m_application->RequestAbort();
      if (informationMessage) informationMessage->Add(Text("message_generation_aborted"), 3, 0);
    }
    return;
  }
  // Closing rules.
  if (id == 298 && messageBox) messageBox->visible = false;
  // 546 applies the preferences before closing; 547 only closes, and only on a button click.
  if (id == 546) {
    ApplyPreferences();
    if (preferencesDialog) preferencesDialog->visible = false;
  }
  if (id == 547 && event == VLX_GUI_EVENT_BUTTON_CLICKED && preferencesDialog) preferencesDialog->visible = false;
  OnLensDialogEvent(id);
  if (id == 624) {
    if (updatesDialog) updatesDialog->visible = false;
    if (versionDescriptionDialog) versionDescriptionDialog->visible = false;
  }
  // Any other id closes an open menu by pressing its top-bar box. The press reports at once, so it
  // comes back here as id 1 or 2; id 625 also leaves the information menu open.
  if (id != 1 && m_mainPanels && m_mainPanels->IsOpen(projectMenu)) Press(Check(topBar, 1));
  if (id != 2 && id != 625 && m_mainPanels && m_mainPanels->IsOpen(informationMenu)) Press(Check(topBar, 2));

  OnTopBarEvent(id);
  OnSaveChangesEvent(id);
  OnCommandEvent(id);
  OnParametersPanelEvent(event, id, control);
  OnStereoscopeFieldEvent(id);
  OnPitchTestPanelEvent(id);
  if (id == 545) FireInformationAction();
  OnRightClickMenuEvent(id);
  OnImagesPanelEvent(id, control);
  OnUpdatesDialogEvent(event, id);
  OnOutputPanelEvent(id);
  OnPrintPanelEvent(id);
  OnColourEditorEvent(id);
  // The layer panel's controls carry their kind in a bit of the id; they
  // come last, after the closing rules that every click obeys.
  if (OnLayerPanelEvent(event, id, control)) return;

  // The panel a header opened becomes visible once the commands ran.
  if (id >= 3 && id <= 6) {
    WorkPlace* work = m_application->GetGUIWorkPlace();
    if (id == 3) {
      if (parametersPanel) parametersPanel->visible = true;
      if (work) work->SetGenerationPanelOpen(0);
    } else if (id == 4) {
      rebuildLayers = 1;
      if (imagesPanel) imagesPanel->visible = true;
      if (work) {
        work->SetImagesPanelOpen(1);
        work->SetGenerationPanelOpen(0);
      }
    } else if (id == 5) {
      if (work) work->SetGenerationPanelOpen(1);
    } else if (work) {
      work->SetPrintPanelOpen(1);
    }
  }
}

// Ids 1 and 2 toggle the project and information menus. Ids 3 to 6 index panels[id - 3], so 5
// toggles the generation panel.
void GUI::OnTopBarEvent(int id) {
  History* history = GetHistory();
  if (id == 1 || id == 2) {
    GUIDialogNewDesign* menu = id == 1 ? projectMenu : informationMenu;
    if (m_recording && history)
      history->AddElement(std::make_unique<HistoryElementMainOpenedDialog>(this, m_mainPanels, topBar, id, id), 0);
    if (m_mainPanels) m_mainPanels->Toggle(menu, 0);
    return;
  }
  if (id < 3 || id > 6 || !m_mainPanels) return;
  GUIDialogNewDesign* panels[4] = {parametersPanel, imagesPanel, generationPanel, printPanel};
  GUIDialogNewDesign* panel = panels[id - 3];
  const bool pitchTestOpen = m_pitchTestPanels && m_pitchTestPanels->IsOpen(pitchTestPanel);
  // One group holds the switch from the current header to this one. When a panel 4 to 6 is opened
  // over the pitch test, it also holds the pitch test's closing, so a single undo restores both.
  if (m_recording && history) {
    auto step = std::make_unique<HistoryGroup>();
    step->Append(std::make_unique<HistoryElementMainOpenedDialog>(
        this, m_mainPanels, topBar, PanelToHeaderId(m_mainPanels->GetCurrent()), id));
    if (id >= 4 && pitchTestOpen)
      step->Append(std::make_unique<HistoryElementMainOpenedDialog>(this, m_pitchTestPanels, parametersPanel, 40, 0));
    history->AddGroup(std::move(step), 0);
  }
  m_mainPanels->Toggle(panel, 0);
  if (id == 4) {
    RefreshPreviewMethodRadios();
    RefreshDepthSetupRadios();
  }
  WorkPlace* work = m_application->GetGUIWorkPlace();
  if (work) {
    work->SetImagesPanelOpen(0);
    work->SetPrintPanelOpen(0);
  }
  RefreshOutputTypeRadios();
  // The pitch-test box is pressed with recording off, because the group above already holds that
  // step; recording is on again afterwards.
  if (m_recording) ClearLayerSelectionForPanelSwitch();
  m_recording = 0;
  if (id >= 4 && IsChecked(parametersPanel, 40)) Press(Check(parametersPanel, 40));
  m_recording = 1;
}

// The cleared selection is recorded before the thumbnails, the work place and the layer fields are
// cleared.
void GUI::ClearLayerSelectionForPanelSwitch() {
  RecordSelectionCleared();
  ClearThumbnailSelection();
  if (WorkPlace* work = m_application->GetGUIWorkPlace()) {
    work->SetSelectedSurface(nullptr);
    work->ClearLayerSelection();
  }
  RefreshSelectedLayerParams(nullptr);
  RefreshHeightMapField(nullptr);
}

// The reverse of the header ids: 0 for null or an unknown panel, and 40 for the pitch test.
int GUI::PanelToHeaderId(VlxGUIDialog* panel) const {
  if (!panel) return 0;
  if (panel == projectMenu) return 1;
  if (panel == informationMenu) return 2;
  if (panel == parametersPanel) return 3;
  if (panel == imagesPanel) return 4;
  if (panel == generationPanel) return 5;
  if (panel == printPanel) return 6;
  if (panel == pitchTestPanel) return 40;
  return 0;
}

// 577 saves first, 578 goes on without saving, 579 cancels. The pending command is read before it
// is cleared.
void GUI::OnSaveChangesEvent(int id) {
  if (id < 577 || id > 579 || !saveChangesDialog) return;
  saveChangesDialog->visible = false;
  const int pending = m_pendingCommand;
  if (id == 579) {
    m_pendingCommand = 0;
    return;
  }
  if (id == 577) {
    // A failed or cancelled save keeps the project open: the command waits.
    if (!m_application->SaveProjectAs(1)) return;
  } else {
    // The modified mark stays: an Open that is cancelled or fails leaves
    // the project exactly as it was, and closing must still ask.
    m_skipSaveQuestion = 1;
  }
  m_pendingCommand = 0;
  // The command is sent again with m_skipSaveQuestion set, so it skips the question this time; the
  // flag is cleared afterwards.
  if (pending) OnControlEvent(0, pending, Button(projectMenu, pending));
  m_skipSaveQuestion = 0;
}

void GUI::OnCommandEvent(int id) {
  switch (id) {
    case 16:
    case 17:
    case 31:
      // A modified project holds back new, open or quit: the id waits in m_pendingCommand while
      // the save-changes dialog asks.
      if (IsProjectModified() && !m_skipSaveQuestion) {
        m_pendingCommand = id;
        if (saveChangesDialog) saveChangesDialog->visible = true;
      } else if (id == 16) {
        // The GUI is rebuilt only after a successful new project or open.
        if (m_application->NewProject()) RebuildAfterNewProject();
      } else if (id == 17) {
        if (m_application->OpenProject()) RebuildAfterProjectLoad();
      } else {
        m_application->RequestQuit();
      }
      break;
    case 18:
      m_application->SaveProjectAs(1);
      break;
    case 19:
      m_application->SaveProjectAs(0);
      break;
    case 22:
      m_application->ShowAboutDialog();
      break;
    case 23:
      m_application->ShowManual();
      break;
    case 25:
      FillPreferences();
      if (preferencesDialog) preferencesDialog->visible = true;
      break;
    case 27:
      if (updatesDialog) updatesDialog->visible = true;
      if (versionDescriptionDialog) versionDescriptionDialog->visible = true;
      break;
    case 48:
      // The changed flag is reset before the list is filled, so the dialog starts unchanged.
      m_lensDatabaseChanged = 0;
      FillLensList();
      RefreshLensButtons();
      if (lensDatabaseDialog) lensDatabaseDialog->visible = true;
      break;
    default:
      break;
  }
}

void GUI::OnRightClickMenuEvent(int id) {
  // For the right-click ids 528 to 535 the layer and surface come from the clicked thumbnail.
  // Inserting before a surface uses only the surface; the other file actions use the layer. The
  // menu closes after every one of these ids.
  if (id < 528 || id > 535) return;
  ConvertInfo* model = m_application->GetConvertInfo();
  ConvertInfo::Layer* layer = rightClickTarget ? rightClickTarget->GetLayer() : nullptr;
  ConvertInfo::Surface* surface = rightClickTarget ? rightClickTarget->GetSurface() : nullptr;
  auto add = [&](std::uint32_t kind, ConvertInfo::Layer* l, ConvertInfo::Surface* s) {
    AddFilesTarget target;
    target.Mode = kind;
    target.Layer = l;
    target.Surface = s;
    m_application->AddImageFiles(target);
  };
  switch (id) {
    case 528:
      if (rightClickTarget) DeleteThumbnailItem(rightClickTarget);
      break;
    case 529:
      add(AddFilesTarget::kSurfacesBeforeSurface, nullptr, surface);
      break;
    case 530:
      add(AddFilesTarget::kLayerBeforeLayer, layer, nullptr);
      break;
    case 531:
      add(AddFilesTarget::kSurfacesAtStart, layer, nullptr);
      break;
    case 532:
      add(AddFilesTarget::kSurfacesAtEnd, layer, nullptr);
      break;
    case 533:
      add(AddFilesTarget::kFileLayersBeforeLayer, layer, nullptr);
      break;
    case 534:
      if (model && (layer || surface)) model->RestoreAspectRatio(layer, surface);
      break;
    case 535:
      if (model && layer) {
        // The new order is an edit of the project: recorded, so that undo
        // restores it and the project counts as modified.
        auto reverse = std::make_unique<HistoryElementReverseSurfaces>(this, model, layer);
        // Without recording or a history the order is reversed directly, and no undo step is kept.
        if (History* history = m_recording ? GetHistory() : nullptr)
          history->AddElement(std::move(reverse), 1);
        else
          reverse->Redo();
      }
      break;
    default:
      break;
  }
  CloseRightClickMenu();
}
