// The one object that owns the main window's skinned interface: the GUI
// manager, every panel and dialog with its controls (built from the
// catalogue tables, GUICatalogue.h), the three panel managers that stack
// the side panels, the GUI texture and the layer panel's control holders.
// The application creates it after the model, the work area and the
// engine, runs Init at once and deletes it at shut-down.
//
// Files: GUI.cpp (life, device, layout), GUIInit.cpp (building the
// dialogs), GUIPanelsPending.cpp (operations whose panel behaviour is not
// built yet).
//
// The application holds it as its AppGUI (which is also the model's and
// the engine's view of the GUI) and registers it with the model as a
// ConvertInfoCallback.
// Main thread only.
#pragma once

#include <cstdint>

#include "framework/VlxArray.h"
#include "model/ConvertInfoCallback.h"
#include "model/ConvertInfoHost.h"
#include "model/LensesDatabase.h"
#include "framework/VlxUpdateManager.h"
#include "platform/win32/BaseTypes.h"
#include "ui/AppGUI.h"

class GUIApplication;
class GUICustomPitchTestImage;
class History;
class HistoryGroup;
class GUIDialogNewDesign;
class GUIImageButton;
class GUIInformationMessage;
class MoveImageDialog;
class DoubleStaticColorWithRedirect;
class ResizebleWindowManager;
class VlxBaseVideoManager;
class VlxGUICheckBox;
class VlxGUIComboBox;
class VlxGUIEditBox;
class VlxGUIControl;
class VlxGUIDialog;
class VlxGUIManager;
class VlxGUIStatic;
class VlxGUIStaticTexture;
class _VlxTexture;
class IDirect3DTexture9;
struct CatalogueDialog;
struct VlxFileToOpenFormatDesc;

class GUI : public ConvertInfoCallback, public AppGUI {
 public:
  // Per-layer control holders of the layer panel (made and freed there).
  struct ImageButtonsHolder;
  struct PlusButtonsHolder;
  struct DepthEditBoxHolder;
  // One row of the colour editor's list: its number label and its cell,
  // both owned by the custom image list. Rows are never removed; rows
  // beyond the count are hidden.
  struct CustomPitchTestImageHolder {
    VlxGUIStatic* label;
    GUICustomPitchTestImage* cell;
  };

  // The GUI texture, relative to the program folder.
  static constexpr const char* kTextureFile = "Images/hud.tga";
  static constexpr const char* kEffectFile = "Effects/GUI.fx";
  static constexpr const char* kCustomsEffectFile = "Effects/GUICustoms.fx";

  // Registers with the application's project model; every dialog null,
  // recording on. Cannot fail.
  GUI(GUIApplication* application, VlxBaseVideoManager* videoManager, HWND mainWindow);
  ~GUI() override;
  GUI(const GUI&) = delete;
  GUI& operator=(const GUI&) = delete;

  // Builds the whole interface. 0 on success. A GUI texture that cannot be
  // loaded (missing, undecipherable or undecodable) is refused with
  // E_FAIL after a message box that names the file, since the skin would
  // draw garbage; a highlight or static colour that cannot be added gives
  // that control's failure. On failure what was built stays for Release.
  HRESULT Init() override;
  // Frees everything Init made, in order; safe on a partly built GUI.
  HRESULT Release();
  // Device loss and reset: the GUI manager and the colour square's effect.
  // Both return 0 and only log.
  HRESULT OnLostDevice() override;
  HRESULT OnResetDevice() override;

  // Undo recording (1 at construction).
  void SetRecording(int flag) { m_recording = flag; }
  int IsRecording() override { return m_recording; }

  // Fits the bars to the back buffer and centres the modal dialogs.
  void ArrangeDialogs() override;
  // Shows the swatches of the application's anaglyph mode (112/300,
  // 113/301 or 114/302) and hides the other four.
  void RefreshAnaglyphType();
  // Makes the right-click menu invisible and empty. Returns 1.
  int CloseRightClickMenu();
  // Draws every visible dialog in drawing order, inside the caller's
  // scene: the drawing half of the per-frame work. The modal dialogs are
  // left out while the message box shows, the custom image list while the
  // colour editor does not; the message box comes last. Returns 0.
  HRESULT DrawDialogs(float elapsedSeconds);
  // Every dialog, in drawing order (side panels, then the pop-ups and the
  // modal dialogs, the message box last). Returns how many were written.
  int GetDialogs(VlxGUIDialog** out, int capacity) const;

