// Building the interface: the dialogs in their order, their controls from
// the catalogue tables, the top bar with its headers, and the three panel
// managers.
#include <cstring>

#include "framework/VlxErrorLog.h"
#include "framework/VlxStringTable.h"
#include "model/ConvertInfo.h"
#include "render/VlxEffect.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUIListBox.h"
#include "render/VlxGUIProgressBar.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUISlider.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxGUIStaticColor.h"
#include "render/VlxGUIStaticTexture.h"
#include "ui/DoubleStaticColorWithRedirect.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUICatalogue.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIColorChangeBackground0.h"
#include "ui/GUIColorChangeBackground1.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIInformationMessage.h"
#include "ui/GUISkin.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"

namespace {

// Gives an empty string for an entry without text. A kCatLiteral entry's text is shown as it
// stands. Any other text is a key looked up in the string table, and the result is empty when no
// table is loaded.
const char* LookUp(const CatalogueEntry& e) {
  if (!e.text) return "";
  if (e.flags & kCatLiteral) return e.text;
  const VlxStringTable* table = GetStringTable();
  return table ? table->Find(e.text) : "";
}

// Writes the colour into the font colour of the control's first two elements, for the normal,
// focus, mouse-over and pressed states only. A missing element is skipped, and any other state
// keeps its colour.
void SetTextColor(VlxGUIControl* c, std::uint32_t color) {
  for (std::uint32_t i = 0; i < 2; ++i)
    if (VlxGUIElement* e = c->GetElement(i))
      for (std::uint32_t s : {VLX_GUI_STATE_NORMAL, VLX_GUI_STATE_FOCUS, VLX_GUI_STATE_MOUSEOVER,
                              VLX_GUI_STATE_PRESSED})
        e->fontColor.states[s] = color;
}

// Adds a highlight and hands it back; the caller resolves the target.
HRESULT AddHighlight(VlxGUIDialog* dialog, int id, const CatalogueRect& r, DoubleStaticColorWithRedirect** out) {
  // The highlight's id, position and size are set before its rectangles are updated and its normal
  // and hover colours applied. If AddControl fails, the highlight is deleted, *out is left
  // untouched and the error is returned. On success the dialog holds it, and it redirects nowhere
  // until the caller calls SetRedirect.
  auto* h = new DoubleStaticColorWithRedirect(dialog);
  h->id = id;
  h->x = r.x;
  h->y = r.y;
  h->width = r.w;
  h->height = r.h;
  h->UpdateRects();
  h->SetColors(kHighlightNormal, kHighlightHover);
  const HRESULT hr = dialog->AddControl(h);
  if (hr < 0) {
    delete h;
    return hr;
  }
  *out = h;
  return 0;
}

// A colour-picking slider: no track of its own (it lies on its
// background), a thumb of the given size and rectangle.
void PickerSlider(VlxGUIDialog* dialog, int id, int axes, int thumbW, int thumbH, const RECT& thumbRect) {
  // A slider that is missing under this id and type is skipped without error. Element 0, the
  // track, gets no texture rectangle, and element 1, the thumb, gets thumbRect.
  auto* slider = static_cast<VlxGUISlider*>(dialog->GetControlOfType(id, VLX_GUI_SLIDER));
  if (!slider) return;
  slider->SetAxes(axes);
  slider->SetButtonSize(thumbW, thumbH);
  VlxGUIElement track{}, thumb{};
  track.SetTexture(0, nullptr);
  thumb.SetTexture(0, &thumbRect);
  slider->SetElement(0, &track);
  slider->SetElement(1, &thumb);
}

}  // namespace

