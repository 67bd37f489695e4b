/*
 * Runs the interface's life cycle. Init creates the GUI manager, loads the effect and the texture,
 * builds every dialog, routes each dialog's events through one static callback, lays the dialogs
 * out and opens the first panels. Release frees the same objects, and the destructor calls it.
 * Device loss and reset go to the manager and to the colour editor's control 614. ArrangeDialogs
 * sizes the bars and centres the pop-ups from the back buffer. DrawDialogs draws in GetDialogs'
 * order, skipping dialogs another dialog hides.
 */
#include "ui/GUI.h"

#include <initializer_list>

#include "framework/VlxErrorLog.h"
#include "framework/VlxStringTable.h"
#include "model/ConvertInfo.h"
#include "platform/win32/MessageBox.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxGUIStaticTexture.h"
#include "render/VlxTexture.h"
#include "ui/GUIApplication.h"
#include "ui/GUICatalogue.h"
#include "ui/GUIColorChangeBackground1.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIInformationMessage.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"

namespace {

template <class T>
void Free(T*& p) {
  delete p;
  p = nullptr;
}

const char* Text(const char* id) {
  // Without a string table the message box gets an empty caption and text rather than a null
  // pointer.
  const VlxStringTable* t = GetStringTable();
  return t ? t->Find(id) : "";
}

}  // namespace

GUI::GUI(GUIApplication* application, VlxBaseVideoManager* videoManager, HWND mainWindow)
    : m_video(videoManager), m_application(application), m_window(mainWindow) {
  // Registers only when the application has a model.
  if (ConvertInfo* model = application ? application->GetConvertInfo() : nullptr) model->AddCallback(this);
}

GUI::~GUI() {
  // Release removes the layer controls and frees the dialogs; the holder arrays are emptied only
  // after that.
  Release();
  imageButtons.Clear();
  plusButtons.Clear();
  depthBoxes.Clear();
  customImages.Clear();
}

IDirect3DTexture9* GUI::GetTexture() const { return m_texture ? m_texture->GetNativeTexture() : nullptr; }

void GUI::OnControlEventCallback(std::uint32_t event, int controlId, VlxGUIControl* control, void* context) {
  // context is the GUI pointer that Init gives every dialog, so all dialogs reach the same
  // dispatcher.
  static_cast<GUI*>(context)->OnControlEvent(event, controlId, control);
}

