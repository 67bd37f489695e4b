// The layer panel on real projects: layout from the model, selection with
// the work area and its undo steps, the panel's own controls, and the
// texture slots of the thumbnails.
#include <gtest/gtest.h>

#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "ui/history/HistoryElementLayerPanel.h"
#include "ui/history/HistoryElementSelection.h"
#include "render/VlxGUICodes.h"
#include "ui/GUIInformationMessage.h"
#include "ui/LayerPanelTestSupport.h"

namespace {

using layer_panel_test::LayerPanelFixture;
using model_test::ListOf;

class LayerPanelTest : public LayerPanelFixture {};

// One shape for RowsAndControlsFollowTheModel: each inner vector of shape becomes a group handed
// to Project, and each of its numbers is one layer's surface count, so {{1, 2, 1}, {3}} is a group
// of three layers and a group of one three-surface layer.
struct LayoutCase {
  const char* name;
  std::vector<std::vector<int>> shape;
  // One row per group, whatever its layer count, since a collapsed group takes a single row: the
  // nested case's three groups give 3 rows.
  int rows;  // all groups collapsed
};

// Each case builds a project and then checks, group by group in model order, where each thumbnail
// and control sits and whether it is shown.
TEST_F(LayerPanelTest, RowsAndControlsFollowTheModel) {
  const LayoutCase cases[] = {
      {"empty", {}, 0},
      {"one layer", {{1}}, 1},
      {"nested groups", {{1, 2, 1}, {3}, {1, 1}}, 3},
      {"fifty layers", std::vector<std::vector<int>>(50, std::vector<int>{1}), 50},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Undo steps, the panel's controls and the model are all emptied before each case, so nothing
    // of the previous shape is left when Project builds the next one and the panel counts its
    // rows.
    history().Clear();
    gui->ResetLayersPanel();
    model().Clear();
    Project(c.shape);
    EXPECT_EQ(gui->layerRowCount, c.rows);
    int row = 0;
    for (ConvertInfo::LayerGroup* g : ListOf(model().LayerGroups)) {
      const auto layers = ListOf(g->Layers);
      GUIImageButton* groupThumb = Thumb(g, nullptr, nullptr);
      ASSERT_NE(groupThumb, nullptr);
      ASSERT_NE(gui->FindPlusButton(g), nullptr);
      // A group of one layer shows no group thumbnail (index -1) and no plus box; its layer's own
      // thumbnail, depth box and name take the group's row instead.
      if (layers.size() == 1) {
        EXPECT_FALSE(groupThumb->visible);
        EXPECT_EQ(groupThumb->index, -1);
        EXPECT_FALSE(gui->FindPlusButton(g)->button->visible);
        GUIImageButton* t = Thumb(nullptr, layers[0], nullptr);
        EXPECT_TRUE(t->visible);
        // Rows are 50 pixels apart: on row 2 the thumbnail sits at x 25, y 110 and the depth box
        // at x 130, y 122.
        EXPECT_EQ(t->x, 25);
        EXPECT_EQ(t->y, 50 * row + 10);
        EXPECT_EQ(t->index, row);
        GUI::DepthEditBoxHolder* set = gui->FindLayerControls(layers[0]);
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(set->depthBox->visible);
        EXPECT_EQ(set->depthBox->x, 130);
        EXPECT_EQ(set->depthBox->y, 50 * row + 22);
        EXPECT_STREQ(set->depthBox->GetText(), "0.0");
        EXPECT_TRUE(set->enableBox->checked);
        EXPECT_TRUE(set->nameLabel->visible);
        EXPECT_STREQ(set->nameLabel->text, layers[0]->Surfaces->Next->Image->Name);
      } else {
        EXPECT_TRUE(groupThumb->visible);
        EXPECT_EQ(groupThumb->x, 25);
        EXPECT_EQ(groupThumb->y, 50 * row + 10);
        EXPECT_EQ(groupThumb->index, row);
        EXPECT_TRUE(gui->FindPlusButton(g)->button->visible);
        EXPECT_FALSE(gui->FindPlusButton(g)->button->checked);
        for (ConvertInfo::Layer* l : layers) {
          EXPECT_FALSE(Thumb(nullptr, l, nullptr)->visible);
          EXPECT_EQ(Thumb(nullptr, l, nullptr)->index, -1);
          EXPECT_FALSE(gui->FindLayerControls(l)->depthBox->visible);
        }
      }
      // The row advances once per group, matching the collapsed row count checked above.
      ++row;
    }
    // No surface strip without a selected layer.
    for (ConvertInfo::Layer* l : model().GetAllLayers())
      for (ConvertInfo::Surface* s : ListOf(l->Surfaces)) EXPECT_FALSE(Thumb(nullptr, nullptr, s)->visible);
  }
}

TEST_F(LayerPanelTest, PlusBoxExpandsAGroupOntoRowsOfItsOwnAndUndoCollapsesIt) {
  Project({{1}, {1, 1, 1}, {1}});
  ConvertInfo::LayerGroup* g = ListOf(model().LayerGroups)[1];
  GUIPlusCheckBox* plus = gui->FindPlusButton(g)->button;
  // Steps recorded so far, so the check below can tell that the plus click added exactly one.
  const std::uint32_t steps = history().GetCount();
  // A full press and release at the box's centre, as a user's click would send it.
  Mouse(WM_LBUTTONDOWN, Centre(plus));
  Mouse(WM_LBUTTONUP, Centre(plus));
  EXPECT_TRUE(g->Flags & ConvertInfo::LayerGroup::kExpanded);
  // The rows are checked after a rendered frame. The expanded group keeps index 1, its three
  // layers take rows 1 to 3 indented to x 65, and the last group moves to row 4, giving 5 rows.
  gui->OnFrameRender();
  EXPECT_EQ(gui->layerRowCount, 5);
  EXPECT_EQ(Thumb(g, nullptr, nullptr)->index, 1);
  const auto layers = ListOf(g->Layers);
  for (int i = 0; i < 3; ++i) {
    GUIImageButton* t = Thumb(nullptr, layers[i], nullptr);
    EXPECT_TRUE(t->visible);
    EXPECT_EQ(t->x, 65);
    EXPECT_EQ(t->y, 50 * (1 + i) + 10);
    EXPECT_EQ(t->index, 1 + i);
    EXPECT_TRUE(gui->FindLayerControls(layers[i])->enableBox->visible);
  }
  EXPECT_EQ(Thumb(nullptr, ListOf(model().LayerGroups)[2]->Layers->Next, nullptr)->index, 4);
  ASSERT_EQ(history().GetCount(), steps + 1);
  // The step is recorded yet leaves the history unmodified, so expanding alone does not count as a
  // change to the project.
  EXPECT_FALSE(history().IsModified());  // a view setting
  history().Undo();
  gui->OnFrameRender();
  EXPECT_FALSE(g->Flags & ConvertInfo::LayerGroup::kExpanded);
  EXPECT_FALSE(plus->checked);
  EXPECT_EQ(gui->layerRowCount, 3);
  // Redo expands again without adding a step of its own: the count stays at steps + 1.
  history().Redo();
  gui->OnFrameRender();
  EXPECT_EQ(gui->layerRowCount, 5);
  EXPECT_EQ(history().GetCount(), steps + 1);
}

TEST_F(LayerPanelTest, ClicksSelectWithTheWorkAreaAndUndoRestoresTheSelection) {
  // Layers in order: layers[0] has three surfaces in group 0, layers[1] and layers[2] form the
  // pair, and layers[3] is alone in group 2.
  const auto layers = Project({{3}, {1, 2}, {1}});
  ConvertInfo::LayerGroup* pair = ListOf(model().LayerGroups)[1];
  // Bound by reference and read after each click, so the checks below rely on it showing the work
  // area's current selection.
  const auto& selection = workPlace->GetSelectedLayers();

  Click(Thumb(nullptr, layers[0], nullptr));
  EXPECT_EQ(selection, std::vector<ConvertInfo::Layer*>{layers[0]});
  EXPECT_EQ(gui->visibleSurfaceCount, 3);
  int k = 0;
  for (ConvertInfo::Surface* s : ListOf(layers[0]->Surfaces)) {
    GUIImageButton* t = Thumb(nullptr, nullptr, s);
    EXPECT_TRUE(t->visible);
    // Strip thumbnails are 40 pixels apart from x 10, so the three surfaces sit at x 10, 50 and 90
    // with indices 0 to 2.
    EXPECT_EQ(t->x, 10 + 40 * k);
    EXPECT_EQ(t->index, k++);
  }

  // A surface of the strip.
  ConvertInfo::Surface* second = layers[0]->Surfaces->Next->Next;
  // Clicking a strip thumbnail makes that surface the work area's selected surface.
  Click(Thumb(nullptr, nullptr, second));
  EXPECT_EQ(workPlace->GetSelectedSurface(), second);

  // Another layer without Ctrl: the only one; the strip goes with the
  // surface selection.
  Click(Thumb(nullptr, layers[3], nullptr));
  // A plain click on another layer drops both the earlier layer and its selected surface, hides
  // that layer's strip and unchecks its thumbnail.
  EXPECT_EQ(selection, std::vector<ConvertInfo::Layer*>{layers[3]});
  EXPECT_EQ(workPlace->GetSelectedSurface(), nullptr);
  EXPECT_FALSE(Thumb(nullptr, nullptr, second)->visible);
  EXPECT_FALSE(Thumb(nullptr, layers[0], nullptr)->checked);

  // With Ctrl both stay; two layers hide the strip.
  Click(Thumb(nullptr, layers[0], nullptr), true);
  // Ctrl adds layers[0] beside layers[3]; with two layers selected no strip is shown.
  EXPECT_EQ(selection.size(), 2u);
  for (ConvertInfo::Surface* s : ListOf(layers[0]->Surfaces)) EXPECT_FALSE(Thumb(nullptr, nullptr, s)->visible);

  // The group thumbnail selects every layer of its group, alone.
  Click(Thumb(pair, nullptr, nullptr));
  // The group click replaces the whole selection with the pair's two layers and checks the group's
  // thumbnail and those of its layers.
  EXPECT_EQ(selection, (std::vector<ConvertInfo::Layer*>{layers[1], layers[2]}));
  EXPECT_TRUE(Thumb(pair, nullptr, nullptr)->checked);
  EXPECT_TRUE(Thumb(nullptr, layers[1], nullptr)->checked);
  EXPECT_FALSE(Thumb(nullptr, layers[0], nullptr)->checked);

  // Each click was one step; undoing walks back through the selections,
  // thumbnails and work area together.
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(selection.size(), 2u);
  EXPECT_TRUE(workPlace->IsLayerSelected(layers[0]));
  EXPECT_TRUE(workPlace->IsLayerSelected(layers[3]));
  EXPECT_TRUE(Thumb(nullptr, layers[0], nullptr)->checked);
  EXPECT_FALSE(Thumb(pair, nullptr, nullptr)->checked);
  ASSERT_TRUE(history().Undo());
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(selection, std::vector<ConvertInfo::Layer*>{layers[0]});
  EXPECT_EQ(workPlace->GetSelectedSurface(), second);
  EXPECT_TRUE(Thumb(nullptr, nullptr, second)->checked);
  EXPECT_TRUE(Thumb(nullptr, nullptr, second)->visible);
  // Redo replays the plain click on layers[3], leaving it alone in the selection.
  ASSERT_TRUE(history().Redo());
  EXPECT_EQ(selection, std::vector<ConvertInfo::Layer*>{layers[3]});
  // Replays never recorded anything of their own.
  EXPECT_EQ(history().GetCount(), 5u);
}

TEST_F(LayerPanelTest, SelectionStepsReplayCtrlAroundTheirEvent) {
  const auto layers = Project({{1}, {1}});
  Click(Thumb(nullptr, layers[0], nullptr));
  // The step's numeric arguments are passed as they stand; the checks below show its effect on
  // replay.
  auto step = std::make_unique<HistoryGroup>();
  step->Append(std::make_unique<HistoryElementSelectionLayer>(gui.get(), layers[1], 0, 1, 1));
  // Adding the group with 1 replays it at once, so the selection changes before any undo.
  history().AddGroup(std::move(step), 1);
  // Replayed with Ctrl held: the first layer stays selected.
  EXPECT_EQ(workPlace->GetSelectedLayers().size(), 2u);
  // Ctrl was set to 1 for the replayed event and back to 0 afterwards, so the replay adds
  // layers[1] without leaving Ctrl held.
  EXPECT_EQ(app->ctrlLog, (std::vector<int>{1, 0}));
  EXPECT_EQ(app->ctrl, 0);
  // Undoing the replayed step takes layers[1] out again.
  history().Undo();
  EXPECT_EQ(workPlace->GetSelectedLayers(), std::vector<ConvertInfo::Layer*>{layers[0]});
}

TEST_F(LayerPanelTest, DepthControlsFollowTheSetUpAndTheReferenceRadioIsUndone) {
  const auto layers = Project({{1}, {1}, {1}, {1}});
  model().DepthSetupType = ConvertInfo::kDepthAuto;
  // With four layers the middle reference chosen here is layers[2], as the assert below requires.
  model().ChooseMiddleDepthReference();
  model().ResetAutoDepths();
  gui->RebuildLayersPanel();
  ConvertInfo::Layer* reference = model().GetDepthReferenceLayer();
  ASSERT_EQ(reference, layers[2]);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    GUI::DepthEditBoxHolder* set = gui->FindLayerControls(layers[i]);
    // Only the first and last depth boxes are enabled; every radio is shown, but only the
    // reference's is checked.
    EXPECT_EQ(set->depthBox->enabled, i == 0 || i == 3) << i;
    EXPECT_TRUE(set->radio->visible);
    EXPECT_EQ(set->radio->checked, layers[i] == reference);
    char text[32];
    // Each box shows its layer's depth with one decimal, the same "%.1f" form as the expected
    // text.
    std::snprintf(text, sizeof text, "%.1f", layers[i]->Depth);
    EXPECT_STREQ(set->depthBox->GetText(), text);
  }
  // The first layer becomes the reference through its radio.
  GUIRadioButtonAutoDepth* radio = gui->FindLayerControls(layers[0])->radio;
  Mouse(WM_LBUTTONDOWN, Centre(radio));
  Mouse(WM_LBUTTONUP, Centre(radio));
  // Clicking another radio moves the reference to that layer, sets its depth to 0 and disables its
  // depth box; one undo restores the previous reference and its checked radio.
  EXPECT_EQ(model().GetDepthReferenceLayer(), layers[0]);
  EXPECT_FLOAT_EQ(layers[0]->Depth, 0.0f);
  EXPECT_FALSE(gui->FindLayerControls(layers[0])->depthBox->enabled);
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(model().GetDepthReferenceLayer(), layers[2]);
  EXPECT_TRUE(gui->FindLayerControls(layers[2])->radio->checked);
  EXPECT_FALSE(gui->FindLayerControls(layers[0])->radio->checked);
  EXPECT_FLOAT_EQ(layers[2]->Depth, 0.0f);

