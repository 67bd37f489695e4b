// Drag and drop in the layer panel, driven by mouse messages through the
// GUI's message routing, and the panels kept in step by the model's
// notifications as a rebuild from the model would show them.
#include <gtest/gtest.h>

#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIStaticTexture.h"
#include "ui/LayerPanelTestSupport.h"

namespace {

using layer_panel_test::LayerPanelFixture;
using model_test::ListOf;

// Fixture helpers over LayerPanelFixture; groups and layers are picked by their index in model
// order, with no bound check, so each index must be in range.
class LayerDragTest : public LayerPanelFixture {
 protected:
  // Sets the flag on the model directly, not through history, then lays the panel out again;
  // without the rebuild, a collapsed group's layer thumbnails keep their hidden state.
  void Expand(int group) {
    ListOf(model().LayerGroups)[static_cast<std::size_t>(group)]->Flags |= ConvertInfo::LayerGroup::kExpanded;
    gui->RebuildLayersPanel();
  }
  ConvertInfo::LayerGroup* Group(int g) { return ListOf(model().LayerGroups)[static_cast<std::size_t>(g)]; }
  ConvertInfo::Layer* LayerAt(int g, int l) { return ListOf(Group(g)->Layers)[static_cast<std::size_t>(l)]; }
};

// One drag case. Each inner list of shape is a group, and each number in it is the surface count
// of one of its layers. The after string is the expected Order(): one bracket per group in model
// order and one "|"-separated entry per layer, each labelled with the indices it was created at.
struct MoveCase {
  const char* name;
  std::vector<std::vector<int>> shape;
  std::vector<int> expanded;
  int group, layer;  // the dragged item: layer -1 drags the group thumbnail
  int row;           // drop before this row
  const char* after;
};

// Worked example for the first case: the three layers of expanded group 0 take rows 0, 1 and 2,
// and the group thumbnail shares row 0. Dropping l0 before row 2 puts it between l1 and l2.
TEST_F(LayerDragTest, EveryMoveIsOneStepThatKeepsTheSelectionAndUndoes) {
  const MoveCase cases[] = {
      {"layer within its group", {{1, 1, 1}}, {0}, 0, 0, 2, "[g0 l1 s0|g0 l0 s0|g0 l2 s0]"},
      {"layer above the first group gets a group of its own", {{1}, {1, 1}}, {1}, 1, 1, 0,
       "[g1 l1 s0][g0 l0 s0][g1 l0 s0]"},
      {"layer between two other groups gets a group of its own", {{1}, {1}, {1, 1}}, {2}, 2, 1, 1,
       "[g0 l0 s0][g2 l1 s0][g1 l0 s0][g2 l0 s0]"},
      {"layer into another group", {{1, 1}, {1, 1}}, {0, 1}, 1, 1, 1, "[g0 l0 s0|g1 l1 s0|g0 l1 s0][g1 l0 s0]"},
      {"collapsed group between two layers of another", {{1, 1}, {1, 1}}, {0}, 1, -1, 1,
       "[g0 l0 s0|g1 l0 s0|g1 l1 s0|g0 l1 s0]"},
      {"group to the front", {{1}, {1}, {1, 1}}, {}, 2, -1, 0, "[g2 l0 s0|g2 l1 s0][g0 l0 s0][g1 l0 s0]"},
      {"group after the next group", {{1, 1}, {1}, {1}}, {}, 0, -1, 2, "[g1 l0 s0][g0 l0 s0|g0 l1 s0][g2 l0 s0]"},
      {"single-layer group by its layer", {{1}, {1}, {1}}, {}, 2, 0, 1, "[g0 l0 s0][g2 l0 s0][g1 l0 s0]"},
  };
  // Each case starts from an empty history, a panel with no controls and no selection, and an
  // empty model, so earlier cases leave nothing behind.
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    history().Clear();
    gui->ResetLayersPanel();
    model().Clear();
    Project(c.shape);
    for (int g : c.expanded) Expand(g);
    const std::string before = Order();
    // The dragged item is selected, and so is one other layer.
    ConvertInfo::LayerGroup* group = Group(c.group);
    // A group thumbnail is used when layer is -1, otherwise the layer's own thumbnail.
    GUIImageButton* source = c.layer < 0 ? Thumb(group, nullptr, nullptr) : Thumb(nullptr, LayerAt(c.group, c.layer), nullptr);
    ASSERT_NE(source, nullptr);
    // The layers expected to travel: every layer of a dragged group, or just the dragged layer.
    std::vector<ConvertInfo::Layer*> moved =
        c.layer < 0 ? ListOf(group->Layers) : std::vector<ConvertInfo::Layer*>{LayerAt(c.group, c.layer)};
    Click(source);
    // The second selected layer is group 0's first layer, unless that layer is itself being moved;
    // then the project's last layer is used.
    ConvertInfo::Layer* other = LayerAt(0, 0) == moved.front() ? model().GetAllLayers().back() : LayerAt(0, 0);
    // In a collapsed group the layer thumbnails are hidden and cannot be clicked, so the selection
    // may stay at one item; the later size check compares against whatever was selected here.
    if (Thumb(nullptr, other, nullptr)->visible) Click(Thumb(nullptr, other, nullptr), true);
    const auto selected = workPlace->GetSelectedLayers();
    // The drop must add exactly one history group, whatever the number of layers it moves.
    const std::uint32_t steps = history().GetCount();

    // Presses on the source and releases on the top edge of the given row.
    Drag(source, RowEdge(c.row));
    EXPECT_EQ(Order(), c.after);
    EXPECT_EQ(history().GetCount(), steps + 1);
    // After the drop, no drag source and no marker may be left behind.
    EXPECT_FALSE(gui->GetDragSource());
    EXPECT_FALSE(gui->layerDropMarker->visible);
    gui->OnFrameRender();
    EXPECT_EQ(workPlace->GetSelectedLayers().size(), selected.size());
    for (ConvertInfo::Layer* l : moved) {
      EXPECT_TRUE(workPlace->IsLayerSelected(l));
      EXPECT_TRUE(Thumb(nullptr, l, nullptr)->checked);
    }
    // The panel, kept in step with the model, must match one laid out afresh from the same model.
    EXPECT_EQ(Snapshot(nullptr, false), RebuiltSnapshot());

    // Undo must restore the old order and keep the moved layers selected. Redo must give the same
    // order again.
    ASSERT_TRUE(history().Undo());
    EXPECT_EQ(Order(), before);
    gui->OnFrameRender();
    for (ConvertInfo::Layer* l : moved) EXPECT_TRUE(workPlace->IsLayerSelected(l));
    EXPECT_EQ(Snapshot(nullptr, false), RebuiltSnapshot());
    ASSERT_TRUE(history().Redo());
    EXPECT_EQ(Order(), c.after);
    gui->OnFrameRender();
    EXPECT_EQ(Snapshot(nullptr, false), RebuiltSnapshot());
  }
}

