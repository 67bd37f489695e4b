// The catalogue against the GUI that Init builds: every control of every
// table exists in its dialog with its id, kind, text, rectangle, group and
// starting state; highlights point at their targets; and no two clickable
// controls of one dialog lie over each other unless stacked on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/MessageBox.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIStaticTexture.h"
#include "render/VlxGUIProgressBar.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUISlider.h"
#include "render/VlxGUIStatic.h"
#include "ui/DoubleStaticColorWithRedirect.h"
#include "ui/GUIColorChangeBackground0.h"
#include "ui/GUIColorChangeBackground1.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIInformationMessage.h"
#include "ui/GUITestSupport.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"

namespace {

using gui_test::ExpectedText;
using gui_test::GUIFixture;
using gui_test::TextureSource;

// Converts a catalogue kind to the toolkit's type code through CatalogueToolkitKind, for
// comparison with a control's type field.
std::uint32_t Kind(CatalogueKind k) { return CatalogueToolkitKind(k); }

// A highlight is recognised by its class alone, whatever its type code. A plain static colour must
// have the static-colour code and must not be a highlight, so a highlight can never stand in for a
// listed static colour.
bool KindMatches(const CatalogueEntry& e, VlxGUIControl* c) {
  switch (e.kind) {
    case CatalogueKind::Highlight: return dynamic_cast<DoubleStaticColorWithRedirect*>(c) != nullptr;
    case CatalogueKind::StaticColor:
      return c->type == VLX_GUI_STATIC_COLOR && !dynamic_cast<DoubleStaticColorWithRedirect*>(c);
    default: return c->type == Kind(e.kind);
  }
}

// Static text may be null and then reads as empty; edit boxes report their edited text, and every
// other control its caption.
std::string TextOf(VlxGUIControl* c) {
  if (c->type == VLX_GUI_STATIC) {
    auto* s = static_cast<VlxGUIStatic*>(c);
    return s->text ? s->text : "";
  }
  if (c->type == VLX_GUI_EDITBOX) return static_cast<VlxGUIEditBox*>(c)->GetText();
  return c->caption;
}

class CatalogueTest : public GUIFixture {
 protected:
  // The dialog a table describes.
  VlxGUIDialog* DialogOf(const CatalogueDialog* t) {
    // Pairs each single-dialog table with the dialog Init built for it; the seven output panels
    // are matched separately, by their index in kCatalogueOutputPanels.
    GUI& g = *gui;
    const std::pair<const CatalogueDialog*, VlxGUIDialog*> map[] = {
        {&kCatalogueTopBar, g.topBar},
        {&kCatalogueBottomBar, g.bottomBar},
        {&kCatalogueProjectMenu, g.projectMenu},
        {&kCatalogueInformationMenu, g.informationMenu},
        {&kCatalogueParametersPanel, g.parametersPanel},
        {&kCatalogueImagesPanel, g.imagesPanel},
        {&kCatalogueGenerationPanel, g.generationPanel},
        {&kCataloguePrintPanel, g.printPanel},
        {&kCataloguePitchTestPanel, g.pitchTestPanel},
        {&kCatalogueMessageBox, g.messageBox},
        {&kCatalogueSaveChanges, g.saveChangesDialog},
        {&kCatalogueProcessing, g.processingDialog},
        {&kCatalogueInformationMessage, g.informationMessage},
        {&kCatalogueFullScreenHint, g.fullScreenHint},
        {&kCatalogueUpdates, g.updatesDialog},
        {&kCataloguePreferences, g.preferencesDialog},
        {&kCatalogueLensDatabase, g.lensDatabaseDialog},
        {&kCatalogueLensEdit, g.lensEditDialog},
        {&kCatalogueColourEditor, g.colourEditor},
    };
    for (const auto& [table, dialog] : map)
      if (table == t) return dialog;
    for (int i = 0; i < 7; ++i)
      if (t == &kCatalogueOutputPanels[i]) return g.outputPanels[i];
    // For a table in neither list this gives null, and CheckTable then stops on its assertion.
    return nullptr;
  }