  // --- the event callback of every dialog ---
  static void OnControlEventCallback(std::uint32_t event, int controlId, VlxGUIControl* control, void* context);
  // The dispatcher of control events (GUIControlEvents.cpp): every event
  // of every dialog, and the events that shortcuts, undo steps and the
  // GUI's own operations fire directly, become changes of the project,
  // the settings, the work area or the panels, with their undo elements
  // while recording is on. Re-entrant; main thread only.
  void OnControlEvent(std::uint32_t event, int controlId, VlxGUIControl* control) override;
  // The application's undo history, or null (nothing is recorded then).
  History* GetHistory() const;

  // The message box, the preferences, lens database, lens edit,
  // save-changes or updates dialog is open (GUIControlEvents.cpp).
  int IsModalDialogOpen() override;
  // The history says the project differs from its saved state.
  int IsProjectModified() const;
  // Fires event 0 with the action id of the information message's current
  // notice.
  void FireInformationAction();
  // Queues a fading notice (GUIMessages.cpp); the text is used unchanged.
  void ShowInformation(const char* text, float seconds, int actionControl) override;

  // --- parameters, images and output panels (GUIParameterPanels.cpp) ---
  void RefreshColourModeRadios();
  int IsPitchTestWindowOpen() override;
  int GetPitchTestType() const;
  int GetPitchDecimals() override;
  void RefreshPreviewMethodRadios();
  void RefreshOutputTypeRadios();
  // The output type of the open output panel (0 when none is open).
  std::uint32_t GetGenerationType() override;
  int GetCheckedSurfacesType() const;
  // The stereoscope fields from the model: changed 1 (page or distance
  // typed) leaves the page fields, 2 (an image side typed) also the image
  // fields; the offset is always written.
  void RefreshStereoscopeFields(int changed);
  // The model lays the stereoscope out again; every field rewritten gets an
  // edit-box element at the front of the newest step.
  void StereoscopeLayoutChanged(int changed);
  // `lensesPerInch` typed into the parameters panel: stored when the model
  // accepts it (5 to 150); otherwise a notice says so and the field shows
  // the value kept. 1 when stored.
  int ApplyTypedLenseSize(const char* text);

  // --- lens rows and lens dialogs (GUILensDatabase.cpp) ---
  void FillLensList();
  void RefreshLensButtons();
  void FillLensEdit(const LensesDatabase::DatabaseElement* lens, int keep);
  int ValidateLensEdit();
  int StoreLensEdit();
  void DeleteSelectedLens();
  void FillLensTypeCombo();
  void RefreshLensSetupRadios();
  void RefreshLensSetupFields();
  void RefreshLensPerInchField();
  // The lens named by combo 45's selection, or null.
  const LensesDatabase::DatabaseElement* GetSelectedComboLens() const;

  // --- preferences (GUIPreferences.cpp) ---
  void FillPreferences();
  void ApplyPreferences();

  // --- colour editor (GUIColourEditor.cpp) ---
  void PrepareCustomColours();
  void RefreshColourCount();
  void RebuildCustomImageList();
  void CopyColoursToCells();
  void ApplyCustomColours();
  // part 0 all, 1 CMYK, 2 RGB.
  void ShowColourValues(GUICustomPitchTestImage* cell, int part);
  void SetSlidersFromColour(GUICustomPitchTestImage* cell);
  std::uint32_t GetHueColour() const;
  std::uint32_t GetPickedColour() const;
  // The checked cell of the custom image list, or null.
  GUICustomPitchTestImage* GetCheckedColourCell() const;

  // --- updates dialog (GUIUpdatesDialog.cpp) ---
  void RefreshUpdateVersionsList() override;
  void ShowVersionDescription(const VlxUpdateManager::VersionInfo* version);

  // --- print panel (GUIPrintPanel.cpp) ---
  int GetSelectedPrintType() const;
  int GetSelectedPrintImage() const;
  int IsSelectablePrintChecked() const;
  int IsPrintCenterXChecked() const;
  int IsPrintCenterYChecked() const;
  // Copies across (down) per sheet: 1 with *count set, or 0 without a
  // current printer. fromSettings (may be null) := 1 when the count is the
  // application's stored one rather than what fits.
  int GetPrintCopiesX(int* count, int* fromSettings);
  int GetPrintCopiesY(int* count, int* fromSettings);
  // The copies fields follow their "multiple" boxes; the four flags (array
  // may be null, entries may be null) are cleared.
  void RefreshPrintCopiesFields(int* flags[4]);
  // The recommendations text for the current printer and selected image.
  void RefreshPrintRecommendations();
  void RefreshPrinterOrientation();
  void RefreshPrinterCopies();
  void ClearPrintTypes();

