// The one object that owns the main window's skinned interface: the GUI
// manager, every panel and dialog with its controls (built from the
// catalogue tables, GUICatalogue.h), the three panel managers that stack
// the side panels, the GUI texture and the layer panel's control holders.
// The application creates it after the model, the work area and the
// engine, runs Init at once and deletes it at shut-down.
//
// Files: GUI.cpp (life, device, layout), GUIInit.cpp (building the
// dialogs), GUILayerPanel.cpp, GUILayerSelection.cpp, GUILayerDrag.cpp and
// GUIRightClickMenu.cpp (the layer panel), GUIModelNotifications.cpp (the
// model's and the history's notices), GUIFrame.cpp (per-frame work and
// message routing), GUIRefreshData.cpp (every panel field from the
// project).
//
// The application holds it as its AppGUI (which is also the model's and
// the engine's view of the GUI), registers it with the model as a
// ConvertInfoCallback and hands it to the work area as its WorkPlaceGUI.
// Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

#include "framework/VlxArray.h"
#include "model/ConvertInfoCallback.h"
#include "model/ConvertInfoHost.h"
#include "model/LensesDatabase.h"
#include "model/ValueRanges.h"
#include "framework/VlxUpdateManager.h"
#include "platform/win32/BaseTypes.h"
#include "ui/AppGUI.h"
#include "ui/ThumbnailSlots.h"
#include "ui/workarea/WorkPlaceGUI.h"

class GUIApplication;
class GUICustomPitchTestImage;
class History;
class HistoryGroup;
class GUIDialogNewDesign;
class GUIImageButton;
class GUIDepthEditBox;
class HistoryElement;
class WorkPlace;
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

class GUI : public ConvertInfoCallback, public AppGUI, public WorkPlaceGUI {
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
  int GetPitchTestType() const override;
  int GetPitchDecimals() override;
  void RefreshPreviewMethodRadios();
  void RefreshOutputTypeRadios();
  // --- while the program works (GUIGenerationProgress.cpp; the hooks the
  // application calls are declared with AppGUI's below) ---
  int IsOpenWhenGeneratedChecked() const override;
  // loading 1: "images load" text, else "images save"; the dialog opens.
  void ShowProcessingDialog(int loading) override;
  void HideProcessingDialog() override;
  void ShowGenerateProcessingDialog() override;
  void HideGenerateProcessingDialog() override;
  // The fixed output sizes of the anaglyph, GIF, perspectives and pair
  // panels, shown and not editable.
  void RefreshOutputSizeFields() override;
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
  // Combo 45 from the database, the project's lens selected; without a
  // match the first lens is selected, and applied only when the lens
  // set-up type is 1 (own values stay).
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
  int GetSelectedPrintType() const override;
  int GetSelectedPrintImage() const override;
  int IsSelectablePrintChecked() const override;
  int IsPrintCenterXChecked() const override;
  int IsPrintCenterYChecked() const override;
  // Copies across (down) per sheet: 1 with *count set, or 0 without a
  // current printer. fromSettings (may be null) := 1 when the count is the
  // application's stored one rather than what fits.
  int GetPrintCopiesX(std::int32_t* count, std::int32_t* fromSettings) override;
  int GetPrintCopiesY(std::int32_t* count, std::int32_t* fromSettings) override;
  // The copies fields follow their "multiple" boxes; the four flags (array
  // may be null, entries may be null) are cleared.
  void RefreshPrintCopiesFields(int* flags[4]);
  // The recommendations text for the current printer and selected image.
  void RefreshPrintRecommendations();
  void RefreshPrinterOrientation();
  void RefreshPrinterCopies();
  void ClearPrintTypes();
  // The image slider 411 offers one position per image of the selected
  // print type's result list (0..0 without one); its position is kept
  // inside that range.
  void FitPrintImageSlider();

  // --- project refresh (GUIModelNotifications.cpp); OnPhotoSizeChanged
  // rewrites the output size and stereoscope fields after combo 32 or 33 ---
  void RebuildAfterNewProject() override;
  void RebuildAfterProjectLoad() override;
  // Unchecks the thumbnails of the layers and groups (GUILayerSelection.cpp).
  void ClearThumbnailSelection();
  void OnPhotoSizeChanged();