  // The controls whose state Init sets from the project and the
  // application after building them.
  static bool WrittenFromProject(const CatalogueDialog* table, int id) {
    // For these ids the enabled and checked states come from the project, not from the table's
    // flags. In the parameters panel that means 34 to 47 except 40, plus 50, 51 and 52.
    if (table == &kCatalogueParametersPanel)
      return (id >= 34 && id <= 47 && id != 40) || id == 50 || id == 51 || id == 52;
    if (table == &kCatalogueImagesPanel) return id == 68 || id == 69;
    if (table == &kCatalogueGenerationPanel) return id == 273 || (id >= 276 && id <= 278);
    if (table == &kCataloguePitchTestPanel) return id == 294 || id == 295;
    // The print header follows the printer list (GUIPrintPanel_test).
    if (table == &kCatalogueTopBar) return id == 6;
    // These ranges hold for every output panel alike: 129 to 146 and 336 to 353. The stereoscope
    // panel's 147 and 354 to 359 fall outside them, so those controls are checked against their
    // flags.
    for (const CatalogueDialog& panel : kCatalogueOutputPanels)
      if (table == &panel) return (id >= 129 && id <= 146) || (id >= 336 && id <= 353);
    return false;
  }

  // Walks one table against its dialog.
  void CheckTable(const CatalogueDialog* table, int separate) {
    // With separate resolutions an extra row is added, and entries flagged kCatShiftD move down 23
    // pixels; the same 23 shows in pitchTestPanelTop going from 373 to 396.
    const int d = separate ? 23 : 0;
    VlxGUIDialog* dialog = DialogOf(table);
    ASSERT_NE(dialog, nullptr) << table->name;
    // Each control can match only one entry, so two identical entries need two controls in the
    // dialog.
    std::set<VlxGUIControl*> used;
    for (const CatalogueEntry& e : table->entries) {
      // An entry flagged kCatSeparateDpi is expected only when separate resolutions are on;
      // without them it must be absent.
      const bool exists = !(e.flags & kCatSeparateDpi) || separate;
      const int y = e.rect.y + ((e.flags & kCatShiftD) ? d : 0);
      // For a placed entry the dialog's own layout sets the position, so it is matched on id and
      // kind alone.
      const bool placed = (e.flags & kCatPlaced) != 0;
      VlxGUIControl* found = nullptr;
      // The search takes the first unused control with the entry's id and kind and, unless the
      // entry is placed, its exact rectangle. Entries with id 0 are told apart only by that
      // rectangle.
      for (std::uint32_t i = 0; i < dialog->controls.GetCount() && !found; ++i) {
        VlxGUIControl* c = dialog->controls[i];
        if (used.count(c) || c->id != e.id || !KindMatches(e, c)) continue;
        if (!placed && (c->x != e.rect.x || c->y != y || c->width != e.rect.w || c->height != e.rect.h)) continue;
        found = c;
      }
      const std::string where = std::string(table->name) + ", id " + std::to_string(e.id) + " at " +
                                std::to_string(e.rect.x) + "," + std::to_string(y);
      if (!exists) {
        // A separate-resolution label shares its place with the colour-mode
        // label below it; only its id tells.
        if (e.id) {
          // Checked only for nonzero ids; an id-0 label would match the colour-mode label at the
          // same place and give a false failure.
          EXPECT_EQ(found, nullptr) << where << " exists without separate resolutions";
        }
        continue;
      }
      // An ASSERT here ends the walk of this whole table at the first control that is missing or
      // out of place.
      ASSERT_NE(found, nullptr) << where << " is missing or misplaced";
      used.insert(found);
      // Text.
      if (e.kind == CatalogueKind::Static || e.kind == CatalogueKind::Button || e.kind == CatalogueKind::CheckBox ||
          e.kind == CatalogueKind::Radio) {
        // A literal entry is compared as written, any other entry through ExpectedText, and an
        // entry without text expects an empty string.
        std::string expected = !e.text ? "" : (e.flags & kCatLiteral) ? e.text : ExpectedText(e.text);
        // With separate resolutions the label listed as gui_resolution shows the text of
        // gui_resolution_cross instead.
        if (separate && e.text && std::string(e.text) == "gui_resolution") expected = ExpectedText("gui_resolution_cross");
        // The updates dialog's status and countdown lines show the update
        // state from the start: Init refreshes the dialog.
        const bool refreshed = table == &kCatalogueUpdates && (e.id == 626 || e.id == 627);
        if (!refreshed) EXPECT_EQ(TextOf(found), expected) << where;
      }
      // The swatches' visibility follows the anaglyph mode (tested below).
      const bool swatch = e.look == CatalogueLook::Swatch0 || e.look == CatalogueLook::Swatch1 ||
                          e.look == CatalogueLook::Swatch2;
      if (!swatch) {
        // A control is visible exactly when its entry lacks kCatHidden.
        EXPECT_EQ(found->GetVisible(), !(e.flags & kCatHidden)) << where;
      }
      // Init shows the project in the fields that hold its values; their
      // states are the project's (GUIRefreshData_test).
      const bool fromProject = WrittenFromProject(table, e.id);
      if (!fromProject) {
        EXPECT_EQ(found->GetEnabled(), !(e.flags & kCatDisabled)) << where;
      }
      if (e.kind == CatalogueKind::Radio) {
        auto* r = static_cast<VlxGUIRadioButton*>(found);
        // For a radio, the entry's param holds its group number.
        EXPECT_EQ(r->group, static_cast<std::uint32_t>(e.param)) << where;
      }
      if ((e.kind == CatalogueKind::Radio || e.kind == CatalogueKind::CheckBox) && !fromProject) {
        // Checked state is compared with kCatChecked only where Init does not take it from the
        // project.
        EXPECT_EQ(static_cast<VlxGUICheckBox*>(found)->GetChecked(), (e.flags & kCatChecked) != 0) << where;
      }
      if (e.kind == CatalogueKind::Edit) {
        auto* b = static_cast<VlxGUIEditBox*>(found);
        // Every edit must carry the entry's input filter in param, a border of 0 and a spacing of
        // 5.
        EXPECT_EQ(b->inputFilter, e.param) << where;
        EXPECT_EQ(b->borderWidth, 0) << where;
        EXPECT_EQ(b->spacingWidth, 5) << where;
      }
      if (e.kind == CatalogueKind::Slider) {
        // The bounds start at -1, so bounds that GetRange leaves unwritten still show up as a
        // mismatch.
        int lo = -1, hi = -1;
        static_cast<VlxGUISlider*>(found)->GetRange(&lo, &hi);
        EXPECT_EQ(lo, e.param) << where;
        EXPECT_EQ(hi, e.maximum) << where;
        // The expected position is the listed value clamped to the range; a value of 150 on a 0 to
        // 100 slider is expected at 100.
        EXPECT_EQ(static_cast<VlxGUISlider*>(found)->valueX, std::clamp(e.value, e.param, e.maximum)) << where;
      }
      if (e.kind == CatalogueKind::Progress) {
        auto* p = static_cast<VlxGUIProgressBar*>(found);
        EXPECT_EQ(p->minimum, e.param) << where;
        EXPECT_EQ(p->maximum, e.maximum) << where;
        EXPECT_EQ(p->GetValue(), e.value) << where;
      }
      if (e.kind == CatalogueKind::StaticColor) {
        EXPECT_EQ(static_cast<VlxGUIStaticColor*>(found)->color, e.color) << where;
      }
      if (e.kind == CatalogueKind::StaticTexture) {
        // The texture rectangle is compared in the order left, top, right, bottom against the four
        // texture values of the entry.
        const RECT r = found->GetElement(0)->textureRect;
        EXPECT_EQ(r.left, e.texture[0]) << where;
        EXPECT_EQ(r.top, e.texture[1]) << where;
        EXPECT_EQ(r.right, e.texture[2]) << where;
        EXPECT_EQ(r.bottom, e.texture[3]) << where;
      }
      if (e.kind == CatalogueKind::Highlight) {
        auto* h = static_cast<DoubleStaticColorWithRedirect*>(found);
        EXPECT_EQ(h->colors[0], kHighlightNormal) << where;
        EXPECT_EQ(h->colors[1], kHighlightHover) << where;
        // The target is looked up by both id and kind, because one id can belong to controls of
        // two kinds. An entry without a target expects the redirect to be null.
        VlxGUIControl* target = e.targetId ? dialog->GetControlOfType(e.targetId, Kind(e.targetKind)) : nullptr;
        if (e.targetId) {
          EXPECT_NE(target, nullptr) << where << ": no target " << e.targetId;
        }
        EXPECT_EQ(h->GetRedirect(), target) << where;
      }
      if (e.look == CatalogueLook::DialogButton) {
        // Its own highlight lies right behind it and clicks it.
        bool behind = false;
        for (std::uint32_t i = 0; i < dialog->controls.GetCount(); ++i)
          if (auto* h = dynamic_cast<DoubleStaticColorWithRedirect*>(dialog->controls[i]))
            behind = behind || (h->GetRedirect() == found && h->x == found->x && h->y == found->y &&
                                h->width == found->width && h->height == found->height);
        EXPECT_TRUE(behind) << where << ": dialog button without its highlight";
      }
    }
  }
};

TEST_F(CatalogueTest, EveryControlOfEveryTableIsBuiltAsListed) {
  MakeGUI();
  ASSERT_EQ(gui->Init(), 0);
  // Each table is walked with separate resolutions off; the other setting is covered for the
  // parameters panel further down.
  for (const CatalogueDialog* table : gui_test::TestStrings::AllTables()) CheckTable(table, 0);
}

// A handful of rows as the interface's design lists them, written out here
// by hand rather than read from the tables Init is built from, so that a
// value copied wrongly into a table shows.
TEST_F(CatalogueTest, RowsOfTheDesignAreBuiltWithTheirOwnValues) {
  MakeGUI();
  ASSERT_EQ(gui->Init(), 0);
  GUI& g = *gui;
  // Each row repeats one control's id, type, text and rectangle by hand, independently of the
  // tables.
  struct Row {
    VlxGUIDialog* dialog;
    int id;
    std::uint32_t type;
    const char* text;  // text identifier, or null
    int x, y, w, h;
    // Radio: the group. Slider: minimum, maximum, value. Static colour:
    // the colour. Static texture: the rectangle.
    std::vector<std::int64_t> more;
  };
  const Row rows[] = {
      {g.parametersPanel, 34, VLX_GUI_EDITBOX, nullptr, 190, 50, 60, 16, {}},
      {g.parametersPanel, 43, VLX_GUI_RADIOBUTTON, "gui_lense_setup_type_auto", 65, 109, 200, 21, {6}},
      {g.parametersPanel, 36, VLX_GUI_RADIOBUTTON, "gui_lense_orientation_vario", 65, 281, 200, 21, {1}},
      {g.parametersPanel, 45, VLX_GUI_COMBOBOX, nullptr, 190, 156, 160, 16, {}},
      {g.imagesPanel, 72, VLX_GUI_RADIOBUTTON, "gui_surfaces_type_height_map", 25, 376, 160, 22, {5}},
      {g.imagesPanel, 99, VLX_GUI_RADIOBUTTON, "gui_preview_method_anagliph", 25, 190, 85, 22, {3}},
      {g.imagesPanel, 66, VLX_GUI_SLIDER, nullptr, 20, 490, 110, 12, {0, 100, 50}},
      {g.imagesPanel, 0, VLX_GUI_STATIC_COLOR, nullptr, 77, 47, 70, 22, {0xFF440000}},
      {g.imagesPanel, 0, VLX_GUI_STATIC_TEXTURE, nullptr, 134, 447, 10, 10, {0, 125, 25, 150}},
      {g.generationPanel, 275, VLX_GUI_RADIOBUTTON, "gui_generation_type_perspectives", 40, 140, 200, 24, {4}},
      {g.printPanel, 400, VLX_GUI_COMBOBOX, nullptr, 150, 14, 220, 16, {}},
      {g.printPanel, 404, VLX_GUI_RADIOBUTTON, "gui_print_printer_orientation_horizontal", 65, 106, 200, 21, {7}},
      {g.printPanel, 415, VLX_GUI_EDITBOX, nullptr, 200, 230, 40, 16, {}},
      {g.printPanel, 405, VLX_GUI_EDITBOX, nullptr, 150, 134, 60, 16, {}},
      {g.topBar, 320, VLX_GUI_STATIC_TEXTURE, nullptr, -1, -1, -1, -1, {110, 5, 122, 17}},
  };
  for (const Row& r : rows) {
    const std::string where = std::to_string(r.id) + " at " + std::to_string(r.x) + "," + std::to_string(r.y);
    VlxGUIControl* found = nullptr;
    for (std::uint32_t i = 0; i < r.dialog->controls.GetCount() && !found; ++i) {
      VlxGUIControl* c = r.dialog->controls[i];
      if (c->id != r.id || c->type != r.type) continue;
      // Controls without an id are told apart by their place; x -1: placed
      // by the panel's own layout.
      if (r.x >= 0 && (c->x != r.x || c->y != r.y || c->width != r.w || c->height != r.h)) continue;
      found = c;
    }
    ASSERT_NE(found, nullptr) << where << " is missing or misplaced";
    if (r.text) EXPECT_EQ(TextOf(found), ExpectedText(r.text)) << where;
    switch (r.type) {
      case VLX_GUI_RADIOBUTTON:
        // The checks use at(), so a row whose more list is too short throws and fails the test
        // instead of reading past the end.
        EXPECT_EQ(static_cast<VlxGUIRadioButton*>(found)->group, static_cast<std::uint32_t>(r.more.at(0))) << where;
        break;
      case VLX_GUI_SLIDER: {
        int lo = -1, hi = -1;
        static_cast<VlxGUISlider*>(found)->GetRange(&lo, &hi);
        EXPECT_EQ(lo, r.more.at(0)) << where;
        EXPECT_EQ(hi, r.more.at(1)) << where;
        EXPECT_EQ(static_cast<VlxGUISlider*>(found)->valueX, r.more.at(2)) << where;
        break;
      }
      case VLX_GUI_STATIC_COLOR:
        EXPECT_EQ(static_cast<VlxGUIStaticColor*>(found)->color, static_cast<std::uint32_t>(r.more.at(0))) << where;
        break;
      case VLX_GUI_STATIC_TEXTURE: {
        const RECT t = found->GetElement(0)->textureRect;
        // All four texture edges are compared as one vector, so a failure prints them together.
        EXPECT_EQ(std::vector<std::int64_t>({t.left, t.top, t.right, t.bottom}), r.more) << where;
        break;
      }
      default:
        break;
    }
  }
}

TEST_F(CatalogueTest, WithoutSeparateResolutionsThereIsNoAlongRow) {
  MakeGUI();
  ASSERT_EQ(gui->Init(), 0);
  // Without separate resolutions control 52 is not built, the pitch-test panel starts at 373, and
  // radio 50 stays at y 69.
  EXPECT_EQ(gui->parametersPanel->GetControl(52), nullptr);
  EXPECT_EQ(gui->pitchTestPanelTop, 373);
  EXPECT_EQ(gui->parametersPanel->GetControlOfType(50, VLX_GUI_RADIOBUTTON)->y, 69);
}

TEST_F(CatalogueTest, SeparateResolutionsAddTheAlongRowAndMoveTheRowsBelow) {
  // The second argument turns separate resolutions on before Init runs, and the parameters table
  // is then walked with d = 23.
  MakeGUI(TextureSource::Blank, 1);
  ASSERT_EQ(gui->Init(), 0);
  CheckTable(&kCatalogueParametersPanel, 1);
  EXPECT_EQ(gui->pitchTestPanelTop, 373 + 23);
}

TEST_F(CatalogueTest, InitLeavesTheStartingStateOfTheWholeInterface) {
  MakeGUI();
  ASSERT_EQ(gui->Init(), 0);
  GUI& g = *gui;
  // The open panels and the invisible modal dialogs.
  EXPECT_EQ(g.GetMainPanelManager()->GetCurrent(), g.parametersPanel);
  EXPECT_EQ(g.GetOutputPanelManager()->GetCurrent(), g.outputPanels[0]);
  // Every modal dialog, the right-click menu and the version description start hidden.
  for (VlxGUIDialog* d : {static_cast<VlxGUIDialog*>(g.saveChangesDialog), static_cast<VlxGUIDialog*>(g.rightClickMenu),
                          static_cast<VlxGUIDialog*>(g.messageBox), static_cast<VlxGUIDialog*>(g.preferencesDialog),
                          static_cast<VlxGUIDialog*>(g.lensDatabaseDialog), static_cast<VlxGUIDialog*>(g.lensEditDialog),
                          static_cast<VlxGUIDialog*>(g.processingDialog), static_cast<VlxGUIDialog*>(g.colourEditor),
                          static_cast<VlxGUIDialog*>(g.updatesDialog),
                          static_cast<VlxGUIDialog*>(g.versionDescriptionDialog)})
    EXPECT_FALSE(d->visible);
  // Init leaves recording on, and IsRecording reports it as 1.
  EXPECT_EQ(g.IsRecording(), 1);
  // Scroll bars stay only on the scrolling lists and the bottom bar.
  EXPECT_FALSE(g.layerList->scrollBarsOff);
  EXPECT_FALSE(g.surfaceList->scrollBarsOff);
  EXPECT_FALSE(g.customImageList->scrollBarsOff);
  EXPECT_FALSE(g.versionDescriptionDialog->scrollBarsOff);
  EXPECT_FALSE(g.bottomBar->scrollBarsOff);
  EXPECT_TRUE(g.topBar->scrollBarsOff);
  EXPECT_TRUE(g.parametersPanel->scrollBarsOff);
  EXPECT_TRUE(g.preferencesDialog->scrollBarsOff);
  // Keyboard input.
  EXPECT_TRUE(g.parametersPanel->keyboardInput);
  EXPECT_TRUE(g.outputPanels[6]->keyboardInput);
  EXPECT_FALSE(g.imagesPanel->keyboardInput);
  EXPECT_FALSE(g.topBar->keyboardInput);
  // Landscape photo: width 150, height 100; pitch-test type normal.
  auto* w = static_cast<VlxGUIComboBox*>(g.parametersPanel->GetControlOfType(32, VLX_GUI_COMBOBOX));
  auto* h = static_cast<VlxGUIComboBox*>(g.parametersPanel->GetControlOfType(33, VLX_GUI_COMBOBOX));
  ASSERT_TRUE(w && h);
  // The size combos store their values as pointer-sized data, so the 150 and 100 are read back
  // through an integer cast.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w->GetSelectedData()), 150u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h->GetSelectedData()), 100u);
  ASSERT_NE(g.pitchTestTypeCombo, nullptr);
  EXPECT_EQ(g.pitchTestTypeCombo->GetSelectedIndex(), 0);
  EXPECT_EQ(std::string(g.pitchTestTypeCombo->GetSelectedItem()->text), ExpectedText("gui_pitch_test_type_normal"));
  // The drop markers are hidden, the information offsets kept.
  ASSERT_TRUE(g.layerDropMarker && g.surfaceDropMarker);
  EXPECT_FALSE(g.layerDropMarker->GetVisible());
  EXPECT_EQ(g.layerDropMarker->width, 85);
  EXPECT_EQ(g.surfaceDropMarker->height, 35);
  EXPECT_EQ(g.informationHeaderOffsets[0], 6);
  EXPECT_EQ(g.informationHeaderOffsets[2], 355);
  // The modal dialogs are centred in the 1024 x 768 back buffer.
  EXPECT_EQ(g.preferencesDialog->x, 512 - 300);
  EXPECT_EQ(g.preferencesDialog->y, 384 - 200);
  EXPECT_EQ(g.messageBox->x, 512 - 250);
  EXPECT_EQ(g.customImageList->x, g.colourEditor->x + 20);
  EXPECT_EQ(g.versionDescriptionDialog->y, g.updatesDialog->y + 40);
  // The 23-pixel bottom bar ends at the buffer's bottom edge, 768 - 23 = 745.
  EXPECT_EQ(g.bottomBar->y, 768 - 23);
  EXPECT_EQ(g.topBar->height, 768);
}

TEST_F(CatalogueTest, OnlyTheSwatchesOfTheAnaglyphModeAreShown) {
  MakeGUI();
  // The mode is set before Init so that Init builds the swatches for it. With mode 2 only the
  // third swatch of each set shows: 114 and 302.
  app->anaglyphType = 2;
  ASSERT_EQ(gui->Init(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gui->imagesPanel->GetControlOfType(112 + i, VLX_GUI_BUTTON)->GetVisible(), i == 2);
    EXPECT_EQ(gui->generationPanel->GetControlOfType(300 + i, VLX_GUI_BUTTON)->GetVisible(), i == 2);
  }
  app->anaglyphType = 0;
  // After the mode changes to 0, RefreshAnaglyphType updates both panels without a new Init.
  gui->RefreshAnaglyphType();
  EXPECT_TRUE(gui->imagesPanel->GetControlOfType(112, VLX_GUI_BUTTON)->GetVisible());
  EXPECT_FALSE(gui->generationPanel->GetControlOfType(302, VLX_GUI_BUTTON)->GetVisible());
}

// Controls a click can land on.
bool Clickable(VlxGUIControl* c) {
  switch (c->type) {
    case VLX_GUI_BUTTON:
    case VLX_GUI_CHECKBOX:
    case VLX_GUI_RADIOBUTTON:
    case VLX_GUI_COMBOBOX:
    case VLX_GUI_EDITBOX:
    case VLX_GUI_LISTBOX:
    case VLX_GUI_SLIDER:
      return c->GetVisible();
    default:
      return false;
  }
}

bool Overlap(const RECT& a, const RECT& b) {
  // The comparisons are strict, so rectangles that only share an edge, where a.right equals
  // b.left, do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(CatalogueTest, NoTwoClickableControlsOfOneDialogOverlap) {
  MakeGUI();
  ASSERT_EQ(gui->Init(), 0);
  // Stacked on purpose: the header check boxes of the two menus share their
  // place until the per-frame work moves the second one with its
  // highlight; the replacing-layer mark 115 lies on the caption of radio 71
  // and takes the clicks there; the 25-pixel swatches beside radio 99 hang
  // 5 pixels into the 20-pixel row of radio 100. Rows of a list may touch by a few pixels
  // (the lower row takes them); a larger overlap leaves part of a control
  // that a user aims at unclickable.
  const std::set<std::pair<int, int>> allowed = {{1, 2}, {71, 115}, {100, 112}, {100, 113}, {100, 114}};
  // A pair passes if its overlap is at most 4 pixels in either direction: 300 x 3 passes, while 10
  // x 10 fails.
  constexpr int kTouch = 4;
  VlxGUIDialog* dialogs[64];
  // At most 64 dialogs are collected; GetDialogs returns how many it filled.
  const int n = gui->GetDialogs(dialogs, 64);
  for (int k = 0; k < n; ++k) {
    VlxGUIDialog* d = dialogs[k];
    for (std::uint32_t i = 0; i < d->controls.GetCount(); ++i)
      for (std::uint32_t j = i + 1; j < d->controls.GetCount(); ++j) {
        VlxGUIControl *a = d->controls[i], *b = d->controls[j];
        if (!Clickable(a) || !Clickable(b)) continue;
        // Scroll bars are skipped, since they lie over the controls of the list they scroll.
        if (a == d->verticalScrollBar || a == d->horizontalScrollBar || b == d->verticalScrollBar ||
            b == d->horizontalScrollBar)
          continue;
        // Allowed pairs are stored with the smaller id first, so the lookup sorts the two ids the
        // same way.
        if (allowed.count({std::min(a->id, b->id), std::max(a->id, b->id)})) continue;
        const RECT &ra = a->boundingBox, &rb = b->boundingBox;
        if (!Overlap(ra, rb)) continue;
        const LONG w = std::min(ra.right, rb.right) - std::max(ra.left, rb.left);
        const LONG h = std::min(ra.bottom, rb.bottom) - std::max(ra.top, rb.top);
        EXPECT_TRUE(w <= kTouch || h <= kTouch)
            << "controls " << a->id << " and " << b->id << " overlap by " << w << " x " << h << " in dialog " << k;
      }
  }
}

TEST_F(CatalogueTest, APreferencesRadioOnTheRightTakesItsOwnClick) {
  MakeGUI();
  ASSERT_EQ(gui->Init(), 0);
  VlxGUIDialog* d = gui->preferencesDialog;
  // Inside update radio 562, at the height of report radio 557.
  VlxGUIControl* hit = d->GetControlAtPoint(POINT{260, 280});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->id, 562);
  EXPECT_EQ(d->GetControlAtPoint(POINT{40, 280})->id, 557);
}