  // Vario lenses: no depth box is shown or enabled.
  model().LenseOrientation = ConvertInfo::kLenseVario;
  // With vario lenses a rebuild hides and disables every layer's depth box.
  gui->RebuildLayersPanel();
  for (ConvertInfo::Layer* l : layers) {
    EXPECT_FALSE(gui->FindLayerControls(l)->depthBox->visible);
    EXPECT_FALSE(gui->FindLayerControls(l)->depthBox->enabled);
  }
}

TEST_F(LayerPanelTest, EnableBoxAndTypedDepthChangeTheLayerAndUndo) {
  const auto layers = Project({{1}, {1}});
  GUI::DepthEditBoxHolder* set = gui->FindLayerControls(layers[1]);
  Mouse(WM_LBUTTONDOWN, Centre(set->enableBox));
  Mouse(WM_LBUTTONUP, Centre(set->enableBox));
  // The enable box's click clears Enabled and records the first step.
  EXPECT_EQ(layers[1]->Enabled, 0u);
  // Typing: the box remembers the text before the keys.
  std::snprintf(set->depthBox->previousText, sizeof set->depthBox->previousText, "%s", set->depthBox->GetText());
  set->depthBox->SetText("12.5");
  // Event code 1538 is sent as it stands: here it reads the box's text into the layer's depth and
  // records the second step.
  gui->OnControlEvent(1538, set->depthBox->id, set->depthBox);
  EXPECT_FLOAT_EQ(layers[1]->Depth, 12.5f);
  EXPECT_EQ(history().GetCount(), 2u);

  // Undo runs in reverse order: first the depth, with the box's text reset to "0.0", then the
  // enabled state with the box checked again.
  ASSERT_TRUE(history().Undo());
  EXPECT_FLOAT_EQ(layers[1]->Depth, 0.0f);
  EXPECT_STREQ(set->depthBox->GetText(), "0.0");
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(layers[1]->Enabled, 1u);
  EXPECT_TRUE(set->enableBox->checked);
  // Both redos replay the steps in order and record nothing of their own, so the count stays 2.
  ASSERT_TRUE(history().Redo());
  ASSERT_TRUE(history().Redo());
  EXPECT_EQ(layers[1]->Enabled, 0u);
  EXPECT_FLOAT_EQ(layers[1]->Depth, 12.5f);
  EXPECT_EQ(history().GetCount(), 2u);  // replays record nothing

  // A text that is no number reads as 0.
  set->depthBox->SetText("x");
  // The text "x" reads as 0, so the layer's depth becomes 0.
  gui->OnControlEvent(1538, set->depthBox->id, set->depthBox);
  EXPECT_FLOAT_EQ(layers[1]->Depth, 0.0f);

  // A layer without controls at the moment: its steps still set its own
  // depth and enabled state.
  auto* stray = new ConvertInfo::Layer();
  // The step holds old and new texts for a layer that has no controls; GetControl is null, yet
  // Redo and Undo still set the layer's depth to 2 and 1.
  HistoryElementEditBoxDepth orphan(gui.get(), "1", "2", stray);
  EXPECT_EQ(orphan.GetControl(), nullptr);
  orphan.Redo();
  EXPECT_FLOAT_EQ(stray->Depth, 2.0f);
  orphan.Undo();
  EXPECT_FLOAT_EQ(stray->Depth, 1.0f);
  // The enabled-state step for the same layer: Redo sets Enabled to 0 and Undo back to 1, again
  // without a control.
  HistoryElementCheckBoxLayerEnable orphanBox(gui.get(), 1, 0, stray);
  EXPECT_EQ(orphanBox.GetControl(), nullptr);
  orphanBox.Redo();
  EXPECT_EQ(stray->Enabled, 0u);
  orphanBox.Undo();
  EXPECT_EQ(stray->Enabled, 1u);
  // The stray layer is handed back through its own Release rather than deleted.
  stray->Release();
}