  // --- images panel fields (GUIParameterPanels.cpp) ---
  void RefreshDepthSetupRadios();
  void RefreshHeightMapField(ConvertInfo::Layer* layer);

  // --- drag and drop of thumbnails (GUILayerDrag.cpp) ---
  void SetDragSource(GUIImageButton* source) { m_dragSource = source; }
  GUIImageButton* GetDragSource() const { return m_dragSource; }
  // Follows the drag point (content coordinates of the source's dialog):
  // stores it in that dialog and moves its drop marker. The drop index (a
  // row of the layer list, a column of the surface strip, 0..count), or -1
  // with both markers hidden when a drop there would change nothing.
  int UpdateDropTarget(POINT point);
  // Ends the drag (always); drops the source when the point gives a drop
  // index. 1 when it dropped something.
  int EndDrag(POINT point);
  // Moves the drag source before the item at the drop index as one undo
  // step that keeps the moved items selected, and sets the rebuild flag.
  void DropDraggedItem(int index);

  // --- layer panel (GUILayerPanel.cpp) ---
  // Thumbnail of exactly one of group, layer, surface: hidden, id 0x8000,
  // in the surface list for a surface, else in the layer list. Null when
  // the dialog refuses it.
  ImageButtonsHolder* CreateImageButton(ConvertInfo::LayerGroup* group, ConvertInfo::Layer* layer,
                                        ConvertInfo::Surface* surface);
  // A group's plus box (hidden, 0x4000), or null.
  PlusButtonsHolder* CreatePlusButton(ConvertInfo::LayerGroup* group);
  // A layer's depth box, automatic-depth radio, enable box and name label
  // (hidden), or null when one cannot be added (none is kept then).
  DepthEditBoxHolder* CreateLayerControls(ConvertInfo::Layer* layer);
  // Lays every control out again from the model; clears the rebuild flag.
  void RebuildLayersPanel();
  // The surface strip of the single selected layer; hidden surfaces that
  // were checked are unchecked and, with a step, recorded as deselected.
  void ShowSelectedLayerSurfaces(HistoryGroup* step);
  // Sets the picture of every thumbnail that shows the image again.
  void UpdateImageThumbnails(ConvertInfo::Sublayer* image);
  void OnImageReloaded(ConvertInfo::Sublayer* image) { UpdateImageThumbnails(image); }
  // Sets every picture again.
  void RefreshAllThumbnails();
  // Gives every thumbnail of an item in `model` that shows one of `images`
  // its picture again; one pass over the thumbnails.
  void RefreshThumbnailsShowing(const ConvertInfo& model,
                                const std::unordered_set<const ConvertInfo::Sublayer*>& images);
  // The first holder bound to the group, or the layer, or the surface
  // (null arguments skipped), or null.
  ImageButtonsHolder* FindImageButton(ConvertInfo::LayerGroup* group, ConvertInfo::Layer* layer,
                                      ConvertInfo::Surface* surface);
  PlusButtonsHolder* FindPlusButton(ConvertInfo::LayerGroup* group);
  DepthEditBoxHolder* FindLayerControls(ConvertInfo::Layer* layer);
  // Remove and delete the controls of the first match and free its holder.
  void RemovePlusButton(ConvertInfo::LayerGroup* group);
  void RemoveLayerControls(ConvertInfo::Layer* layer);
  void RemoveImageButton(ImageButtonsHolder* holder);
  // Removes every thumbnail, plus box and control set; frees the holders.
  void ClearLayerControls();
  // Enables and fills the depth boxes; `changed` (may be null) keeps its
  // text unless its layer is the depth reference.
  void RefreshDepthBoxes(GUIDepthEditBox* changed) override;
  // The images panel's surfaces-type radios and mirror box for the layer
  // (null: disabled).
  void RefreshSelectedLayerParams(ConvertInfo::Layer* layer);
  // Layers whose surfaces type no longer fits become normal, recorded at
  // the front of the newest undo step.
  void CheckSurfacesTypes();