// Walks the table's entries in order and adds at most one control per entry. A failed add of a
// highlight, static colour, hue strip or saturation square aborts with its error. Any other failed
// add just leaves no control for that entry. Entries flagged kCatShiftD move down by d: an entry
// at y 100 with d 23 lands at 123. Highlight targets are resolved only after every control exists.
HRESULT GUI::Build(VlxGUIDialog* dialog, const CatalogueDialog& table, int d) {
  // Without an application, separate DPI counts as off, so kCatSeparateDpi entries are skipped.
  const bool separate = m_application && m_application->GetUseSeparateDPI();
  struct Pending {
    DoubleStaticColorWithRedirect* highlight;
    const CatalogueEntry* entry;
  };
  // Holds each highlight whose target still has to be found, with its entry. A target may come
  // later in the table, so it can only be looked up after the loop.
  VlxArray<Pending> pending;
  for (const CatalogueEntry& e : table.entries) {
    if ((e.flags & kCatSeparateDpi) && !separate) continue;
    const int x = e.rect.x, y = e.rect.y + ((e.flags & kCatShiftD) ? d : 0), w = e.rect.w, h = e.rect.h;
    const char* text = LookUp(e);
    VlxGUIControl* c = nullptr;
    HRESULT hr = 0;
    switch (e.kind) {
      case CatalogueKind::Button: {
        // A dialog button gets a highlight of id 0 at its rectangle, added before the button
        // itself. Its redirect to the button is set after the loop.
        if (e.look == CatalogueLook::DialogButton) {
          DoubleStaticColorWithRedirect* behind = nullptr;
          hr = AddHighlight(dialog, 0, {x, y, w, h}, &behind);
          if (hr < 0) return hr;
          pending.Add({behind, &e});
        }
        VlxGUIButton* b = nullptr;
        // The result of AddButton is not checked; on failure b stays null and the entry is skipped
        // at the check after the switch.
        dialog->AddButton(e.id, text, x, y, w, h, 0, false, &b);
        c = b;
        break;
      }
      case CatalogueKind::Static: {
        VlxGUIStatic* s = nullptr;
        dialog->AddStatic(e.id, text, x, y, w, h, false, &s);
        c = s;
        break;
      }
      case CatalogueKind::CheckBox: {
        VlxGUICheckBox* b = nullptr;
        dialog->AddCheckBox(e.id, text, x, y, w, h, (e.flags & kCatChecked) != 0, 0, false, &b);
        c = b;
        break;
      }
      case CatalogueKind::Radio: {
        VlxGUIRadioButton* r = nullptr;
        dialog->AddRadioButton(e.id, static_cast<std::uint32_t>(e.param), text, x, y, w, h,
                               (e.flags & kCatChecked) != 0, 0, false, &r);
        c = r;
        break;
      }
      case CatalogueKind::Combo: {
        VlxGUIComboBox* b = nullptr;
        dialog->AddComboBox(e.id, x, y, w, h, 0, false, &b);
        c = b;
        break;
      }
      case CatalogueKind::Edit: {
        VlxGUIEditBox* b = nullptr;
        dialog->AddEditBox(e.id, text, x, y, w, h, false, &b);
        if (b) {
          // For edit boxes, e.param is the input filter.
          b->SetInputFilter(e.param);
          gui_controls::SetTextInset(b);
        }
        c = b;
        break;
      }
      case CatalogueKind::List: {
        VlxGUIListBox* b = nullptr;
        dialog->AddListBox(e.id, x, y, w, h, 0, &b);
        c = b;
        break;
      }
      case CatalogueKind::Slider: {
        VlxGUISlider* s = nullptr;
        // For sliders and progress bars, e.param, e.maximum and e.value go in as the three range
        // arguments, in that order.
        dialog->AddSlider(e.id, x, y, w, h, e.param, e.maximum, e.value, false, &s);
        c = s;
        break;
      }
      case CatalogueKind::Progress: {
        VlxGUIProgressBar* p = nullptr;
        dialog->AddProgressBar(e.id, x, y, w, h, e.param, e.maximum, e.value, false, &p);
        c = p;
        break;
      }
      case CatalogueKind::StaticTexture: {
        // e.texture holds the source rectangle in RECT's order: left, top, right, bottom.
        const RECT r{e.texture[0], e.texture[1], e.texture[2], e.texture[3]};
        VlxGUIStaticTexture* t = nullptr;
        dialog->AddStaticTexture(e.id, x, y, w, h, &r, false, &t);
        c = t;
        break;
      }
      case CatalogueKind::StaticColor: {
        VlxGUIStaticColor* s = nullptr;
        hr = dialog->AddStaticColor(e.id, e.color, x, y, w, h, false, &s);
        if (hr < 0) return hr;
        c = s;
        break;
      }
      case CatalogueKind::Highlight: {
        DoubleStaticColorWithRedirect* hl = nullptr;
        hr = AddHighlight(dialog, e.id, {x, y, w, h}, &hl);
        if (hr < 0) return hr;
        // A highlight with targetId 0 gets no redirect and is not queued.
        if (e.targetId) pending.Add({hl, &e});
        c = hl;
        break;
      }
      case CatalogueKind::HueStrip: {
        auto* strip = new GUIColorChangeBackground0(dialog);
        strip->id = e.id;
        strip->SetLocation(x, y);
        strip->SetSize(w, h);
        if ((hr = dialog->AddControl(strip)) < 0) {
          delete strip;
          return hr;
        }
        c = strip;
        break;
      }
      case CatalogueKind::SaturationSquare: {
        _VlxEffect* effect = nullptr;
        VLX_LOG(6, "GUI::Init::CreateCustomsEffect");
        // The effect's creation result is not checked. Without an application, the effect stays
        // null and the square is built with a null effect.
        if (m_application) m_application->CreateEffect(kCustomsEffectFile, &effect, 1);
        auto* square = new GUIColorChangeBackground1(dialog, effect);
        square->id = e.id;
        square->SetLocation(x, y);
        square->SetSize(w, h);
        if ((hr = dialog->AddControl(square)) < 0) {
          delete square;
          return hr;
        }
        c = square;
        break;
      }
    }
    if (!c) continue;  // a plain add that failed leaves no control
    // Common styling after creation. A non-negative e.format becomes the text format of the first
    // two elements. A nonzero e.color recolours the text of statics and combos only; for other
    // kinds the colour is used elsewhere or ignored.
    ApplyGUILook(c, e.look);
    if (e.format >= 0)
      for (std::uint32_t i = 0; i < 2; ++i)
        if (VlxGUIElement* el = c->GetElement(i)) el->textFormat = static_cast<std::uint32_t>(e.format);
    if (e.color && (e.kind == CatalogueKind::Static || e.kind == CatalogueKind::Combo)) SetTextColor(c, e.color);
    // Only buttons read kCatNoPressShift, which turns off the press shift, and kCatOffsetText230,
    // which moves the text 230 pixels to the right.
    if (auto* b = dynamic_cast<VlxGUIButton*>(c)) {
      if (e.flags & kCatNoPressShift) b->shiftOnPress = 0;
      if (e.flags & kCatOffsetText230) b->SetTextOffset(230, 0);
    }
    if (e.flags & kCatHidden) c->SetVisible(false);
    if (e.flags & kCatDisabled) c->SetEnabled(false);
  }
  // Highlights point at controls made after them.
  for (std::uint32_t i = 0; i < pending.GetCount(); ++i) {
    // A dialog button's highlight redirects to the button with the same id. A Highlight entry
    // redirects to its targetId of targetKind, translated to the toolkit's kind. A target that is
    // not found gives SetRedirect null.
    const CatalogueEntry& e = *pending[i].entry;
    const bool self = e.kind == CatalogueKind::Button;  // a dialog button's own highlight
    const int id = self ? e.id : e.targetId;
    const std::uint32_t kind = CatalogueToolkitKind(self ? CatalogueKind::Button : e.targetKind);
    pending[i].highlight->SetRedirect(dialog->GetControlOfType(id, kind));
  }
  return 0;
}

