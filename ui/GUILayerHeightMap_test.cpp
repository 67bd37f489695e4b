// The images panel's height-map field follows the one selected layer, and
// a height-map layer that loses a surface becomes a normal layer within the
// same undo step.
#include <gtest/gtest.h>

#include <cstdlib>

#include "model/History.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIEditBox.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIInformationMessage.h"
#include "ui/LayerPanelTestSupport.h"

namespace {

using layer_panel_test::LayerPanelFixture;
using model_test::ListOf;

class HeightMapTest : public LayerPanelFixture {
 protected:
  void SetUp() override {
    LayerPanelFixture::SetUp();
    model().LenseOrientation = ConvertInfo::kLenseStereo;
  }
  VlxGUIEditBox* Field() {
    return static_cast<VlxGUIEditBox*>(gui->imagesPanel->GetControlOfType(75, VLX_GUI_EDITBOX));
  }
  // The field's text while it shows, "hidden" otherwise.
  std::string Shown() { return Field()->GetVisible() ? Field()->GetText() : "hidden"; }
};

TEST_F(HeightMapTest, FieldShowsTheHeightOfTheOneSelectedHeightMapLayer) {
  const auto layers = Project({{2}, {2}, {1}});
  layers[0]->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  layers[0]->HeightMapHeight = 12.5f;
  struct Step {
    ConvertInfo::Layer* click;
    bool ctrl;
    const char* shown;
  } steps[] = {{layers[0], false, "12.5"},
               {layers[1], false, "hidden"},  // a normal layer
               {layers[0], false, "12.5"},
               {layers[2], true, "hidden"}};  // two layers selected
  for (const Step& s : steps) {
    Click(Thumb(nullptr, s.click, nullptr), s.ctrl);
    EXPECT_EQ(Shown(), s.shown) << s.click->Surfaces->Next->Image->Name;
    // A layout from the model shows the same.
    gui->rebuildLayers = 1;
    Field()->SetText("stale");
    gui->OnFrameRender();
    EXPECT_EQ(Shown(), s.shown) << "after a rebuild";
  }
}

// The height is at least 0 and at most 1000 pixels, finite: other values
// are refused and the layer keeps its height.
TEST_F(HeightMapTest, ATypedHeightOutsideItsRangeIsRefused) {
  const auto layers = Project({{2}});
  layers[0]->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  layers[0]->HeightMapHeight = 12.5f;
  Click(Thumb(nullptr, layers[0], nullptr), false);
  ASSERT_EQ(Shown(), "12.5");
  gui->informationMessage->queue.Clear();
  const std::uint32_t steps = history().GetCount();
  for (const char* bad : {"-0.5", "1000.5", "1e39", "inf", "nan"}) {
    Field()->SetText(bad);
    gui->OnControlEvent(1538, 75, Field());
    EXPECT_FLOAT_EQ(layers[0]->HeightMapHeight, 12.5f) << bad;
  }
  EXPECT_EQ(history().GetCount(), steps);
  EXPECT_EQ(gui->informationMessage->queue.GetCount(), 1u);
  for (const char* good : {"0", "1000"}) {
    Field()->SetText(good);
    gui->OnControlEvent(1538, 75, Field());
    EXPECT_FLOAT_EQ(layers[0]->HeightMapHeight, std::strtof(good, nullptr));
  }
}

TEST_F(HeightMapTest, RestoredHeightIsShownForTheSelectedLayerOnly) {
  const auto layers = Project({{2}});
  layers[0]->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  layers[0]->HeightMapHeight = 3.0f;
  Click(Thumb(nullptr, layers[0], nullptr));
  ASSERT_EQ(Shown(), "3.0");
  layers[0]->HeightMapHeight = 7.25f;  // stored back by an undo step
  gui->OnValueRestored(HistoryElementTemplateCB::kHeightMapHeight, 0, nullptr);
  EXPECT_EQ(Shown(), "7.2");
  // Without a selection nothing is written.
  workPlace->ClearLayerSelection();
  layers[0]->HeightMapHeight = 9.0f;
  gui->OnValueRestored(HistoryElementTemplateCB::kHeightMapHeight, 1, nullptr);
  EXPECT_EQ(Field()->GetText(), std::string("7.2"));
}

TEST_F(HeightMapTest, RemovingASurfaceOfAHeightMapMakesItNormalInTheSameStep) {
  const auto layers = Project({{2}});
  layers[0]->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  Click(Thumb(nullptr, layers[0], nullptr));
  gui->OnFrameRender();
  ConvertInfo::Surface* second = ListOf(layers[0]->Surfaces)[1];
  history().Clear();
  gui->DeleteThumbnailItem(Thumb(nullptr, nullptr, second));
  EXPECT_EQ(model().GetSurfaceCount(layers[0]), 1u);
  EXPECT_EQ(layers[0]->SurfacesType, ConvertInfo::kSurfacesNormal);
  ASSERT_EQ(history().GetCount(), 1u) << "one step for the removal and its consequence";
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(model().GetSurfaceCount(layers[0]), 2u);
  EXPECT_EQ(layers[0]->SurfacesType, ConvertInfo::kSurfacesHeightMap);
  ASSERT_TRUE(history().Redo());
  EXPECT_EQ(layers[0]->SurfacesType, ConvertInfo::kSurfacesNormal);
  // A normal layer loses a surface and stays what it is.
  history().Undo();
  layers[0]->SurfacesType = ConvertInfo::kSurfacesNormal;
  history().AddGroup(std::make_unique<HistoryGroup>(), 0);
  model().RemoveSurface(second);
  EXPECT_EQ(history().GetGroup(history().GetCount() - 1)->GetCount(), 1u) << "only the removal";
}

// Layers added or removed make the next frame check the depth set-up: a
// project with a height map cannot use automatic depths.
TEST_F(HeightMapTest, NextFrameAfterALayerChangeFallsBackToManualDepths) {
  const auto layers = Project({{2}, {1}});
  model().DepthSetupType = ConvertInfo::kDepthAuto;
  layers[0]->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  gui->refreshDepthLayout = 1;
  gui->OnFrameRender();
  EXPECT_EQ(model().DepthSetupType, ConvertInfo::kDepthManual);
  auto* manual = static_cast<VlxGUICheckBox*>(gui->imagesPanel->GetControlOfType(68, VLX_GUI_RADIOBUTTON));
  auto* automatic = gui->imagesPanel->GetControlOfType(69, VLX_GUI_RADIOBUTTON);
  EXPECT_TRUE(manual->checked);
  EXPECT_FALSE(automatic->GetEnabled());
  EXPECT_EQ(gui->refreshDepthLayout, 0);
}

}  // namespace