  // --- selection (GUILayerSelection.cpp); a null step records nothing ---
  // Returns 1.
  int SelectLayer(HistoryGroup* step, ConvertInfo::Layer* layer, int selected, int exclusive) override;
  void SelectSurface(HistoryGroup* step, ConvertInfo::Surface* surface, int selected);
  // Returns 1.
  int SelectLayerGroup(HistoryGroup* step, ConvertInfo::LayerGroup* group, int selected);
  // Deselection elements of the selected layers and surface at the front of
  // the newest undo step.
  void RecordSelectionCleared();
  // The events of the panel's own controls (id bits 0x8000, 0x4000, 0x2000,
  // 0x10000, 0x20000), for any event code: 1 when the id is one of them
  // (handled), else 0. The dispatcher hands them here.
  int OnLayerPanelEvent(std::uint32_t event, int controlId, VlxGUIControl* control);

  // --- right-click menu of the thumbnails (GUIRightClickMenu.cpp) ---
  // A right-button release at the point (window coordinates) over a
  // thumbnail: clears a selection the thumbnail is not part of (one undo
  // step), opens the menu. 1 when the point was on a thumbnail.
  int OnThumbnailRightClick(POINT point);
  // 1, or the failure of adding an item (the menu stays closed).
  int ShowRightClickMenu(GUIImageButton* thumbnail);
  // The menu's delete item: the item (with the selection it belongs to)
  // goes as one undo step that also restores the selection.
  void DeleteThumbnailItem(GUIImageButton* thumbnail);

  // --- model and history notifications (GUIModelNotifications.cpp) ---
  // The project was emptied (a new one, or one opened in its place): every
  // thumbnail and control set goes with the selection, before a frame can
  // draw a picture of an image that is gone.
  void OnCleared() override;
  void OnLayerGroupAdded(ConvertInfo::LayerGroup* group) override;
  void OnLayerGroupRemoved(ConvertInfo::LayerGroup* group) override;
  void OnLayerAdded(ConvertInfo::Layer* layer) override;
  void OnLayerRemoved(ConvertInfo::Layer* layer) override;
  void OnSurfaceAdded(ConvertInfo::Surface* surface) override;
  void OnSurfaceRemoved(ConvertInfo::Surface* surface) override;
  void OnValueRestored(std::int32_t kind, std::int32_t isRedo, HistoryElement* element) override;

  // --- per-frame work and message routing (GUIFrame.cpp): OnFrameRender
  // brings the panels up to date (deferred rebuild and depth layout, the
  // top bar's slide, the lists' auto-scroll) and draws every dialog;
  // MsgProc hands a message to the dialogs in their priority order (1 when
  // one used it, which keeps it from the work area); SelectPreviewOff
  // fires and checks the preview-off radio 97. Declared with AppGUI below.

  // --- the printer list (GUIPrintPanel.cpp); RefreshData writes every
  // parameter field of every panel from the project and the application
  // (GUIRefreshData.cpp) ---
  void RefreshPrinterList();
  void RefreshData() override;
  void RefreshUpdatesDialog(int state) override;

  // --- ConvertInfoGUI (and the work area's message box) ---
  void ShowMessage(const char* title, const char* text) override;
  // The work area's recorded values report back to the GUI itself.
  HistoryElementTemplateCB* GetHistoryCallback() override { return this; }
  void RemovePrintType(std::int32_t type) override;
  void OnHeightMapSurfaceRemoved(ConvertInfo::Surface* surface) override;