HRESULT GUI::Init() {
  VLX_LOG(6, "GUI::Init::Start");
  // The manager comes first: the effect is loaded into its effect field, and every dialog below is
  // initialised against it.
  m_manager = new VlxGUIManager(m_window);
  m_manager->OnCreateDevice(m_video);

  VLX_LOG(6, "GUI::Init::CreateEffect");
  if (m_application) m_application->CreateEffect(kEffectFile, &m_manager->effect, 1);

  VLX_LOG(6, "GUI::Init::CreateTexture");
  // Without its texture every skinned control would draw from an unbound
  // sampler: refuse to start rather than show garbage.
  if (!m_application || !m_application->LoadEncryptedTexture(kTextureFile, &m_texture) || !m_texture) {
    m_texture = nullptr;
    VLX_LOG(4, "GUI::Init: cannot load the GUI texture %s", kTextureFile);
    MessageBoxA(m_window, Text("message_error_loading_gui_texture"), Text("message_text_error"),
                MB_OK | MB_ICONERROR);
    return E_FAIL;
  }

  VLX_LOG(6, "GUI::Init::CreatingDialogs");
  CreateDialogs();

  VLX_LOG(6, "GUI::Init::InitDialogs");
  // 29 dialogs go in here: 15, then the seven output panels, then seven more. The top and bottom
  // bars are not among them, so they get neither Init nor the callback here.
  VlxGUIDialog* all[64];
  int count = 0;
  for (VlxGUIDialog* d : {static_cast<VlxGUIDialog*>(projectMenu), static_cast<VlxGUIDialog*>(informationMenu),
                          static_cast<VlxGUIDialog*>(parametersPanel), static_cast<VlxGUIDialog*>(imagesPanel),
                          static_cast<VlxGUIDialog*>(layerList), static_cast<VlxGUIDialog*>(surfaceList),
                          static_cast<VlxGUIDialog*>(generationPanel), static_cast<VlxGUIDialog*>(printPanel),
                          static_cast<VlxGUIDialog*>(pitchTestPanel), static_cast<VlxGUIDialog*>(rightClickMenu),
                          static_cast<VlxGUIDialog*>(fullScreenHint), static_cast<VlxGUIDialog*>(messageBox),
                          static_cast<VlxGUIDialog*>(preferencesDialog),
                          static_cast<VlxGUIDialog*>(lensDatabaseDialog),
                          static_cast<VlxGUIDialog*>(lensEditDialog)})
    all[count++] = d;
  for (GUIDialogNewDesign* p : outputPanels) all[count++] = p;
  for (VlxGUIDialog* d : {static_cast<VlxGUIDialog*>(saveChangesDialog), static_cast<VlxGUIDialog*>(colourEditor),
                          static_cast<VlxGUIDialog*>(customImageList), static_cast<VlxGUIDialog*>(updatesDialog),
                          static_cast<VlxGUIDialog*>(versionDescriptionDialog),
                          static_cast<VlxGUIDialog*>(processingDialog),
                          static_cast<VlxGUIDialog*>(informationMessage)})
    all[count++] = d;
  for (int i = 0; i < count; ++i) {
    VlxGUIDialog* d = all[i];
    d->Init(m_manager);
    // Only the four list dialogs keep their scroll bars.
    const bool scrolls = d == layerList || d == surfaceList || d == customImageList || d == versionDescriptionDialog;
    if (!scrolls) d->scrollBarsOff = 1;
  }
  for (VlxGUIDialog* d : {static_cast<VlxGUIDialog*>(saveChangesDialog), static_cast<VlxGUIDialog*>(rightClickMenu),
                          static_cast<VlxGUIDialog*>(messageBox), static_cast<VlxGUIDialog*>(preferencesDialog),
                          static_cast<VlxGUIDialog*>(lensDatabaseDialog), static_cast<VlxGUIDialog*>(lensEditDialog),
                          static_cast<VlxGUIDialog*>(processingDialog), static_cast<VlxGUIDialog*>(colourEditor),
                          static_cast<VlxGUIDialog*>(updatesDialog),
                          static_cast<VlxGUIDialog*>(versionDescriptionDialog)})
    d->visible = false;

  VLX_LOG(6, "GUI::Init::SetCallbacks");
  // Set after every dialog's Init and before the controls are built.
  for (int i = 0; i < count; ++i) all[i]->SetCallback(&GUI::OnControlEventCallback, this);

  HRESULT hr = BuildControls();
  // On a negative HRESULT the panel managers, layout and opening panels are never set up.
  if (hr < 0) return hr;
  BuildPanelManagers();
  ArrangeDialogs();
  RefreshAnaglyphType();
  // Each manager is given its opening panel (the parameters panel, the first output panel) before
  // Start. The pitch-test manager starts with none toggled here.
  m_mainPanels->Toggle(parametersPanel, 0);
  m_outputPanels->Toggle(outputPanels[0], 0);
  m_mainPanels->Start();
  m_pitchTestPanels->Start();
  m_outputPanels->Start();

  VLX_LOG(6, "GUI::Init::OnResetDevice");
  m_manager->OnResetDevice();
  VLX_LOG(6, "GUI::Init::RefreshPrinterList");
  // The printer list is filled before RefreshData writes the panel fields.
  RefreshPrinterList();
  VLX_LOG(6, "GUI::Init::RefreshData");
  RefreshData();
  // Opening the first panel is the program's start, not a user's edit: it
  // leaves nothing to undo.
  m_recording = 0;
  OnControlEvent(0, 3, nullptr);
  m_recording = 1;
  VLX_LOG(6, "GUI::Init::End");
  RefreshUpdatesDialog(0);
  return 0;
}

HRESULT GUI::OnLostDevice() {
  if (!m_manager) {
    VLX_LOG(6, "GUI::OnLostDevice::NoManager");
    return 0;
  }
  VLX_LOG(6, "GUI::OnLostDevice::OnLostDeviceStart");
  m_manager->OnLostDevice();
  if (colourEditor)
    if (auto* square = dynamic_cast<GUIColorChangeBackground1*>(colourEditor->GetControl(614))) square->OnLostDevice();
  VLX_LOG(6, "GUI::OnLostDevice::OnLostDeviceEnd");
  return 0;
}

