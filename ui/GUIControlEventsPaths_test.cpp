// Dispatcher paths not covered by the edit table: the surfaces-type radios
// on a real project and work area, the pitch-test pattern combo, and the
// print-type list's step replayed by undo and redo.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ui/GUIPanelsTestSupport.h"
#include "ui/LayerPanelTestSupport.h"

namespace {

// Compares each component within 1e-4, so values that pass through the rotation arithmetic still
// count as equal.
bool Near(const VlxVector3& a, const VlxVector3& b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// Every value the surfaces-type change may touch, to compare states.
struct Placement {
  int type;
  float height, frameAngle;
  std::vector<VlxVector3> vectors;
  std::vector<float> rotations;
  // Scalars and rotations must match exactly, vectors only within Near; the loop walks this
  // placement's vector count, and Of gives four vectors per surface, so two snapshots of one layer
  // line up.
  bool operator==(const Placement& o) const {
    if (type != o.type || height != o.height || frameAngle != o.frameAngle || rotations != o.rotations) return false;
    for (std::size_t i = 0; i < vectors.size(); ++i)
      if (!Near(vectors[i], o.vectors[i])) return false;
    return true;
  }
};

// Builds a placed layer, snapshots everything the surfaces-type radios may change, and presses a
// radio of the images panel as the user would.
class SurfacesTypeTest : public layer_panel_test::LayerPanelFixture {
 protected:
  // A layer of two surfaces of images of one size (so that it may be a
  // height map), turned a quarter turn, its surfaces placed off centre.
  ConvertInfo::Layer* PlacedLayer() {
    // Per the comment above, one layer holding two surfaces whose images share a size, so the
    // height-map radio can be enabled.
    ConvertInfo::Layer* layer = Project({{2}})[0];
    layer->Position = VlxVector3(0.25f, 0.5f, 0.0f);
    layer->Scale = VlxVector3(0.5f, 0.4f, 0.0f);
    layer->Rotation = static_cast<float>(M_PI / 2);
    ConvertInfo::Surface* first = layer->Surfaces->Next;
    ConvertInfo::Surface* second = first->Next;
    first->Position = VlxVector3(1.0f, 0.5f, 0.0f);  // the middle of the layer's right edge
    first->Scale = VlxVector3(0.5f, 0.5f, 0.0f);
    first->Rotation = 0.1f;
    second->Position = VlxVector3(0.5f, 0.0f, 0.0f);  // the middle of its top edge
    second->Scale = VlxVector3(1.0f, 0.25f, 0.0f);
    second->Rotation = 0.0f;
    // The layer must be selected for the radios to act; the setup's own history is then cleared so
    // each case counts only the radio's step.
    gui->SelectLayer(nullptr, layer, 1, 1);
    history().Clear();
    return layer;
  }
  Placement Of(ConvertInfo::Layer* layer) {
    // The work area's frame angle is part of the snapshot because the replacing radio sets it to 0
    // and undo must give it back.
    Placement p{layer->SurfacesType, layer->HeightMapHeight, *workPlace->GetFrameAngleTarget(), {}, {}};
    for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) {
      p.vectors.insert(p.vectors.end(), {s->Position, s->Scale, s->CanvasPosition, s->CanvasSize});
      p.rotations.insert(p.rotations.end(), {s->Rotation, s->CanvasRotation});
    }
    return p;
  }
  void Choose(int radio) {
    // The radio must exist and be enabled, otherwise the press would prove nothing; OnHotkey
    // presses it the way a keyboard shortcut does.
    auto* r = static_cast<VlxGUIRadioButton*>(gui->imagesPanel->GetControlOfType(radio, VLX_GUI_RADIOBUTTON));
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->GetEnabled()) << radio;
    r->OnHotkey();
  }
};