// The panel's controls made anew (the panel was cleared and rebuilt): the
// depth and enabled-state steps recorded before still undo and redo on
// their layer, without recording anything.
TEST_F(LayerPanelTest, DepthAndEnableStepsSurviveARebuiltPanel) {
  const auto layers = Project({{1}, {1}});
  GUI::DepthEditBoxHolder* set = gui->FindLayerControls(layers[1]);
  Mouse(WM_LBUTTONDOWN, Centre(set->enableBox));
  Mouse(WM_LBUTTONUP, Centre(set->enableBox));
  std::snprintf(set->depthBox->previousText, sizeof set->depthBox->previousText, "%s", set->depthBox->GetText());
  set->depthBox->SetText("7.5");
  gui->OnControlEvent(1538, set->depthBox->id, set->depthBox);
  ASSERT_EQ(layers[1]->Enabled, 0u);
  ASSERT_FLOAT_EQ(layers[1]->Depth, 7.5f);
  ASSERT_EQ(history().GetCount(), 2u);

  // After clearing and rebuilding, the layer has no controls, so the undo and redo below act on
  // the layer alone.
  gui->ClearLayerControls();
  gui->RebuildLayersPanel();
  ASSERT_EQ(gui->FindLayerControls(layers[1]), nullptr);
  ASSERT_TRUE(history().Undo());
  EXPECT_FLOAT_EQ(layers[1]->Depth, 0.0f);
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(layers[1]->Enabled, 1u);
  ASSERT_TRUE(history().Redo());
  EXPECT_EQ(layers[1]->Enabled, 0u);
  ASSERT_TRUE(history().Redo());
  EXPECT_FLOAT_EQ(layers[1]->Depth, 7.5f);
  EXPECT_EQ(history().GetCount(), 2u);
  // Replaying the steps leaves the panel recording again afterwards.
  EXPECT_EQ(gui->IsRecording(), 1);
}