// Worked example: four surfaces s0..s3 in one layer. Dragging s3 before column 0 gives s3, s0, s1,
// s2. s3 becomes the first surface and its rotations drop to zero.
TEST_F(LayerDragTest, SurfaceMovesWithinItsLayerAndTheNewFirstLosesItsRotations) {
  const auto layers = Project({{4}});
  Click(Thumb(nullptr, layers[0], nullptr));
  ConvertInfo::Surface* last = ListOf(layers[0]->Surfaces).back();
  // Non-zero rotations make the reset visible, and make the undo's restore visible too.
  last->Rotation = 0.5f;
  last->CanvasRotation = 0.25f;
  Click(Thumb(nullptr, nullptr, last));
  const std::string before = SurfaceOrder(layers[0]);

  // Onto its own column or the next: no marker, nothing changes.
  const std::uint32_t steps = history().GetCount();
  // Dropping the last surface on the left edge of its own column changes nothing and records no
  // step.
  Drag(Thumb(nullptr, nullptr, last), ColumnEdge(3));
  EXPECT_EQ(SurfaceOrder(layers[0]), before);
  EXPECT_EQ(history().GetCount(), steps);
  EXPECT_FALSE(gui->surfaceDropMarker->visible);

  // The marker follows the drag.
  GUIImageButton* thumb = Thumb(nullptr, nullptr, last);
  Mouse(WM_LBUTTONDOWN, Centre(thumb), 1);
  Mouse(WM_MOUSEMOVE, ColumnEdge(1), 1);
  EXPECT_TRUE(gui->surfaceDropMarker->visible);
  // Columns lie 40 pixels apart and the marker sits 7 pixels in: column 1 gives 47 and column 0
  // gives 7.
  EXPECT_EQ(gui->surfaceDropMarker->x, 40 * 1 + 7);
  Mouse(WM_MOUSEMOVE, ColumnEdge(0), 1);
  EXPECT_EQ(gui->surfaceDropMarker->x, 7);
  Mouse(WM_LBUTTONUP, ColumnEdge(0));

  EXPECT_EQ(SurfaceOrder(layers[0]), "g0 l0 s3;g0 l0 s0;g0 l0 s1;g0 l0 s2;");
  EXPECT_EQ(last->Rotation, 0.0f);
  EXPECT_EQ(last->CanvasRotation, 0.0f);
  EXPECT_EQ(history().GetCount(), steps + 1);
  EXPECT_EQ(workPlace->GetSelectedSurface(), last);
  gui->OnFrameRender();
  EXPECT_TRUE(Thumb(nullptr, nullptr, last)->checked);
  // The moved surface now sits in the first column, at x 10.
  EXPECT_EQ(Thumb(nullptr, nullptr, last)->x, 10);
  // The layer's thumbnail shows its new first image.
  GUI::ImageButtonsHolder* layerThumb = gui->FindImageButton(nullptr, layers[0], nullptr);
  GUI::ImageButtonsHolder* lastThumb = gui->FindImageButton(nullptr, nullptr, last);
  // The layer thumbnail and the moved surface's thumbnail are bound to the same texture.
  EXPECT_EQ(gui->layerList->GetTexture(layerThumb->element.textureIndex)->texture,
            gui->surfaceList->GetTexture(lastThumb->element.textureIndex)->texture);

  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(SurfaceOrder(layers[0]), before);
  EXPECT_EQ(last->Rotation, 0.5f);
  EXPECT_EQ(last->CanvasRotation, 0.25f);
  EXPECT_EQ(workPlace->GetSelectedSurface(), last);
}