HRESULT GUI::OnResetDevice() {
  if (!m_manager) {
    VLX_LOG(6, "GUI::OnResetDevice::NoManager");
    return 0;
  }
  VLX_LOG(6, "GUI::OnResetDeviceStart");
  m_manager->OnResetDevice();
  VLX_LOG(6, "GUI::OnResetDevice::AfterResetManager");
  if (colourEditor)
    if (auto* square = dynamic_cast<GUIColorChangeBackground1*>(colourEditor->GetControl(614))) {
      VLX_LOG(6, "GUI::OnResetDevice::BeforeResetChangeBackground1");
      square->OnResetDevice();
    }
  VLX_LOG(6, "GUI::OnResetDeviceEnd");
  return 0;
}

HRESULT GUI::Release() {
  // Layer controls go first, while the lists that hold them still exist.
  ClearLayerControls();
  Free(colourEditor);
  if (m_texture) {
    // The texture is released through its own Release rather than deleted.
    m_texture->Release();
    m_texture = nullptr;
  }
  Free(informationMessage);
  Free(processingDialog);
  Free(informationMenu);
  Free(projectMenu);
  Free(parametersPanel);
  Free(surfaceList);
  Free(layerList);
  Free(imagesPanel);
  Free(generationPanel);
  Free(printPanel);
  Free(pitchTestPanel);
  for (GUIDialogNewDesign*& panel : outputPanels) Free(panel);
  Free(saveChangesDialog);
  Free(rightClickMenu);
  Free(fullScreenHint);
  Free(messageBox);
  Free(lensEditDialog);
  Free(lensDatabaseDialog);
  Free(updatesDialog);
  Free(versionDescriptionDialog);
  Free(preferencesDialog);
  customImages.Clear();  // the rows belonged to the list
  Free(customImageList);
  Free(topBar);
  Free(bottomBar);
  // These controls belong to dialogs freed above, so only the pointers are cleared.
  projectHeaderHighlight = informationHeaderHighlight = nullptr;
  layerDropMarker = surfaceDropMarker = nullptr;
  pitchTestTypeCombo = nullptr;
  // The panel managers and then the GUI manager go last. The manager destroys its device objects
  // before it is deleted.
  Free(m_mainPanels);
  Free(m_pitchTestPanels);
  Free(m_outputPanels);
  if (m_manager) {
    m_manager->OnDestroyDevice();
    Free(m_manager);
  }
  return 0;
}

void GUI::ArrangeDialogs() {
  std::uint32_t w = 0, h = 0;
  // Without a video manager the size stays 0 by 0, and centred dialogs end up shifted up and left
  // by half their size.
  if (m_video) m_video->GetBackBufferSize(&w, &h);
  const int W = static_cast<int>(w), H = static_cast<int>(h);
  if (topBar) {
    // Fixed width of 382 and the full height; control 320 is stretched to 12 by that height.
    topBar->width = 382;
    topBar->height = H;
    topBar->LayoutScrollBars();
    if (VlxGUIControl* edge = topBar->GetControlOfType(320, VLX_GUI_STATIC_TEXTURE)) edge->SetSize(12, H);
  }
  if (bottomBar) {
    bottomBar->x = 0;
    // 24 high, starting 23 above the bottom and spanning the width. Control 321 fills it, and text
    // 322 is 20 narrower.
    bottomBar->y = H - 23;
    bottomBar->width = W;
    bottomBar->height = 24;
    bottomBar->LayoutScrollBars();
    if (VlxGUIControl* band = bottomBar->GetControlOfType(321, VLX_GUI_STATIC_TEXTURE)) {
      band->SetLocation(0, 0);
      band->SetSize(W, 24);
    }
    if (VlxGUIControl* text = bottomBar->GetControlOfType(322, VLX_GUI_STATIC)) text->SetSize(W - 20, 24);
  }
  auto centre = [W, H](VlxGUIDialog* d, const CatalogueSize& s) {
    if (!d) return;
    d->width = s.width;
    d->height = s.height;
    // Uses integer halves: a 1920 by 1080 buffer and a 600 by 400 dialog give x 660 and y 340.
    d->x = W / 2 - s.width / 2;
    d->y = H / 2 - s.height / 2;
    d->LayoutScrollBars();
  };
  centre(preferencesDialog, kSizePreferences);
  centre(lensDatabaseDialog, kSizeLensDatabase);
  // The lens edit dialog takes the lens database dialog's size.
  centre(lensEditDialog, kSizeLensDatabase);
  centre(processingDialog, kSizeProcessing);
  centre(saveChangesDialog, kSizeSaveChanges);
  centre(colourEditor, kSizeColourEditor);
  centre(updatesDialog, kSizeUpdates);
  if (messageBox) {
    // Only the corner is set, 250 left of and 100 above the centre; the size is left as it is.
    messageBox->x = W / 2 - 250;
    messageBox->y = H / 2 - 100;
    messageBox->LayoutScrollBars();
  }
  // These two are placed relative to the colour editor and the updates dialog, so they must follow
  // the centring above.
  if (customImageList && colourEditor) {
    customImageList->width = 150;
    customImageList->height = 235;
    customImageList->x = colourEditor->x + 20;
    customImageList->y = colourEditor->y + 70;
    customImageList->LayoutScrollBars();
  }
  if (versionDescriptionDialog && updatesDialog) {
    versionDescriptionDialog->width = 330;
    versionDescriptionDialog->height = 145;
    versionDescriptionDialog->x = updatesDialog->x + 250;
    versionDescriptionDialog->y = updatesDialog->y + 40;
    versionDescriptionDialog->LayoutScrollBars();
  }
}