// A depth outside -1000..1000 pixels, or not finite, is refused: the layer
// keeps its depth, nothing is recorded, one notice tells the range, Enter
// shows the depth kept, and undo of the next accepted depth goes back to
// the depth before the edit.
TEST_F(LayerPanelTest, ATypedDepthOutsideItsRangeIsRefused) {
  const auto layers = Project({{1}, {1}});
  GUIDepthEditBox* box = gui->FindLayerControls(layers[1])->depthBox;
  // The layer starts from 4.0 so that each refusal can be seen as the depth staying 4.0.
  layers[1]->Depth = 4.0f;
  box->SetText("4.0");
  // Earlier notices are dropped so that the count below sees only this test's.
  gui->informationMessage->queue.Clear();
  const std::uint32_t steps = history().GetCount();
  // One value past each end of the range, one that is beyond float range, infinity, NaN and an
  // overlong digit string; the six refusals leave the step count unchanged and raise a single
  // notice.
  for (const char* bad : {"1000.5", "-1001", "1e39", "inf", "nan", "99999999999999999999999999999999999999999"}) {
    SCOPED_TRACE(bad);
    box->SetText(bad);
    gui->OnControlEvent(1538, box->id, box);
    EXPECT_FLOAT_EQ(layers[1]->Depth, 4.0f);
  }
  EXPECT_EQ(history().GetCount(), steps);
  EXPECT_EQ(gui->informationMessage->queue.GetCount(), 1u);
  // The string event that the test comment ties to Enter puts the kept depth, "4.0", back into the
  // box.
  gui->OnControlEvent(VLX_GUI_EVENT_EDITBOX_STRING, box->id, box);
  EXPECT_STREQ(box->GetText(), "4.0");
  EXPECT_FLOAT_EQ(layers[1]->Depth, 4.0f);

  // Both ends of the range are accepted: -1000 is stored, 1e39 in between is refused, and then
  // 1000 is stored.
  box->SetText("-1000");
  gui->OnControlEvent(1538, box->id, box);
  EXPECT_FLOAT_EQ(layers[1]->Depth, -1000.0f);
  box->SetText("1e39");
  gui->OnControlEvent(1538, box->id, box);
  box->SetText("1000");
  gui->OnControlEvent(1538, box->id, box);
  EXPECT_FLOAT_EQ(layers[1]->Depth, 1000.0f);
  // Two undos walk back 1000, then -1000, then reach 4.0, since the refused value left no step
  // between them.
  ASSERT_TRUE(history().Undo());
  EXPECT_FLOAT_EQ(layers[1]->Depth, -1000.0f) << "the refused key left no step";
  ASSERT_TRUE(history().Undo());
  EXPECT_FLOAT_EQ(layers[1]->Depth, 4.0f);
}