TEST_F(CatalogueTest, AMissingGuiTextureEndsInitWithAMessage) {
  // The string is static because the handler is a lambda without captures, and it can reach only
  // variables with static storage.
  static std::string shown;
  shown.clear();
  MessageBoxHandler previous = SetMessageBoxHandler([](HWND, const char* text, const char*, UINT) {
    shown = text ? text : "";
    return IDOK;
  });
  MakeGUI(TextureSource::None);
  EXPECT_LT(gui->Init(), 0);
  // The previous handler is restored right after Init, before any check can end the test early.
  SetMessageBoxHandler(previous);
  EXPECT_EQ(shown, ExpectedText("message_error_loading_gui_texture"));
  // Nothing else was built, and the partial GUI is freed.
  EXPECT_EQ(gui->topBar, nullptr);
  EXPECT_EQ(gui->Release(), 0);
}

TEST_F(CatalogueTest, AGuiNeverInitialisedIsReleasedAndDestroyed) {
  // Release and both device calls must return 0 even when Init never ran, and the reset that
  // follows destroys the GUI.
  MakeGUI();
  EXPECT_EQ(gui->Release(), 0);
  EXPECT_EQ(gui->OnLostDevice(), 0);
  EXPECT_EQ(gui->OnResetDevice(), 0);
  gui.reset();
}