// Only allocates the dialogs, three of them MoveImageDialog; their controls come from
// BuildControls, which needs these pointers set first. keyboardInput is set on nine named dialogs
// and on every output panel, and the others keep their default.
HRESULT GUI::CreateDialogs() {
  projectMenu = new GUIDialogNewDesign(this);
  informationMenu = new GUIDialogNewDesign(this);
  parametersPanel = new GUIDialogNewDesign(this);
  imagesPanel = new GUIDialogNewDesign(this);
  layerList = new MoveImageDialog(this);
  surfaceList = new MoveImageDialog(this);
  generationPanel = new GUIDialogNewDesign(this);
  printPanel = new GUIDialogNewDesign(this);
  pitchTestPanel = new GUIDialogNewDesign(this);
  rightClickMenu = new GUIDialogNewDesign(this);
  fullScreenHint = new GUIDialogNewDesign(this);
  messageBox = new GUIDialogNewDesign(this);
  preferencesDialog = new GUIDialogNewDesign(this);
  lensDatabaseDialog = new GUIDialogNewDesign(this);
  lensEditDialog = new GUIDialogNewDesign(this);
  for (GUIDialogNewDesign*& panel : outputPanels) panel = new GUIDialogNewDesign(this);
  saveChangesDialog = new GUIDialogNewDesign(this);
  colourEditor = new GUIDialogNewDesign(this);
  customImageList = new MoveImageDialog(this);
  updatesDialog = new GUIDialogNewDesign(this);
  versionDescriptionDialog = new GUIDialogNewDesign(this);
  for (VlxGUIDialog* d : {static_cast<VlxGUIDialog*>(parametersPanel), static_cast<VlxGUIDialog*>(layerList),
                          static_cast<VlxGUIDialog*>(printPanel), static_cast<VlxGUIDialog*>(pitchTestPanel),
                          static_cast<VlxGUIDialog*>(lensEditDialog), static_cast<VlxGUIDialog*>(colourEditor),
                          static_cast<VlxGUIDialog*>(customImageList), static_cast<VlxGUIDialog*>(updatesDialog),
                          static_cast<VlxGUIDialog*>(versionDescriptionDialog)})
    d->keyboardInput = true;
  for (GUIDialogNewDesign* panel : outputPanels) panel->keyboardInput = true;
  processingDialog = new GUIDialogNewDesign(this);
  informationMessage = new GUIInformationMessage(this);
  return 0;
}