  // --- what the application and the engine ask (AppGUI, NovarConvertGUI)
  // ---
  int MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  int HandleShortcut(UINT message, WPARAM wParam, LPARAM lParam, int ctrl, int alt, int shift) override;
  int IsMouseOverTopBar() override;
  int IsProcessingDialogShown() override;
  void SelectPreviewOff() override;
  void OnImagesReloaded() override;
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
  int layerRowCount = 0;        // rows of the layer list after the last layout
  int visibleSurfaceCount = 0;  // columns of the surface strip
  ThumbnailSlots thumbnailSlots;
  VlxArray<ImageButtonsHolder*> imageButtons;
  VlxArray<PlusButtonsHolder*> plusButtons;
  VlxArray<DepthEditBoxHolder*> depthBoxes;
  // The holders above by the group, layer or surface they show (the first
  // made for it), so that finding one costs the same in any project.
  std::unordered_map<const void*, ImageButtonsHolder*> imageButtonIndex;
  std::unordered_map<const void*, PlusButtonsHolder*> plusButtonIndex;
  std::unordered_map<const void*, DepthEditBoxHolder*> depthBoxIndex;
  // Holders looked at to find the one of a group, layer or surface: held
  // in proportion to the project's size by the tests.
  std::uint64_t layerPanelSteps = 0;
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
  // Sets a thumbnail's picture from the image (null: the placeholder).
  void SetThumbnailPicture(ImageButtonsHolder* holder, ConvertInfo::Sublayer* image);
  // Fills a layer's control set from the layer.
  void FillLayerControls(DepthEditBoxHolder* holder, ConvertInfo::Layer* layer);
  // Checks a group thumbnail when every layer of the group is selected.
  void RefreshGroupThumbnail(ConvertInfo::LayerGroup* group);
  void RefreshGroupThumbnails();
  // Appends the deselection of every checked surface thumbnail (but those
  // of `keep`) to the step and unchecks and hides them.
  void HideSurfaceThumbnails(HistoryGroup* step, ConvertInfo::Layer* keep);
  WorkPlace* GetWorkPlace() const;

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
  void Browse(std::uint32_t outputType, const VlxFileToOpenFormatDesc* rows, int rowCount, VlxGUIDialog* dialog,
              int targetId, int saveBoxId);
  // A result name typed into `box` for the model's fixed field `field`:
  // stored whole when it fits; a longer one is never cut: the field is
  // emptied and a notice says why, once as the text grows past the limit.
  void StoreTypedOutputName(VlxGUIEditBox* box, char* field);
  // Shows the notice that `path` is too long to be used.
  void ShowPathTooLong(const char* path);
  void OnLensTypeChosen();
  int GetPrintCopies(int across, int* count, int* fromSettings);
  // With a selected image: fits it to the current printer and appends an
  // element that restores its list's page offset.
  void AppendPageOffsetElement(HistoryGroup* step);
  void OnStereoscopeFieldEvent(int id);
  // While recording: an edit-box step from the box's last accepted text
  // (the text before the first refused keystroke of the edit, else its
  // previous text) to its text. Ends the box's refused edit. 1 when a step
  // was recorded (not when the text is the accepted one again).
  int RecordEdit(VlxGUIEditBox* box);
  // The text an accepted keystroke in `box` replaces for undo: the text
  // before the edit's refused keystrokes, else the box's previous text.
  // Ends the box's refused edit.
  std::string TakeAcceptedText(VlxGUIEditBox* box);
  // Ends the refused edit of `box` (one being removed, or one accepted):
  // its accepted text goes to *acceptedText when one was kept and that is
  // not null.
  void ForgetRefusedEdit(VlxGUIEditBox* box, std::string* acceptedText = nullptr);
  // A number typed into `box`: 1 with *value set when the text reads as a
  // finite number within `range`. Otherwise 0 and nothing is stored: the
  // first refused keystroke of an edit shows the out-of-range notice with
  // the range, and Enter (`event` the edit box's string event) puts back
  // the last accepted text.
  int ReadTypedNumber(VlxGUIEditBox* box, std::uint32_t event, const value_ranges::Range& range, double* value);
  // Counts a refused keystroke of `box`: the first of the box's edit
  // remembers the text it replaced; the first of a run in one box shows
  // `notice`.
  void RefuseKeystroke(VlxGUIEditBox* box, const char* notice);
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
  // The user answered "No" to the save question: the pending command runs
  // once without asking again, and the project stays marked modified until
  // another project actually replaced it.
  int m_skipSaveQuestion = 0;
  // Every edit box whose edit has refused keystrokes, with its last
  // accepted text: undo goes back to that text, whichever boxes were
  // edited in between. The box whose refused run the notice was last shown
  // for: one notice per run.
  std::unordered_map<VlxGUIEditBox*, std::string> m_acceptedTexts;
  VlxGUIEditBox* m_refusedBox = nullptr;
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
  // Each panel's x as the first frame found it; the slide offsets it.
  std::vector<std::pair<VlxGUIDialog*, int>> m_homeX;
};