TEST_F(SurfacesTypeTest, HeightMapAndReplacingPlaceTheSurfacesAsOneUndoableStep) {
  ConvertInfo::Layer* layer = PlacedLayer();
  // Photo width and height in mm turn a distance along one photo axis into a fraction of the other
  // after the quarter turn.
  const float W = static_cast<float>(model().GetPhotoWidthMm()), H = static_cast<float>(model().GetPhotoHeightMm());
  struct Case {
    int radio;
    int type;
    std::function<void(ConvertInfo::Layer*)> check;
  };
  const Case cases[] = {
      {72, ConvertInfo::kSurfacesHeightMap,
       [&](ConvertInfo::Layer* l) {
         for (ConvertInfo::Surface* s = l->Surfaces->Next; s; s = s->Next) {
           EXPECT_TRUE(Near(s->Position, VlxVector3(0.5f, 0.5f, 0.0f)));
           EXPECT_TRUE(Near(s->Scale, VlxVector3(1.0f, 1.0f, 0.0f)));
           EXPECT_EQ(s->Rotation, 0.0f);
         }
         // The height map's height is expected to be the model's pixels per lens.
         EXPECT_FLOAT_EQ(l->HeightMapHeight, static_cast<float>(model().GetPixelsPerLense()));
       }},
      // A quarter turn takes the layer's x axis to the photo's y axis: the
      // right edge's middle lies half the layer's width below its centre,
      // the top edge's middle half its height to the right.
      {73, ConvertInfo::kSurfacesReplacing,
       [&](ConvertInfo::Layer* l) {
         ConvertInfo::Surface* first = l->Surfaces->Next;
         ConvertInfo::Surface* second = first->Next;
         // First surface: its offset from the layer centre is 1.0 - 0.5 = 0.5 along the layer's x,
         // times the layer's x scale 0.5, which turns onto the photo's y and so is rescaled by
         // W/H; its size is 0.5 times the layer scale (0.5, 0.4), giving (0.25, 0.2).
         EXPECT_TRUE(Near(first->CanvasPosition, VlxVector3(0.25f, 0.5f + 0.5f * 0.5f * W / H, 0.0f)));
         EXPECT_TRUE(Near(first->CanvasSize, VlxVector3(0.25f, 0.2f, 0.0f)));
         EXPECT_FLOAT_EQ(first->CanvasRotation, 0.1f + static_cast<float>(M_PI / 2));
         // Second surface: an offset of 0.5 along the layer's y, times the y scale 0.4, lands on
         // the photo's x rescaled by H/W; its size is (1.0 * 0.5, 0.25 * 0.4) = (0.5, 0.1).
         EXPECT_TRUE(Near(second->CanvasPosition, VlxVector3(0.25f + 0.5f * 0.4f * H / W, 0.5f, 0.0f)));
         EXPECT_TRUE(Near(second->CanvasSize, VlxVector3(0.5f, 0.1f, 0.0f)));
         // The 0.3 set before the press is reset to 0 by the replacing choice.
         EXPECT_EQ(*workPlace->GetFrameAngleTarget(), 0.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    *workPlace->GetFrameAngleTarget() = 0.3f;
    const Placement before = Of(layer);
    Choose(c.radio);
    EXPECT_EQ(layer->SurfacesType, c.type);
    c.check(layer);
    const Placement after = Of(layer);
    EXPECT_EQ(history().GetCount(), 1u);
    ASSERT_EQ(history().Undo(), 1);
    EXPECT_TRUE(Of(layer) == before) << "undo restores every value";
    ASSERT_EQ(history().Redo(), 1);
    EXPECT_TRUE(Of(layer) == after) << "redo places them again";
    // If the redo had been recorded as a new edit, the count would now be 2.
    EXPECT_EQ(history().GetCount(), 1u) << "a replay recorded itself";
    // Undo and clear so that the next case starts from the same placement and an empty history.
    history().Undo();
    history().Clear();
  }
}

TEST_F(SurfacesTypeTest, WithoutASelectedLayerTheRadiosChangeNothing) {
  ConvertInfo::Layer* layer = PlacedLayer();
  // The 0 argument leaves the layer unselected, which is the case under test.
  gui->SelectLayer(nullptr, layer, 0, 1);
  const Placement before = Of(layer);
  // The event is sent straight to the dispatcher, because Choose asserts that the radio is
  // enabled.
  gui->OnControlEvent(VLX_GUI_EVENT_RADIOBUTTON_CHANGED, 73, nullptr);
  EXPECT_TRUE(Of(layer) == before);
  EXPECT_EQ(history().GetCount(), 0u);
}

class RightClickMenuItemsTest : public layer_panel_test::LayerPanelFixture {
 protected:
  // Opens the menu on the thumbnail as a right-button release does and
  // presses its item.
  void PressItem(GUIImageButton* thumbnail, int item) {
    ASSERT_NE(thumbnail, nullptr);
    // A right-button release over the thumbnail's centre must be handled and must open the menu
    // before an item can be looked up.
    ASSERT_EQ(Mouse(WM_RBUTTONUP, Centre(thumbnail)), 1);
    ASSERT_TRUE(gui->rightClickMenu->visible);
    VlxGUIControl* button = gui->rightClickMenu->GetControlOfType(item, VLX_GUI_BUTTON);
    ASSERT_NE(button, nullptr) << "item " << item << " offered";
    button->OnHotkey();
  }
};

TEST_F(RightClickMenuItemsTest, EachItemActsOnTheClickedThumbnailAndClosesTheMenu) {
  ConvertInfo::Layer* layer = Project({{3}})[0];
  // Selecting the layer shows its surface thumbnails, so the surface case below can find the
  // second surface's thumbnail.
  Click(Thumb(nullptr, layer, nullptr));  // its surfaces show
  ConvertInfo::Surface* second = layer->Surfaces->Next->Next;
  struct Case {
    int item;
    bool onSurface;
    std::function<void()> check;
  };
  // Builds a check that exactly one add-files request was made, with the given mode, layer and
  // surface; it captures by value so each case keeps its own arguments.
  auto added = [&](std::uint32_t mode, ConvertInfo::Layer* l, ConvertInfo::Surface* s) {
    return [=, this] {
      ASSERT_EQ(app->addTargets.size(), 1u);
      EXPECT_EQ(app->addTargets[0].Mode, mode);
      EXPECT_EQ(app->addTargets[0].Layer, l);
      EXPECT_EQ(app->addTargets[0].Surface, s);
    };
  };
  const std::string order = SurfaceOrder(layer);
  const Case cases[] = {
      {529, true, added(AddFilesTarget::kSurfacesBeforeSurface, nullptr, second)},
      {530, false, added(AddFilesTarget::kLayerBeforeLayer, layer, nullptr)},
      {531, false, added(AddFilesTarget::kSurfacesAtStart, layer, nullptr)},
      {532, false, added(AddFilesTarget::kSurfacesAtEnd, layer, nullptr)},
      {533, false, added(AddFilesTarget::kFileLayersBeforeLayer, layer, nullptr)},
      {535, false,
       [&] {
         // This item reverses the three surfaces in place and asks for exactly one rebuild of the
         // layer list.
         EXPECT_EQ(SurfaceOrder(layer), "g0 l0 s2;g0 l0 s1;g0 l0 s0;");
         EXPECT_EQ(gui->rebuildLayers, 1);
       }},
  };
  ASSERT_EQ(order, "g0 l0 s0;g0 l0 s1;g0 l0 s2;");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Cleared per case so each check sees only the request made by its own item.
    app->addTargets.clear();
    PressItem(c.onSurface ? Thumb(nullptr, nullptr, second) : Thumb(nullptr, layer, nullptr), c.item);
    c.check();
    EXPECT_FALSE(gui->rightClickMenu->visible);
    // After any item the menu is both hidden and emptied of its buttons.
    EXPECT_EQ(gui->rightClickMenu->GetControl(c.item), nullptr) << "the menu is emptied";
  }
}

TEST_F(RightClickMenuItemsTest, AspectAndDeleteAreUndoableSteps) {
  ConvertInfo::Layer* layer = Project({{1}, {1}})[0];
  layer->Scale = VlxVector3(0.9f, 0.2f, 0.0f);
  const float W = static_cast<float>(model().GetPhotoWidthMm()), H = static_cast<float>(model().GetPhotoHeightMm());
  const ConvertInfo::Sublayer* image = layer->Surfaces->Next->Image;
  const float imageAspect = static_cast<float>(image->Width) / static_cast<float>(image->Height);
  // As loading places a layer of one picture.
  layer->PixelWidth = image->Width;
  layer->PixelHeight = image->Height;
  layer->Surfaces->Next->Position = VlxVector3(0.5f, 0.5f, 0.0f);
  layer->Surfaces->Next->Scale = VlxVector3(1.0f, 1.0f, 0.0f);

  PressItem(Thumb(nullptr, layer, nullptr), 534);
  // Width over height in mm, (scale.x * W) / (scale.y * H), must equal the image's pixel aspect.
  EXPECT_NEAR(layer->Scale.x * W / (layer->Scale.y * H), imageAspect, 1e-3f) << "the picture undistorted";
  ASSERT_EQ(history().GetCount(), 1u);
  history().Undo();
  EXPECT_FLOAT_EQ(layer->Scale.y, 0.2f);
  history().Clear();

  // Project({{1}, {1}}) made two layers; deleting one leaves a single layer.
  PressItem(Thumb(nullptr, layer, nullptr), 528);
  EXPECT_EQ(model().GetAllLayers().size(), 1u);
  EXPECT_FALSE(gui->rightClickMenu->visible);
  ASSERT_GE(history().GetCount(), 1u);
  // Undo is repeated until it returns 0, since the delete may record more than one step.
  while (history().Undo()) {
  }
  EXPECT_EQ(model().GetAllLayers().size(), 2u) << "undo brings the layer back";
}

class PanelPathsTest : public gui_test::PanelsFixture {};

TEST_F(PanelPathsTest, ThePitchTestPatternEnablesTheCustomColoursOnlyForCustomAndRecordsNothing) {
  // A combo of three patterns; index 2 is the only one that enables controls 292 and 293.
  VlxGUIComboBox* combo = Combo(gui->pitchTestPanel, 291);
  ASSERT_EQ(combo->items.GetCount(), 3u);
  struct Case {
    int index;
    bool custom;
  };
  // Custom is chosen twice with a non-custom choice in between, so the controls are seen to be
  // enabled again after being disabled.
  for (const Case& c : {Case{2, true}, Case{1, false}, Case{2, true}, Case{0, false}}) {
    SCOPED_TRACE(c.index);
    // The colour list is emptied before each choice, so only a choice of custom is seen to fill
    // it.
    app->pitchTest.GetColors().clear();
    Choose(combo, c.index);
    EXPECT_EQ(gui->GetPitchTestType(), c.index);
    EXPECT_EQ(gui->pitchTestPanel->GetControl(292)->GetEnabled(), c.custom);
    EXPECT_EQ(gui->pitchTestPanel->GetControl(293)->GetEnabled(), c.custom);
    // The custom pattern starts with a full list of colours to edit.
    EXPECT_EQ(app->pitchTest.GetColors().empty(), !c.custom);
  }
  EXPECT_EQ(history().GetCount(), 0u);
}

TEST_F(PanelPathsTest, ChoosingAPrintTypeIsOneStepThatUndoAndRedoReplayWithTheImageSlider) {
  VlxGUIComboBox* types = Combo(gui->printPanel, 406);
  auto* slider = static_cast<VlxGUISlider*>(gui->printPanel->GetControlOfType(411, VLX_GUI_SLIDER));
  ASSERT_NE(slider, nullptr);
  // Each item's data holds its print type index, 0 or 1.
  types->AddItem("lens print", reinterpret_cast<void*>(0));
  types->AddItem("anaglyph", reinterpret_cast<void*>(1));
  types->SetSelectedByIndex(0);
  // A range of 0 to 4 with the slider at image 3 gives undo a non-zero image to restore.
  slider->SetRange(0, 4);
  slider->SetValueInternal(3, 0, false);
  // Setup may have recorded steps; only the choice below should count.
  history().Clear();

  Choose(types, 1);
  EXPECT_EQ(gui->GetSelectedPrintType(), 1);
  EXPECT_EQ(gui->GetSelectedPrintImage(), 0) << "another list starts at its first image";
  ASSERT_EQ(history().GetCount(), 1u);

  ASSERT_EQ(history().Undo(), 1);
  EXPECT_EQ(gui->GetSelectedPrintType(), 0);
  // The slider takes the range of the list chosen again first, and the
  // image it showed comes back within that range.
  int lowest = 0, highest = 0;
  slider->GetRange(&lowest, &highest);
  // Undo restores the old list's range before its image, so image 3 comes back clamped to the
  // highest index that range allows.
  EXPECT_EQ(gui->GetSelectedPrintImage(), std::min(3, highest));
  ASSERT_EQ(history().Redo(), 1);
  EXPECT_EQ(gui->GetSelectedPrintType(), 1);
  EXPECT_EQ(gui->GetSelectedPrintImage(), 0);
  EXPECT_EQ(history().GetCount(), 1u) << "a replay recorded itself";
}

}  // namespace