// Must run before BuildPanelManagers, which places the header highlights found here. The top bar
// gets scroll bars off and one background colour for all four arguments. The bottom bar gets only
// Init and the callback before its table is built.
HRESULT GUI::BuildTopBar() {
  topBar = new GUIDialogNewDesign(this);
  topBar->Init(m_manager);
  topBar->scrollBarsOff = 1;
  topBar->SetCallback(&GUI::OnControlEventCallback, this);
  topBar->SetBackgroundColors(kTopBarBackground, kTopBarBackground, kTopBarBackground, kTopBarBackground);
  HRESULT hr = Build(topBar, kCatalogueTopBar);
  if (hr < 0) return hr;
  // The two header highlights are the first two highlights of the table.
  DoubleStaticColorWithRedirect* found[2] = {nullptr, nullptr};
  int n = 0;
  // Counts every DoubleStaticColorWithRedirect in control order, including those behind dialog
  // buttons, so the table's order decides which two are the headers.
  for (std::uint32_t i = 0; i < topBar->controls.GetCount() && n < 2; ++i)
    if (auto* h = dynamic_cast<DoubleStaticColorWithRedirect*>(topBar->controls[i])) found[n++] = h;
  projectHeaderHighlight = found[0];
  informationHeaderHighlight = found[1];
  if (informationHeaderHighlight) {
    // informationHeaderOffsets keeps the caption's x, y, then checkbox 2's x, y relative to the
    // highlight. For example, a highlight at (0, 100) and a caption at (30, 104) give 30 and 4. A
    // missing control leaves its pair unchanged.
    VlxGUIControl* caption = topBar->GetControlOfType(26, VLX_GUI_STATIC);
    VlxGUIControl* box = topBar->GetControlOfType(2, VLX_GUI_CHECKBOX);
    const int hx = informationHeaderHighlight->x, hy = informationHeaderHighlight->y;
    if (caption) {
      informationHeaderOffsets[0] = caption->x - hx;
      informationHeaderOffsets[1] = caption->y - hy;
    }
    if (box) {
      informationHeaderOffsets[2] = box->x - hx;
      informationHeaderOffsets[3] = box->y - hy;
    }
  }
  bottomBar = new GUIDialogNewDesign(this);
  bottomBar->Init(m_manager);
  bottomBar->SetCallback(&GUI::OnControlEventCallback, this);
  return Build(bottomBar, kCatalogueBottomBar);
}