TEST_F(LayerPanelTest, ThumbnailsShowTheirImageOrThePlaceholder) {
  const auto layers = Project({{2}, {1}});
  ConvertInfo::Sublayer* shown = layers[0]->Surfaces->Next->Image;
  GUI::ImageButtonsHolder* h = gui->FindImageButton(nullptr, layers[0], nullptr);
  // A layer thumbnail draws from its own slot at or past kFirstSlot, shows the picture's full
  // width, and the button's element uses that same slot.
  EXPECT_GE(h->element.textureIndex, ThumbnailSlots::kFirstSlot);
  EXPECT_EQ(h->element.textureRect.right, shown->Width) << "the whole picture";
  EXPECT_EQ(h->button->GetElement(0)->textureIndex, h->element.textureIndex);
  shown->FullyTransparent = 1;
  // A fully transparent image switches the thumbnail to slot 0 with the placeholder's rectangle in
  // place of its picture.
  gui->UpdateImageThumbnails(shown);
  EXPECT_EQ(h->element.textureIndex, 0u);
  EXPECT_EQ(h->element.textureRect.left, 202);
  EXPECT_EQ(h->element.textureRect.bottom, 48);
}

// A long session rebuilds the panel again and again and removes and brings
// back items: the thumbnails' texture slots stay as many as the thumbnails.
TEST_F(LayerPanelTest, ThumbnailSlotsAreReusedAcrossRebuilds) {
  const auto layers = Project({{2, 1}, {3}, {1}});
  // One image button for each group, layer and surface.
  const std::uint32_t thumbnails = gui->imageButtons.GetCount();
  for (int i = 0; i < 10000; ++i) gui->RebuildLayersPanel();
  for (int i = 0; i < 200; ++i) {
    // An empty group is added before each removal, and the Undo that follows acts on that group to
    // bring the layer back.
    history().AddGroup(std::make_unique<HistoryGroup>(), 0);
    model().RemoveLayer(layers[2]);
    history().Undo();
    gui->RebuildLayersPanel();
  }
  // After all these rebuilds the slots taken never exceed the thumbnail count plus one, and
  // neither list holds more texture indices than the first slot plus that many.
  EXPECT_LE(gui->thumbnailSlots.GetHighWater(), thumbnails + 1);
  EXPECT_LE(gui->layerList->textureIndices.GetCount(), ThumbnailSlots::kFirstSlot + thumbnails + 1);
  EXPECT_LE(gui->surfaceList->textureIndices.GetCount(), ThumbnailSlots::kFirstSlot + thumbnails + 1);
}