// Rows: g0 is 0, the expanded g1 has its layers on rows 1 to 3, and g2 is 4. Dropping g1 before
// rows 1 to 4 would leave it where it is, so each of these is refused with -1 and no marker.
TEST_F(LayerDragTest, ExpandedGroupCannotLandOnItsOwnRows) {
  Project({{1}, {1, 1, 1}, {1}});
  Expand(1);
  GUIImageButton* group = Thumb(Group(1), nullptr, nullptr);
  gui->SetDragSource(group);
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(gui->UpdateDropTarget({60, 50 * row + 3}), -1) << row;
    EXPECT_FALSE(gui->layerDropMarker->visible);
  }
  // Row 0 is accepted, and the marker is drawn 2 pixels into it.
  EXPECT_EQ(gui->UpdateDropTarget({60, 5}), 0);
  EXPECT_TRUE(gui->layerDropMarker->visible);
  EXPECT_EQ(gui->layerDropMarker->y, 2);
  EXPECT_EQ(gui->UpdateDropTarget({60, 5000}), 5);  // past the end: after the last row
  // Points above the list clamp to row 0.
  EXPECT_EQ(gui->UpdateDropTarget({60, -500}), 0);
  // Ending the drag on a refused row still clears the drag source.
  EXPECT_EQ(gui->EndDrag({60, 50 * 2 + 3}), 0);
  EXPECT_EQ(gui->GetDragSource(), nullptr);
}

// With 20 single-layer groups the list is taller than its view. Holding the drag 30 pixels below
// the bottom and stepping the scroll must move the view down.
TEST_F(LayerDragTest, DragBelowTheListScrollsIt) {
  Project(std::vector<std::vector<int>>(20, std::vector<int>{1}));
  gui->OnFrameRender();
  MoveImageDialog* list = gui->layerList;
  list->OnRender(0.0f);  // lays the scroll bars out over the content
  const int before = list->GetVerticalScroll();
  GUIImageButton* first = Thumb(nullptr, model().GetAllLayers().front(), nullptr);
  Mouse(WM_LBUTTONDOWN, Centre(first), 1);
  Mouse(WM_MOUSEMOVE, {list->x + 60, list->y + list->height + 30}, 1);
  for (int i = 0; i < 5; ++i) list->AutoScroll(0.05f);
  EXPECT_GT(list->GetVerticalScroll(), before);
  Mouse(WM_LBUTTONUP, {list->x + 60, list->y + list->height + 30});
}