// The table is built first so sliders 613 and 615 exist. 613 gets a 40 by 9 thumb from
// (2,280)-(42,289). 615 gets a 13 by 13 thumb from (5,300)-(18,313).
HRESULT GUI::BuildColourEditor() {
  HRESULT hr = Build(colourEditor, kCatalogueColourEditor);
  if (hr < 0) return hr;
  PickerSlider(colourEditor, 613, 2, 40, 9, {2, 280, 42, 289});
  PickerSlider(colourEditor, 615, 3, 13, 13, {5, 300, 18, 313});
  return 0;
}

// Needs CreateDialogs to have run. The top bar is built first, then the plain tables, the seven
// output panels, the parameters panel and the colour editor. Sizes, combo items and backgrounds
// are set after all of these.
HRESULT GUI::BuildControls() {
  HRESULT hr = BuildTopBar();
  if (hr < 0) return hr;
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  // HorizontalPhoto 1 gives 1 and any other value gives 0; without a model the photo counts as
  // landscape.
  const int landscape = model ? model->HorizontalPhoto == 1 : 1;
  // d is 23 with separate DPI, else 0. Only the parameters panel's flagged entries and
  // pitchTestPanelTop take it.
  const int d = m_application && m_application->GetUseSeparateDPI() ? 23 : 0;

  struct Plain {
    VlxGUIDialog* dialog;
    const CatalogueDialog* table;
  };
  const Plain plain[] = {
      {projectMenu, &kCatalogueProjectMenu},
      {informationMenu, &kCatalogueInformationMenu},
      {imagesPanel, &kCatalogueImagesPanel},
      {generationPanel, &kCatalogueGenerationPanel},
      {printPanel, &kCataloguePrintPanel},
      {pitchTestPanel, &kCataloguePitchTestPanel},
      {messageBox, &kCatalogueMessageBox},
      {saveChangesDialog, &kCatalogueSaveChanges},
      {processingDialog, &kCatalogueProcessing},
      {informationMessage, &kCatalogueInformationMessage},
      {fullScreenHint, &kCatalogueFullScreenHint},
      {updatesDialog, &kCatalogueUpdates},
      {preferencesDialog, &kCataloguePreferences},
      {lensDatabaseDialog, &kCatalogueLensDatabase},
      {lensEditDialog, &kCatalogueLensEdit},
  };
  for (const Plain& p : plain)
    if ((hr = Build(p.dialog, *p.table)) < 0) return hr;
  // The bound 7 must match the sizes of outputPanels, kCatalogueOutputPanels and
  // kOutputPanelHeight. Every panel is 370 wide, with its own height.
  for (int i = 0; i < 7; ++i) {
    if ((hr = Build(outputPanels[i], kCatalogueOutputPanels[i])) < 0) return hr;
    outputPanels[i]->width = 370;
    outputPanels[i]->height = kOutputPanelHeight[i];
  }
  if ((hr = Build(parametersPanel, kCatalogueParametersPanel, d)) < 0) return hr;
  if ((hr = BuildColourEditor()) < 0) return hr;

  // The resolution label names the direction with separate resolutions.
  if (d) {
    const VlxStringTable* t = GetStringTable();
    for (std::uint32_t i = 0; i < parametersPanel->controls.GetCount(); ++i) {
      VlxGUIControl* c = parametersPanel->controls[i];
      // The label is found by its position, x 45 and y 46, not by id, so moving that entry in the
      // table stops the relabel. With no string table the text becomes empty.
      if (c->type == VLX_GUI_STATIC && c->y == 46 && c->x == 45)
        static_cast<VlxGUIStatic*>(c)->SetText(t ? t->Find("gui_resolution_cross") : "");
    }
  }
  // Photo size: the two combos always show opposite items.
  for (int id : {32, 33}) {
    // Each combo gets "100" and "150", with the number itself as item data. For landscape, id 32
    // gives (true == true) and selects index 1 ("150"), while id 33 gives (false == true) and
    // selects index 0 ("100"). Portrait swaps them.
    auto* combo = static_cast<VlxGUIComboBox*>(parametersPanel->GetControlOfType(id, VLX_GUI_COMBOBOX));
    if (!combo) continue;
    combo->AddItem("100", reinterpret_cast<void*>(std::uintptr_t{100}));
    combo->AddItem("150", reinterpret_cast<void*>(std::uintptr_t{150}));
    const bool wide = (id == 32) == (landscape != 0);
    combo->SetSelectedByIndex(wide ? 1 : 0);
  }
  // 373 without separate DPI, 396 with it.
  pitchTestPanelTop = 373 + d;
  parametersPanel->x = 0;
  parametersPanel->y = 0;
  parametersPanel->width = 370;
  parametersPanel->height = 200;
  pitchTestPanel->width = 370;
  pitchTestPanel->height = 178;
  for (VlxGUIDialog* menu : {static_cast<VlxGUIDialog*>(projectMenu), static_cast<VlxGUIDialog*>(informationMenu)}) {
    menu->width = 370;
    // 1 + 23 * 4 = 93 pixels.
    menu->height = 1 + 23 * 4;
  }
  for (VlxGUIDialog* panel : {static_cast<VlxGUIDialog*>(imagesPanel), static_cast<VlxGUIDialog*>(generationPanel),
                              static_cast<VlxGUIDialog*>(printPanel)})
    panel->width = 370;

  // Pitch-test type.
  pitchTestTypeCombo = static_cast<VlxGUIComboBox*>(pitchTestPanel->GetControlOfType(291, VLX_GUI_COMBOBOX));
  // Each item's data is its index 0, 1 or 2, so the selected type equals the selected index. With
  // no string table the items have empty text.
  if (pitchTestTypeCombo) {
    const VlxStringTable* t = GetStringTable();
    const char* items[3] = {"gui_pitch_test_type_normal", "gui_pitch_test_type_exact", "gui_pitch_test_type_custom"};
    for (std::uintptr_t i = 0; i < 3; ++i)
      pitchTestTypeCombo->AddItem(t ? t->Find(items[i]) : "", reinterpret_cast<void*>(i));
    pitchTestTypeCombo->SetDropDownFullWidth(1);
    pitchTestTypeCombo->SetSelectedByIndex(0);
  }
  // Printer and print-type combos.
  for (int id : {400, 406}) {
    // The printer and print-type combos get a 230-pixel drop-down and 10-pixel text margins on the
    // left and right.
    if (auto* combo = static_cast<VlxGUIComboBox*>(printPanel->GetControlOfType(id, VLX_GUI_COMBOBOX))) {
      combo->SetDropDownWidth(230);
      combo->SetTextMarginLeft(10);
      combo->SetTextMarginRight(10);
    }
  }
  // Layer and surface lists: 220 x 360, only their hidden drop markers.
  for (MoveImageDialog* list : {layerList, surfaceList}) {
    list->width = 220;
    list->height = 360;
    list->SetBackgroundColors(kListBackground, kListBackground, kListBackground, kListBackground);
  }
  // Both drop markers use the 5 by 5 source area (250,5)-(255,10), stretched to an 85 by 3 bar for
  // layers and a 3 by 35 bar for surfaces. They are added straight to the lists with id 0 and stay
  // hidden until UpdateDropTarget shows them.
  const RECT marker{250, 5, 255, 10};
  layerList->AddStaticTexture(0, 0, 0, 85, 3, &marker, false, &layerDropMarker);
  surfaceList->AddStaticTexture(0, 0, 0, 3, 35, &marker, false, &surfaceDropMarker);
  if (layerDropMarker) layerDropMarker->SetVisible(false);
  if (surfaceDropMarker) surfaceDropMarker->SetVisible(false);
  layerList->extraContentHeight = 10;
  surfaceList->extraContentWidth = 10;
  surfaceList->extraContentHeight = 1;
  // The custom image list and the version description scroll.
  customImageList->SetBackgroundColors(kListBackground, kListBackground, kListBackground, kListBackground);
  customImageList->extraContentHeight = 10;

  // Backgrounds of the floating dialogs.
  for (VlxGUIDialog* m : {static_cast<VlxGUIDialog*>(messageBox), static_cast<VlxGUIDialog*>(saveChangesDialog),
                          static_cast<VlxGUIDialog*>(processingDialog), static_cast<VlxGUIDialog*>(updatesDialog),
                          static_cast<VlxGUIDialog*>(preferencesDialog),
                          static_cast<VlxGUIDialog*>(lensDatabaseDialog), static_cast<VlxGUIDialog*>(lensEditDialog),
                          static_cast<VlxGUIDialog*>(colourEditor), static_cast<VlxGUIDialog*>(informationMessage)})
    m->SetBackgroundColors(kModalBackground, kModalBackground, kModalBackground, kModalBackground);
  // The right-click menu has its own background colour and a width of 230; its height is not set
  // here.
  rightClickMenu->SetBackgroundColors(kRightClickBackground, kRightClickBackground, kRightClickBackground,
                                      kRightClickBackground);
  rightClickMenu->width = 230;
  messageBox->width = kSizeMessageBox.width;
  messageBox->height = kSizeMessageBox.height;
  informationMessage->width = kSizeInformationMessage.width;
  informationMessage->height = kSizeInformationMessage.height;
  fullScreenHint->width = 400;
  fullScreenHint->height = 30;
  // The processing bar shows its colours at once.
  if (VlxGUIControl* bar = processingDialog->GetControlOfType(384, VLX_GUI_PROGRESSBAR))
    for (std::uint32_t i = 0; i < 2; ++i)
      if (VlxGUIElement* e = bar->GetElement(i)) {
        e->textureColor.SetCurrent(VLX_GUI_STATE_NORMAL);
        e->fontColor.SetCurrent(VLX_GUI_STATE_NORMAL);
      }
  return 0;
}

