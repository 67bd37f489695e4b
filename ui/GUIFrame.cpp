// The GUI's part of every frame: panels brought up to date, the top bar
// slid, the dialogs placed and drawn; and the routing of window messages to
// the dialogs in their priority order.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert/ResultFile.h"
#include "framework/VlxTimer.h"
#include "model/ConvertInfo.h"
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
#include "ui/GUIControlAccess.h"
#include "ui/GUIPrintImage.h"
#include "ui/DoubleStaticColorWithRedirect.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIImageButton.h"
#include "ui/GUIInformationMessage.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/workarea/WorkPlace.h"
#include "framework/VlxFrameRequests.h"

namespace {

using namespace gui_controls;

constexpr int kTopBarContent = 370;
constexpr int kTopBarWidth = 382;

int Bottom(const VlxGUIControl* c) { return c->y; }

// Ends a dialog at `limit` (a y of the top bar) when it reaches below it,
// 370 wide; dialogs that end above it keep their size.
void ClipAbove(VlxGUIDialog* d, const VlxGUIControl* limit) {
  if (!d || !limit || d->y + d->height <= limit->y) return;
  d->width = kTopBarContent;
  d->height = std::max(limit->y - d->y, 0);
}

// The number of images of the result list of output type `type` (0..7).
int ResultCount(ConvertInfo* model, int type) {
  if (!model || type < 0 || type >= static_cast<int>(ConvertInfo::kTargetCount)) return 0;
  const ResultFile* results = model->GetResultFile(static_cast<std::uint32_t>(type));
  return results ? static_cast<int>(results->GetCount()) : 0;
}

// Label 520 of the top bar counts the queued print tasks.
void RefreshPrintQueueLabel(GUI& gui) {
  VlxGUIStatic* label = Static(gui.topBar, 520);
  if (!label) return;
  const int n = gui.GetApplication()->GetPrintQueueTaskCount();
  label->SetVisible(n > 0);
  if (n <= 0) return;
  char text[512];
  std::snprintf(text, sizeof text, Text("gui_print_queue"), n);
  label->SetText(text);
}

// The image slider of the print panel and its labels show only when the
// selected list has more than one image to choose from.
void RefreshPrintImageChoice(GUI& gui, ConvertInfo* model) {
  VlxGUIDialog* panel = gui.printPanel;
  if (!panel) return;
  for (int id = 408; id <= 412; ++id)
    if (VlxGUIControl* c = panel->GetControl(id)) c->SetVisible(false);
  const int images = ResultCount(model, gui.GetSelectedPrintType());
  if (images <= 1) return;
  char text[512];
  std::snprintf(text, sizeof text, Text("gui_print_selectable_text_format"), gui.GetSelectedPrintImage() + 1, images);
  if (VlxGUIStatic* label = Static(panel, 412)) label->SetText(text);
  for (int id = 408; id <= 412; ++id)
    if (VlxGUIControl* c = panel->GetControl(id)) c->SetVisible(true);
}

// The print-type list and the print button follow what there is to print.
void RefreshPrintButton(GUI& gui, ConvertInfo* model) {
  VlxGUIDialog* panel = gui.printPanel;
  VlxGUIComboBox* list = Combo(panel, 406);
  VlxGUIButton* button = Button(panel, 519);
  VlxGUIStatic* caption = Static(panel, 519);
  VlxGUIStatic* noImages = Static(panel, 407);
  if (!list) return;
  char text[512];
  if (list->items.GetCount() > 0) {
    list->SetEnabled(true);
    GUIPrintImage* image = gui.GetApplication()->GetSelectedPrintImage();
    if (!image) return;
    // A printer page cannot show pixels that are not square.
    if (button) button->SetEnabled(image->GetDpiX() == image->GetDpiY());
    Show(noImages, false);
    const int copies = gui.IsSelectablePrintChecked() ? 1 : ResultCount(model, gui.GetSelectedPrintType());
    std::snprintf(text, sizeof text, Text("gui_print_do_print_with_number"), copies);
    if (caption) caption->SetText(text);
  } else {
    list->SetEnabled(false);
    if (button) button->SetEnabled(false);
    Show(noImages, true);
    if (caption) caption->SetText(Text("gui_print_do_print"));
  }
}

}  // namespace

