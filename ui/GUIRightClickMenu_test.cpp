// The right-click menu's items, chosen with the mouse as a user does: the
// add items ask the application for files with their insert target, the
// aspect item restores the image's proportions, the reverse item turns the
// surfaces round as an undoable edit; the menu closes after each.
#include <gtest/gtest.h>

#include <cmath>

#include "model/History.h"
#include "render/VlxGUIButton.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/LayerPanelTestSupport.h"

namespace {

using layer_panel_test::LayerPanelFixture;
using model_test::ListOf;

class RightClickMenuTest : public LayerPanelFixture {
 protected:
  void OpenMenuOn(GUIImageButton* thumb) {
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(Mouse(WM_RBUTTONUP, Centre(thumb)), 1);
    ASSERT_TRUE(gui->rightClickMenu->visible);
  }
  // Presses and releases the mouse on the menu's item.
  void Choose(int item) {
    VlxGUIControl* button = gui->rightClickMenu->GetControlOfType(item, VLX_GUI_BUTTON);
    ASSERT_NE(button, nullptr) << "item " << item;
    const POINT p = Centre(button);
    Mouse(WM_LBUTTONDOWN, p);
    Mouse(WM_LBUTTONUP, p);
    EXPECT_FALSE(gui->rightClickMenu->visible) << "item " << item;
    EXPECT_EQ(gui->rightClickMenu->GetControlOfType(item, VLX_GUI_BUTTON), nullptr) << "item " << item;
  }
};

TEST_F(RightClickMenuTest, AddItemsAskForFilesWithTheirInsertTarget) {
  const auto layers = Project({{2}, {1}});
  ConvertInfo::Surface* second = ListOf(layers[0]->Surfaces)[1];
  struct Case {
    int item;
    bool onSurface;
    std::uint32_t mode;
  } cases[] = {{529, true, AddFilesTarget::kSurfacesBeforeSurface},
               {530, false, AddFilesTarget::kLayerBeforeLayer},
               {531, false, AddFilesTarget::kSurfacesAtStart},
               {532, false, AddFilesTarget::kSurfacesAtEnd},
               {533, false, AddFilesTarget::kFileLayersBeforeLayer}};
  for (const Case& c : cases) {
    if (c.onSurface) {
      // The strip shows the surfaces of the one selected layer.
      Click(Thumb(nullptr, layers[0], nullptr));
      gui->OnFrameRender();
      OpenMenuOn(Thumb(nullptr, nullptr, second));
    } else {
      OpenMenuOn(Thumb(nullptr, layers[1], nullptr));
    }
    app->addTargets.clear();
    Choose(c.item);
    ASSERT_EQ(app->addTargets.size(), 1u) << c.item;
    const AddFilesTarget& t = app->addTargets.front();
    EXPECT_EQ(t.Mode, c.mode) << c.item;
    EXPECT_EQ(t.Surface, c.onSurface ? second : nullptr) << c.item;
    EXPECT_EQ(t.Layer, c.onSurface ? nullptr : layers[1]) << c.item;
  }
}

TEST_F(RightClickMenuTest, AspectItemRestoresTheImagesProportionsAsOneStep) {
  const auto layers = Project({{2}});
  ConvertInfo::Surface* surface = ListOf(layers[0]->Surfaces)[0];
  surface->Image->Width = 80;
  surface->Image->Height = 40;
  layers[0]->PixelWidth = layers[0]->PixelHeight = 100;
  surface->Scale = VlxVector3(0.3f, 0.3f, 0.0f);  // shown square
  Click(Thumb(nullptr, layers[0], nullptr));
  gui->OnFrameRender();
  history().Clear();
  OpenMenuOn(Thumb(nullptr, nullptr, surface));
  Choose(534);
  EXPECT_NEAR(surface->Scale.x / surface->Scale.y, 2.0f, 1e-4f);
  ASSERT_TRUE(history().Undo());
  EXPECT_FLOAT_EQ(surface->Scale.x, 0.3f);
  EXPECT_FLOAT_EQ(surface->Scale.y, 0.3f);
}

TEST_F(RightClickMenuTest, ReverseItemTurnsTheSurfacesRoundAsAnUndoableEdit) {
  const auto layers = Project({{3}});
  ASSERT_EQ(SurfaceOrder(layers[0]), "g0 l0 s0;g0 l0 s1;g0 l0 s2;");
  history().Clear();
  history().ClearModified();
  OpenMenuOn(Thumb(nullptr, layers[0], nullptr));
  Choose(535);
  EXPECT_EQ(SurfaceOrder(layers[0]), "g0 l0 s2;g0 l0 s1;g0 l0 s0;");
  EXPECT_TRUE(history().IsModified()) << "a save must be offered for the new order";
  gui->OnFrameRender();
  EXPECT_EQ(Snapshot(nullptr, false), RebuiltSnapshot());
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(SurfaceOrder(layers[0]), "g0 l0 s0;g0 l0 s1;g0 l0 s2;");
  gui->OnFrameRender();
  EXPECT_EQ(Snapshot(nullptr, false), RebuiltSnapshot());
  ASSERT_TRUE(history().Redo());
  EXPECT_EQ(SurfaceOrder(layers[0]), "g0 l0 s2;g0 l0 s1;g0 l0 s0;");
}

// A click on a thumbnail closes an open menu of the top bar first, as any
// other click on the panels does.
TEST_F(RightClickMenuTest, ThumbnailClicksCloseTheOpenMenus) {
  const auto layers = Project({{1}, {1}});
  for (int header : {1, 2}) {
    GUIDialogNewDesign* menu = header == 1 ? gui->projectMenu : gui->informationMenu;
    gui->OnControlEvent(0, header, nullptr);
    ASSERT_TRUE(gui->GetMainPanelManager()->IsOpen(menu));
    Click(Thumb(nullptr, layers[header - 1], nullptr));
    EXPECT_FALSE(gui->GetMainPanelManager()->IsOpen(menu)) << header;
    EXPECT_TRUE(workPlace->IsLayerSelected(layers[header - 1])) << header;
  }
}

}  // namespace