// Each edit goes into a history group opened just before it, so a single Undo takes back that edit
// alone.
TEST_F(LayerDragTest, ModelEditsAndTheirUndoLeaveThePanelAsARebuildWould) {
  const auto layers = Project({{2, 1}, {1}, {3}});
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    gui->OnFrameRender();
    EXPECT_EQ(Snapshot(nullptr, false), RebuiltSnapshot());
  };
  history().AddGroup(std::make_unique<HistoryGroup>(), 0);
  model().RemoveLayerGroup(Group(0));
  check("group removed");
  history().Undo();
  check("group back");
  history().Redo();
  check("group removed again");
  // Puts the group back before the next edits; that state was already checked.
  history().Undo();
  history().AddGroup(std::make_unique<HistoryGroup>(), 0);
  model().RemoveSurface(layers[3]->Surfaces->Next);
  check("surface removed");
  history().AddGroup(std::make_unique<HistoryGroup>(), 0);
  model().RemoveLayer(layers[2]);
  check("layer removed");
  history().Undo();
  check("layer back");
  history().Undo();
  check("surface back");
  // The reversal is followed by a request for a rebuild through rebuildLayers, and the next frame
  // lays the panel out again.
  model().ReverseSurfaceOrder(layers[3]);
  gui->rebuildLayers = 1;
  check("surfaces reversed");
}

// Mouse returns 1 when the GUI takes a message and 0 when it is left to the work area.
TEST_F(LayerDragTest, MessagesGoToTheDialogsBeforeTheWorkArea) {
  const auto layers = Project({{1}, {1}});
  GUIImageButton* thumb = Thumb(nullptr, layers[0], nullptr);
  const POINT onThumb = Centre(thumb);
  const POINT workArea{900, 500};
  // A click in the work area is left to it; a click on a panel is not.
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, workArea), 0);
  EXPECT_EQ(Mouse(WM_LBUTTONUP, workArea), 0);
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, onThumb), 1);
  EXPECT_EQ(Mouse(WM_LBUTTONUP, onThumb), 1);
  EXPECT_TRUE(workPlace->IsLayerSelected(layers[0]));
  // An empty spot of the top bar is the top bar's.
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, {200, 1000}), 1);

  // A modal message box keeps the panels from the click.
  gui->messageBox->visible = true;
  Click(Thumb(nullptr, layers[1], nullptr));
  EXPECT_FALSE(workPlace->IsLayerSelected(layers[1]));
  gui->messageBox->visible = false;

  // A right click on a thumbnail opens its menu and is the GUI's.
  EXPECT_EQ(Mouse(WM_RBUTTONUP, onThumb), 1);
  EXPECT_TRUE(gui->rightClickMenu->visible);
  EXPECT_EQ(gui->rightClickTarget, thumb);
  ASSERT_NE(gui->rightClickMenu->GetControl(528), nullptr);
  EXPECT_EQ(gui->rightClickMenu->GetControl(535), nullptr);  // one surface: nothing to reverse
  // A press elsewhere closes it.
  Mouse(WM_LBUTTONDOWN, workArea);
  EXPECT_FALSE(gui->rightClickMenu->visible);
}

// Layers 0 and 2 are selected. Deleting layer 2 removes both, leaving only group 1, and Undo
// brings back all three together with the two-layer selection.
TEST_F(LayerDragTest, DeletingASelectedLayerDeletesTheSelectionAsOneUndoableStep) {
  const auto layers = Project({{1}, {1}, {1}});
  Click(Thumb(nullptr, layers[0], nullptr));
  Click(Thumb(nullptr, layers[2], nullptr), true);
  history().AddGroup(std::make_unique<HistoryGroup>(), 0);
  gui->DeleteThumbnailItem(Thumb(nullptr, layers[2], nullptr));
  EXPECT_EQ(Order(), "[g1 l0 s0]");
  EXPECT_TRUE(workPlace->GetSelectedLayers().empty());
  gui->OnFrameRender();
  EXPECT_EQ(Snapshot(nullptr, false), RebuiltSnapshot());
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(Order(), "[g0 l0 s0][g1 l0 s0][g2 l0 s0]");
  EXPECT_EQ(workPlace->GetSelectedLayers().size(), 2u);
  // An unselected layer goes alone.
  history().AddGroup(std::make_unique<HistoryGroup>(), 0);
  // Layer 1 is not selected, so deleting it removes only that layer, and the two selected layers
  // stay selected.
  gui->DeleteThumbnailItem(Thumb(nullptr, layers[1], nullptr));
  EXPECT_EQ(Order(), "[g0 l0 s0][g2 l0 s0]");
  EXPECT_EQ(workPlace->GetSelectedLayers().size(), 2u);
}

}  // namespace