TEST_F(CatalogueTest, DeviceLossAndResetReachTheColourSquaresEffect) {
  MakeGUI();
  ASSERT_EQ(gui->Init(), 0);
  // Control 614 of the colour editor must be a GUIColorChangeBackground1 with an effect, and the
  // manager must hold a state block after a device loss and reset.
  auto* square = dynamic_cast<GUIColorChangeBackground1*>(gui->colourEditor->GetControl(614));
  ASSERT_NE(square, nullptr);
  EXPECT_NE(square->GetEffect(), nullptr);
  EXPECT_EQ(gui->OnLostDevice(), 0);
  EXPECT_EQ(gui->OnResetDevice(), 0);
  EXPECT_NE(gui->GetManager()->stateBlock, nullptr);
}

TEST_F(CatalogueTest, TheRightClickMenuClosesEmpty) {
  MakeGUI();
  ASSERT_EQ(gui->Init(), 0);
  gui->rightClickMenu->visible = true;
  // Adding a button to the open menu gives CloseRightClickMenu something to remove: it returns 1,
  // hides the menu and leaves no control 528.
  gui->rightClickMenu->AddButton(528, "x", 3, 3, 224, 24);
  EXPECT_EQ(gui->CloseRightClickMenu(), 1);
  EXPECT_FALSE(gui->rightClickMenu->visible);
  EXPECT_EQ(gui->rightClickMenu->GetControl(528), nullptr);
}

}  // namespace