void GUI::RefreshAnaglyphType() {
  if (!imagesPanel || !generationPanel) return;
  // All six buttons are hidden first, so a type outside 0..2 leaves none shown.
  for (int id : {112, 113, 114})
    if (VlxGUIControl* c = imagesPanel->GetControlOfType(id, VLX_GUI_BUTTON)) c->SetVisible(false);
  for (int id : {300, 301, 302})
    if (VlxGUIControl* c = generationPanel->GetControlOfType(id, VLX_GUI_BUTTON)) c->SetVisible(false);
  const int type = m_application ? m_application->GetAnagliphType() : 0;
  if (type < 0 || type > 2) return;
  // Type 1, for example, shows buttons 113 and 301.
  if (VlxGUIControl* c = imagesPanel->GetControlOfType(112 + type, VLX_GUI_BUTTON)) c->SetVisible(true);
  if (VlxGUIControl* c = generationPanel->GetControlOfType(300 + type, VLX_GUI_BUTTON)) c->SetVisible(true);
}

int GUI::CloseRightClickMenu() {
  if (rightClickMenu) {
    rightClickMenu->visible = false;
    rightClickMenu->RemoveAllControls();
  }
  return 1;
}

int GUI::GetDialogs(VlxGUIDialog** out, int capacity) const {
  // Drawing order: the information message first and the message box last, so the message box
  // lands on top. Null dialogs are skipped, and entries past capacity are dropped.
  VlxGUIDialog* order[] = {informationMessage, bottomBar, topBar, projectMenu, informationMenu, parametersPanel,
                           pitchTestPanel, imagesPanel, layerList, surfaceList, generationPanel, printPanel,
                           outputPanels[0], outputPanels[1], outputPanels[2], outputPanels[3], outputPanels[4],
                           outputPanels[5], outputPanels[6], rightClickMenu, fullScreenHint, lensDatabaseDialog,
                           lensEditDialog, preferencesDialog, processingDialog, saveChangesDialog, colourEditor,
                           updatesDialog, versionDescriptionDialog, customImageList, messageBox};
  int n = 0;
  for (VlxGUIDialog* d : order)
    if (d && n < capacity) out[n++] = d;
  return n;
}

HRESULT GUI::DrawDialogs(float elapsedSeconds) {
  VlxGUIDialog* dialogs[48];
  // 48 slots hold the 31 entries of GetDialogs' list.
  const int n = GetDialogs(dialogs, 48);
  for (int i = 0; i < n; ++i) {
    VlxGUIDialog* d = dialogs[i];
    // The custom image list belongs to the colour editor and shows with it;
    // an open message box hides the other modal dialogs.
    if (d == customImageList && !(colourEditor && colourEditor->visible)) continue;
    const bool modal = d == lensDatabaseDialog || d == lensEditDialog || d == preferencesDialog ||
                       d == processingDialog || d == saveChangesDialog || d == colourEditor || d == updatesDialog ||
                       d == versionDescriptionDialog || d == customImageList;
    // The message box is not in the modal set, so it still draws.
    if (modal && messageBox && messageBox->visible) continue;
    d->OnRender(elapsedSeconds);
  }
  return 0;
}