  // --- layer panel and project refresh (their bodies come with the layer
  // panel: GUIPanelsPending.cpp) ---
  // Events of the layer panel's own controls (thumbnails, plus, depth,
  // automatic-depth and enable boxes).
  void OnLayerPanelEvent(std::uint32_t event, int id, VlxGUIControl* control);
  void DeleteThumbnailItem(GUIImageButton* target);
  void RebuildAfterNewProject() override;
  void RebuildAfterProjectLoad() override;
  void RecordSelectionCleared();
  // Unchecks the thumbnails of the selected layers and their groups.
  void ClearThumbnailSelection();
  void RefreshSelectedLayerParams();
  void RebuildLayersPanel();
  void RefreshDepthBoxes(ConvertInfo::Layer* layer);
  void CheckSurfacesTypes();
  void OnPhotoSizeChanged();

  // --- images panel fields (GUIParameterPanels.cpp) ---
  void RefreshDepthSetupRadios();
  void RefreshHeightMapField(ConvertInfo::Layer* layer);

  // --- drag and drop of thumbnails (GUIPanelsPending.cpp) ---
  void SetDragSource(GUIImageButton* source) { m_dragSource = source; }
  GUIImageButton* GetDragSource() const { return m_dragSource; }
  // Follows the drag point (content coordinates of the source's dialog).
  void UpdateDropTarget(POINT point);
  // Ends the drag; 1 when it dropped something.
  int EndDrag(POINT point);

  // --- panel operations whose bodies come with the panels
  // (GUIPanelsPending.cpp) ---
  void RefreshPrinterList();
  void RefreshData();
  void RefreshUpdatesDialog(int state) override;

  // --- ConvertInfoGUI ---
  void ShowMessage(const char* title, const char* text) override;
  void RemovePrintType(std::int32_t type) override;
  void OnHeightMapSurfaceRemoved(ConvertInfo::Surface* surface) override;

  // --- what the application and the engine ask (AppGUI, NovarConvertGUI;
  // the panels' parts in GUIPanelsPending.cpp until they are built) ---
  int MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  int HandleShortcut(UINT message, WPARAM wParam, LPARAM lParam, int ctrl, int alt, int shift) override;
  int IsMouseOverTopBar() override;
  int IsProcessingDialogShown() override;
  void SelectPreviewOff() override;
  void OnImagesReloaded() override;
  // Draws every dialog once a frame with the frame timer's elapsed time.
  HRESULT OnFrameRender() override;
  void OnGenerationStarted() override;
  void OnGenerationFinished() override;
  void SetGenerationProgress(float fraction) override;
  void SetProcessingProgress(float fraction) override;
  void ResetLayersPanel() override;
  void AddPrintType(std::int32_t type) override;

  // --- access ---
  IDirect3DTexture9* GetTexture() const;
  VlxGUIManager* GetManager() const { return m_manager; }
  GUIApplication* GetApplication() const { return m_application; }
  ResizebleWindowManager* GetMainPanelManager() const { return m_mainPanels; }
  ResizebleWindowManager* GetPitchTestPanelManager() const { return m_pitchTestPanels; }
  ResizebleWindowManager* GetOutputPanelManager() const { return m_outputPanels; }

  // --- dialogs (null before Init and after Release) ---
  GUIDialogNewDesign* projectMenu = nullptr;
  GUIDialogNewDesign* informationMenu = nullptr;
  GUIDialogNewDesign* parametersPanel = nullptr;
  GUIDialogNewDesign* imagesPanel = nullptr;
  MoveImageDialog* layerList = nullptr;
  MoveImageDialog* surfaceList = nullptr;
  GUIDialogNewDesign* generationPanel = nullptr;
  GUIDialogNewDesign* printPanel = nullptr;
  GUIDialogNewDesign* pitchTestPanel = nullptr;
  GUIDialogNewDesign* rightClickMenu = nullptr;
  GUIDialogNewDesign* updatesDialog = nullptr;
  GUIDialogNewDesign* versionDescriptionDialog = nullptr;
  GUIDialogNewDesign* fullScreenHint = nullptr;
  GUIDialogNewDesign* messageBox = nullptr;
  GUIDialogNewDesign* preferencesDialog = nullptr;
  GUIDialogNewDesign* lensDatabaseDialog = nullptr;
  GUIDialogNewDesign* lensEditDialog = nullptr;
  GUIDialogNewDesign* saveChangesDialog = nullptr;
  GUIDialogNewDesign* colourEditor = nullptr;
  MoveImageDialog* customImageList = nullptr;
  GUIDialogNewDesign* topBar = nullptr;
  GUIDialogNewDesign* bottomBar = nullptr;
  // Lens print, anaglyph, GIF, perspectives, direct pair, cross pair,
  // stereoscope.
  GUIDialogNewDesign* outputPanels[7] = {};
  GUIDialogNewDesign* processingDialog = nullptr;
  GUIInformationMessage* informationMessage = nullptr;