// Must run after BuildTopBar and BuildControls, which set the header highlights and build the
// panels. Main-panel elements go in this order: project header, project menu tied to checkbox 1,
// the 1-pixel separator, information header, information menu tied to checkbox 2. Then, for each
// of the four panels, the separator before it (none before the first), header button 3 to 6, and
// the panel.
void GUI::BuildPanelManagers() {
  using E = ResizebleWindowManager::RWM_Element;
  m_mainPanels = new ResizebleWindowManager(topBar, -1);
  m_pitchTestPanels = new ResizebleWindowManager(parametersPanel, -1);
  m_outputPanels = new ResizebleWindowManager(generationPanel, 230);

  // Separators in table order: three 13-pixel ones, then the 1-pixel one.
  VlxGUIControl* separators[4] = {};
  int n = 0;
  // Separators are the top bar's static-colour controls that are not highlights, in control order.
  // separators[0] to [2] fall between the four panels and separators[3] after the project menu. A
  // missing one is skipped.
  for (std::uint32_t i = 0; i < topBar->controls.GetCount() && n < 4; ++i)
    if (topBar->controls[i]->type == VLX_GUI_STATIC_COLOR &&
        !dynamic_cast<DoubleStaticColorWithRedirect*>(topBar->controls[i]))
      separators[n++] = topBar->controls[i];
  auto* box1 = static_cast<VlxGUICheckBox*>(topBar->GetControlOfType(1, VLX_GUI_CHECKBOX));
  auto* box2 = static_cast<VlxGUICheckBox*>(topBar->GetControlOfType(2, VLX_GUI_CHECKBOX));
  ResizebleWindowManager& m = *m_mainPanels;
  m.AddElement(E::ForControl(projectHeaderHighlight));
  m.AddElement(E::ForDialog(projectMenu, 0, box1));
  if (separators[3]) m.AddElement(E::ForControl(separators[3]));
  m.AddElement(E::ForControl(informationHeaderHighlight));
  m.AddElement(E::ForDialog(informationMenu, 0, box2));
  const int headers[4] = {3, 4, 5, 6};
  VlxGUIDialog* panels[4] = {parametersPanel, imagesPanel, generationPanel, printPanel};
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && separators[i - 1]) m.AddElement(E::ForControl(separators[i - 1]));
    m.AddElement(E::ForControl(topBar->GetControlOfType(headers[i], VLX_GUI_BUTTON)));
    m.AddElement(E::ForDialog(panels[i], 1));
  }
  m_pitchTestPanels->AddElement(E::ForDialog(pitchTestPanel, 0));
  for (GUIDialogNewDesign* panel : outputPanels) m_outputPanels->AddElement(E::ForDialog(panel, 1));
}
