// The GUI's part of every frame: panels brought up to date, the top bar
// slid, the dialogs placed and drawn; and the routing of window messages to
// the dialogs in their priority order.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/VlxTimer.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoSurface.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxGUIEditBox.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIImageButton.h"
#include "ui/GUIInformationMessage.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/WorkPlace.h"

namespace {

constexpr int kTopBarContent = 370;
constexpr int kTopBarWidth = 382;

int Bottom(const VlxGUIControl* c) { return c->y; }

}  // namespace

HRESULT GUI::OnFrameRender() {
  if (!m_manager) return 0;
  if (m_video) m_video->Clear(VLX_CLEAR_ZBUFFER, 0, 1.0f, 0);
  for (int id : {34, 52})
    if (parametersPanel)
      if (auto* field = static_cast<VlxGUIEditBox*>(parametersPanel->GetControlOfType(id, VLX_GUI_EDITBOX))) {
        field->SetEnabled(false);
        field->SetText("720");
      }
  const float dt = std::min(GetFrameTimer().GetElapsed(), 0.1f);
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  WorkPlace* wp = GetWorkPlace();

  if (imagesPanel)
    if (auto* label = static_cast<VlxGUIStatic*>(imagesPanel->GetControlOfType(76, VLX_GUI_STATIC))) {
      ConvertInfo::Surface* surface = wp ? wp->GetSelectedSurface() : nullptr;
      const bool named = surface && surface->Image;
      label->SetVisible(named);
      if (named) label->SetText(surface->Image->Name);
    }

  if (refreshDepthLayout && model) {
    model->ResetAutoDepths();
    refreshDepthLayout = 0;
  }
  if (rebuildLayers) RebuildLayersPanel();

  // The top bar slides out of the way while the mouse is right of it.
  if (m_application && m_application->GetPreferences().floatingMenu) {
    int mouseX = 0;
    m_manager->GetMousePosition(&mouseX, nullptr);
    const int o = -static_cast<int>(topBarSlide * kTopBarContent);
    topBarSlide = mouseX > o + kTopBarWidth ? std::min(topBarSlide + 3.0f * dt, 1.0f)
                                            : std::max(topBarSlide - 3.0f * dt, 0.0f);
  } else {
    topBarSlide = 0.0f;
  }
  const int o = -static_cast<int>(topBarSlide * kTopBarContent);
  if (topBar) topBar->x = o;
  VlxGUIDialog* panels[] = {parametersPanel, projectMenu, informationMenu, imagesPanel, generationPanel, printPanel,
                            outputPanels[0],  outputPanels[1], outputPanels[2], outputPanels[3],  outputPanels[4],
                            outputPanels[5],  outputPanels[6]};
  for (VlxGUIDialog* d : panels) {
    if (!d) continue;
    auto home = std::find_if(m_homeX.begin(), m_homeX.end(), [d](const auto& e) { return e.first == d; });
    if (home == m_homeX.end()) home = m_homeX.insert(m_homeX.end(), {d, d->x});
    d->x = o + home->second;
    d->LayoutScrollBars();
  }
  std::uint32_t bw = 0, bh = 0;
  if (m_video) m_video->GetBackBufferSize(&bw, &bh);
  const int H = static_cast<int>(bh);
  if (fullScreenHint) {
    fullScreenHint->x = o + 402;
    fullScreenHint->y = 0;
    fullScreenHint->width = fullScreenHint->height = 300;
  }
  if (informationMessage) {
    informationMessage->shownRect = {o + 382, H - 99, o + 832, H - 24};
    informationMessage->hiddenRect = {o + 382, H - 21, o + 832, H + 54};
  }
  if (m_mainPanels) m_mainPanels->Update(dt);
  if (m_pitchTestPanels) m_pitchTestPanels->Update(dt);
  if (m_outputPanels) {
    if (generationPanel) m_outputPanels->SetOrigin(0, generationPanel->y + 245);
    m_outputPanels->Update(dt);
  }
  // The lists hang in the images panel and stop at top-bar button 5.
  const VlxGUIControl* button5 = topBar ? topBar->GetControl(5) : nullptr;
  struct List {
    MoveImageDialog* dialog;
    int y, width, maxHeight;
  } lists[] = {{layerList, layerListY, layerListWidth, layerListMaxHeight},
               {surfaceList, surfaceListY, surfaceListWidth, surfaceListMaxHeight}};
  for (const List& l : lists) {
    if (!l.dialog || !imagesPanel) continue;
    l.dialog->y = imagesPanel->y + l.y;
    l.dialog->width = l.width;
    l.dialog->x = o + kTopBarContent - l.dialog->width;
    int height = l.maxHeight;
    if (button5 && l.dialog->y + height > Bottom(button5)) height = std::max(Bottom(button5) - l.dialog->y, 0);
    l.dialog->height = height;
    l.dialog->LayoutScrollBars();
  }
  if (layerList) layerList->AutoScroll(dt);
  if (surfaceList) surfaceList->AutoScroll(dt);
  if (informationMessage) informationMessage->Update(dt);
  // The controls' colour fades take the whole frame time: after a long
  // frame (a device reset, a blocking dialog) they arrive at once instead
  // of a tenth of the way.
  return DrawDialogs(GetFrameTimer().GetElapsed());
}