HRESULT GUI::OnFrameRender() {
  if (!m_manager) return 0;
  if (m_video) m_video->Clear(VLX_CLEAR_ZBUFFER, 0, 1.0f, 0);
  for (int id : {34, 52})
    if (VlxGUIEditBox* field = Edit(parametersPanel, id)) {
      field->SetEnabled(false);
      field->SetText("720");
    }
  const float dt = std::min(GetFrameTimer().GetElapsed(), 0.1f);
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  WorkPlace* wp = GetWorkPlace();

  if (VlxGUIStatic* label = Static(imagesPanel, 76)) {
    ConvertInfo::Surface* surface = wp ? wp->GetSelectedSurface() : nullptr;
    const bool named = surface && surface->Image;
    label->SetVisible(named);
    if (named) label->SetText(surface->Image->Name);
  }
  if (m_application) {
    RefreshPrintRecommendations();
    RefreshPrintQueueLabel(*this);
    RefreshPrintImageChoice(*this, model);
  }

  if (refreshDepthLayout && model) {
    RefreshDepthSetupRadios();
    model->ResetAutoDepths();
    refreshDepthLayout = 0;
  }
  if (rebuildLayers) RebuildLayersPanel();
  if (m_application) RefreshPrintButton(*this, model);

  // The top bar slides out of the way while the mouse is right of it.
  if (m_application && m_application->GetPreferences().floatingMenu) {
    int mouseX = 0;
    m_manager->GetMousePosition(&mouseX, nullptr);
    const int o = -static_cast<int>(topBarSlide * kTopBarContent);
    const float target = mouseX > o + kTopBarWidth ? 1.0f : 0.0f;
    topBarSlide = target > 0.0f ? std::min(topBarSlide + 3.0f * dt, 1.0f) : std::max(topBarSlide - 3.0f * dt, 0.0f);
    if (topBarSlide != target) VlxRequestFrame();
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
    Show(Static(fullScreenHint, 592), m_application && m_application->IsFullScreen());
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
  const VlxGUIControl* button4 = topBar ? topBar->GetControl(4) : nullptr;
  const VlxGUIControl* button5 = topBar ? topBar->GetControl(5) : nullptr;
  const VlxGUIControl* button6 = topBar ? topBar->GetControl(6) : nullptr;
  // The print-queue count sits on the print header.
  if (VlxGUIStatic* queue = Static(topBar, 520); queue && button6) {
    queue->SetLocation(button6->x - 5, button6->y - 5);
    queue->SetSize(button6->width, button6->height);
  }
  // Panels that hang below their header stop at the next header.
  if (VlxGUIDialog* open = m_outputPanels ? m_outputPanels->GetCurrent() : nullptr) ClipAbove(open, button6);
  if (pitchTestPanel && parametersPanel) {
    pitchTestPanel->x = o;
    pitchTestPanel->y = parametersPanel->y + pitchTestPanelTop;
    ClipAbove(pitchTestPanel, button4);
    pitchTestPanel->LayoutScrollBars();
  }
  // The lists hang in the images panel and stop at top-bar button 5.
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
  // The information caption and its box ride on their header's highlight,
  // which the panel manager moves below the project menu.
  if (informationHeaderHighlight && topBar) {
    const int hx = informationHeaderHighlight->x, hy = informationHeaderHighlight->y;
    if (VlxGUIStatic* caption = Static(topBar, 26))
      caption->SetLocation(hx + informationHeaderOffsets[0], hy + informationHeaderOffsets[1]);
    if (VlxGUICheckBox* box = Check(topBar, 2))
      box->SetLocation(hx + informationHeaderOffsets[2], hy + informationHeaderOffsets[3]);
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