  float topBarSlide = 0.0f;
  DoubleStaticColorWithRedirect* projectHeaderHighlight = nullptr;  // owned by the top bar
  DoubleStaticColorWithRedirect* informationHeaderHighlight = nullptr;
  // Control 26 and check box 2 relative to the information header
  // highlight: x, y of the caption, x, y of the box.
  int informationHeaderOffsets[4] = {0, 0, 0, 0};
  int pitchTestPanelTop = 0;
  int layerListY = 47, layerListWidth = 220, layerListMaxHeight = 360;
  int surfaceListY = 440, surfaceListWidth = 220, surfaceListMaxHeight = 70;
  int rebuildLayers = 0;
  int refreshDepthLayout = 0;
  VlxArray<ImageButtonsHolder*> imageButtons;
  VlxArray<PlusButtonsHolder*> plusButtons;
  VlxArray<DepthEditBoxHolder*> depthBoxes;
  VlxArray<CustomPitchTestImageHolder> customImages;
  GUIImageButton* rightClickTarget = nullptr;
  VlxGUIStaticTexture* layerDropMarker = nullptr;  // owned by the lists
  VlxGUIStaticTexture* surfaceDropMarker = nullptr;
  VlxGUIComboBox* pitchTestTypeCombo = nullptr;  // owned by the pitch-test panel
  int lastSelectablePrintState = 0;

 private:
  // GUIInit.cpp: the steps of Init.
  HRESULT CreateDialogs();
  HRESULT BuildControls();
  HRESULT BuildTopBar();
  void BuildPanelManagers();
  HRESULT BuildColourEditor();
  // Builds a dialog's table; D moves the rows marked for it.
  HRESULT Build(VlxGUIDialog* dialog, const CatalogueDialog& table, int d = 0);
  // Removes and frees the layer panel's holders (the layer panel's own
  // work; nothing is made before it exists).
  void ClearLayerControls();

  // The stages of OnControlEvent (GUIControlEvents.cpp and the panels'
  // files); each handles the ids it names and ignores the others.
  void OnTopBarEvent(int id);
  void OnCommandEvent(int id);
  void OnSaveChangesEvent(int id);
  void OnParametersPanelEvent(std::uint32_t event, int id, VlxGUIControl* control);
  void OnPitchTestPanelEvent(int id);
  void OnRightClickMenuEvent(int id);
  void OnImagesPanelEvent(int id, VlxGUIControl* control);
  void OnUpdatesDialogEvent(std::uint32_t event, int id);
  void OnOutputPanelEvent(int id);
  void OnPrintPanelEvent(int id);
  void OnColourEditorEvent(int id);
  void OnLensDialogEvent(int id);
  void Browse(const VlxFileToOpenFormatDesc* rows, int rowCount, VlxGUIDialog* dialog, int targetId, int saveBoxId);
  void OnLensTypeChosen();
  int GetPrintCopies(int across, int* count, int* fromSettings);
  // With a selected image: fits it to the current printer and appends an
  // element that restores its list's page offset.
  void AppendPageOffsetElement(HistoryGroup* step);
  void OnStereoscopeFieldEvent(int id);
  // While recording: an edit-box step from the box's previous text to its
  // text.
  void RecordEdit(VlxGUIEditBox* box);
  // While recording: a check-box step of save flag `flagIndex` (joining the
  // newest step while a browse fires it).
  void RecordSaveBox(VlxGUICheckBox* box, int flagIndex);
  void ClearLayerSelectionForPanelSwitch();
  // The header id of a panel (1 project menu, 2 information menu, 3 to 6
  // the main panels, 40 the pitch-test panel), 0 for none.
  int PanelToHeaderId(VlxGUIDialog* panel) const;
  void ChangeSurfacesType();

  // Dispatcher state.
  int m_pendingCommand = 0;
  int m_chainedEvent = 0;
  int m_newLens = 0;
  int m_lensDatabaseChanged = 0;

  VlxBaseVideoManager* m_video;   // not owned
  GUIApplication* m_application;  // not owned
  HWND m_window;                  // not owned
  VlxGUIManager* m_manager = nullptr;
  ResizebleWindowManager* m_mainPanels = nullptr;
  ResizebleWindowManager* m_pitchTestPanels = nullptr;
  ResizebleWindowManager* m_outputPanels = nullptr;
  int m_recording = 1;
  _VlxTexture* m_texture = nullptr;
  GUIImageButton* m_dragSource = nullptr;
};