int GUI::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_manager) return 0;
  if (m_manager->MsgProc(window, message, wParam, lParam)) return 1;
  auto visible = [](VlxGUIDialog* d) { return d && d->visible; };
  if (m_application && m_application->IsGenerationRunning())
    return visible(generationPanel) && generationPanel->MsgProc(window, message, wParam, lParam) ? 1 : 0;

  int result = 0;
  if (visible(messageBox))
    messageBox->MsgProc(window, message, wParam, lParam);
  else if (visible(processingDialog))
    processingDialog->MsgProc(window, message, wParam, lParam);

  if (visible(messageBox)) {
    // The message box is modal: nothing beneath it takes the message.
  } else if (visible(preferencesDialog)) {
    preferencesDialog->MsgProc(window, message, wParam, lParam);
  } else if (visible(saveChangesDialog)) {
    result = saveChangesDialog->MsgProc(window, message, wParam, lParam) ? 1 : 0;
  } else if (visible(lensEditDialog)) {
    lensEditDialog->MsgProc(window, message, wParam, lParam);
  } else if (visible(lensDatabaseDialog)) {
    lensDatabaseDialog->MsgProc(window, message, wParam, lParam);
  } else if (visible(updatesDialog)) {
    if (!versionDescriptionDialog || !versionDescriptionDialog->MsgProc(window, message, wParam, lParam))
      updatesDialog->MsgProc(window, message, wParam, lParam);
  } else if (visible(colourEditor)) {
    if (customImageList && customImageList->MsgProc(window, message, wParam, lParam)) return 1;
    if (colourEditor->MsgProc(window, message, wParam, lParam)) return 1;
  } else {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (visible(rightClickMenu) && message >= WM_LBUTTONDOWN && message <= 0x208 && message != WM_LBUTTONDBLCLK &&
        message != 0x206 && !rightClickMenu->ContainsPoint(point))
      CloseRightClickMenu();
    if (message == WM_RBUTTONUP && OnThumbnailRightClick(point)) return 1;
    auto take = [&](VlxGUIDialog* d) { return visible(d) && d->MsgProc(window, message, wParam, lParam); };
    if (take(rightClickMenu) || take(topBar) || take(projectMenu) || take(informationMenu)) return 1;
    if (visible(parametersPanel) && take(pitchTestPanel)) return 1;
    if (take(parametersPanel)) return 1;
    if (layerList && layerList->MsgProc(window, message, wParam, lParam)) return 1;
    if (take(imagesPanel)) return 1;
    if (surfaceList && surfaceList->MsgProc(window, message, wParam, lParam)) return 1;
    for (GUIDialogNewDesign* panel : outputPanels)
      if (take(panel)) return 1;
    if (take(generationPanel) || take(printPanel) || take(informationMessage)) return 1;
  }
  if (message == WM_LBUTTONDOWN &&
      GET_X_LPARAM(lParam) < kTopBarContent - static_cast<int>(topBarSlide * kTopBarContent))
    return 1;
  return result;
}

void GUI::SelectPreviewOff() {
  OnControlEvent(0, 97, nullptr);
  if (!imagesPanel) return;
  if (auto* radio = static_cast<VlxGUIRadioButton*>(imagesPanel->GetControlOfType(97, VLX_GUI_RADIOBUTTON)))
    radio->SetCheckedInternal(true, true, false);
}