// Opening a project of many groups, and of a group of many layers, and
// clearing the panel again cost each item a bounded number of looks at the
// panel's holders, however many items there are.
TEST_F(LayerPanelTest, OpeningRebuildingAndClearingCostBoundedWorkPerItem) {
  // With two sizes, cost that grew per item squared would grow about sixteen times between them,
  // while the allowed bound grows only four times.
  for (int n : {150, 600}) {
    SCOPED_TRACE(n);
    history().Clear();
    gui->ResetLayersPanel();
    model().Clear();
    std::vector<std::vector<int>> shape(n, std::vector<int>{1});
    shape.push_back(std::vector<int>(n, 1));
    // There are n + 1 groups, 2n layers and 2n surfaces: 751 items at n = 150, allowing at most
    // 6008 holder looks.
    const std::uint64_t items = 5u * static_cast<std::uint64_t>(n) + 1;  // groups, layers, surfaces
    // The lists' control counts before the project, which the reset must bring them back to.
    const std::uint32_t bareList = gui->layerList->controls.GetCount();
    const std::uint32_t bareStrip = gui->surfaceList->controls.GetCount();
    gui->layerPanelSteps = 0;
    Project(shape);
    EXPECT_LE(gui->layerPanelSteps, 8 * items);
    gui->layerPanelSteps = 0;
    gui->RebuildLayersPanel();
    EXPECT_LE(gui->layerPanelSteps, 8 * items);
    EXPECT_EQ(gui->imageButtons.GetCount(), items);
    gui->layerPanelSteps = 0;
    // A reset removes every holder and every control it added, leaving both lists as they were
    // before the project.
    gui->ResetLayersPanel();
    EXPECT_LE(gui->layerPanelSteps, 8 * items);
    EXPECT_EQ(gui->imageButtons.GetCount() + gui->plusButtons.GetCount() + gui->depthBoxes.GetCount(), 0u);
    EXPECT_EQ(gui->layerList->controls.GetCount(), bareList);
    EXPECT_EQ(gui->surfaceList->controls.GetCount(), bareStrip);
  }
}

TEST(ThumbnailSlots, FreedSlotsComeBackLowestFirstAndOnce) {
  ThumbnailSlots slots;
  // Slots are handed out upward from kFirstSlot, so a, b and c are kFirstSlot to kFirstSlot + 2.
  const std::uint32_t a = slots.Take(), b = slots.Take(), c = slots.Take();
  EXPECT_EQ(a, ThumbnailSlots::kFirstSlot);
  slots.Free(c);
  slots.Free(a);
  // Freeing a twice, and freeing slot 0, must not make either come back: the takes below return a,
  // then c, then a new slot c + 1, never a second a.
  slots.Free(a);
  slots.Free(0);  // the skin's slot is never handed out
  EXPECT_EQ(slots.Take(), a);
  EXPECT_EQ(slots.Take(), c);
  EXPECT_EQ(slots.Take(), c + 1);
  // a, b, c and c + 1 are the only slots ever taken, four in all.
  EXPECT_EQ(slots.GetHighWater(), 4u);
  (void)b;
}

}  // namespace
