/*
 * Tests the automatic layer depths: interpolation on each side of a reference layer, choosing and
 * finding that reference, the reset that spreads one lens's pixels around the middle layer, and
 * how each change is recorded. The fixture's Layers builds one group and opens a user step holding
 * one element, so StepSize minus one is the number of elements prepended by the depth code. Undo
 * and redo of that step check that the recorded values bring back the earlier depths and
 * reference.
 */
#include <gtest/gtest.h>

#include "model/HistoryElementNumber.h"
#include "model/ModelTestSupport.h"

namespace {

using namespace model_test;

class DepthsTest : public ::testing::Test {
 protected:
  // n layers in one group with the given depths, automatic depths on and a
  // user step open.
  std::vector<ConvertInfo::Layer*> Layers(const std::vector<float>& depths) {
    ConvertInfo::LayerGroup* group = AddGroup(f.info);
    std::vector<ConvertInfo::Layer*> layers;
    for (float depth : depths) {
      layers.push_back(AddLayer(group, depth));
      AddSurface(layers.back());
    }
    f.info.DepthSetupType = ConvertInfo::kDepthAuto;
    static float scratch = 0.0f;
    // This element opens the newest step that depth changes are prepended to, and it is the 1 that
    // StepSize counts when nothing else is recorded.
    f.history.AddElement(std::make_unique<HistoryElementNumber<float>>(&scratch, 0.0f, 0.0f, nullptr, 0), 0);
    return layers;
  }
  static std::vector<float> DepthsOf(const std::vector<ConvertInfo::Layer*>& layers) {
    std::vector<float> depths;
    for (ConvertInfo::Layer* layer : layers) depths.push_back(layer->Depth);
    return depths;
  }
  // The newest step is the one just before the history's position.
  std::uint32_t StepSize() { return f.history.GetGroup(f.history.GetPosition() - 1)->GetCount(); }

  ModelFixture f;
};

TEST_F(DepthsTest, DistributeInterpolatesOnEachSideOfTheReference) {
  std::vector<ConvertInfo::Layer*> layers = Layers({-10.0f, 7.0f, 3.0f, 1.0f, 10.0f});
  f.info.DepthReferenceLayer = layers[2];
  // Reference at index 2 of 5, ends -10 and 10: i = 1 gives (10 x 1) / 2 - 10 = -5, i = 3 gives (3
  // - 2) x 10 / (5 - 2 - 1) = 5, and the ends are never rewritten.
  f.info.DistributeDepths();
  EXPECT_EQ(DepthsOf(layers), (std::vector<float>{-10.0f, -5.0f, 0.0f, 5.0f, 10.0f}));
  // Three layers got a depth: three elements in front of the user's own.
  EXPECT_EQ(StepSize(), 4u);
  EXPECT_EQ(f.info.GetDepthReferenceLayer(), layers[2]);
}

TEST_F(DepthsTest, AReferenceOutsideTheProjectCountsAsAfterEveryLayer) {
  std::vector<ConvertInfo::Layer*> layers = Layers({-8.0f, 5.0f, 5.0f, 9.0f});
  ConvertInfo::Layer stray;
  f.info.DepthReferenceLayer = &stray;
  f.info.DistributeDepths();
  // (-d0 x i) / 4294967295 + d0 is d0 in f32.
  EXPECT_EQ(DepthsOf(layers), (std::vector<float>{-8.0f, -8.0f, -8.0f, 9.0f}));
  // Cleared before the stray layer goes out of scope.
  f.info.DepthReferenceLayer = nullptr;
}

TEST_F(DepthsTest, WithoutAReferenceTheMiddleLayerIsChosenAndRecorded) {
  std::vector<ConvertInfo::Layer*> layers = Layers({-10.0f, 4.0f, 4.0f, 4.0f, 10.0f});
  // ChooseMiddleDepthReference takes layers[5 / 2] and records it, so an undo can bring the null
  // reference back.
  f.info.DistributeDepths();
  EXPECT_EQ(f.info.DepthReferenceLayer, layers[2]);
  EXPECT_EQ(DepthsOf(layers), (std::vector<float>{-10.0f, -5.0f, 0.0f, 5.0f, 10.0f}));
  f.history.Undo();
  EXPECT_EQ(f.info.DepthReferenceLayer, nullptr);
  EXPECT_EQ(DepthsOf(layers), (std::vector<float>{-10.0f, 4.0f, 4.0f, 4.0f, 10.0f}));
  // Every value told the GUI: depths (kind 2) and the reference (kind 3).
  bool sawReference = false;
  for (const auto& r : f.gui.restored) {
    EXPECT_TRUE(r.kind == 2 || r.kind == 3);
    sawReference = sawReference || r.kind == 3;
  }
  EXPECT_TRUE(sawReference);
}

TEST_F(DepthsTest, ManualDepthsAreLeftToTheUser) {
  std::vector<ConvertInfo::Layer*> layers = Layers({-3.0f, 2.0f, 3.0f});
  f.info.DepthSetupType = ConvertInfo::kDepthManual;
  f.info.DepthReferenceLayer = layers[1];
  // In manual mode the getter reports no reference even with the field set.
  EXPECT_EQ(f.info.GetDepthReferenceLayer(), nullptr);
  f.info.DistributeDepths();
  f.info.ResetAutoDepths();
  f.info.ChooseMiddleDepthReference();
  EXPECT_EQ(DepthsOf(layers), (std::vector<float>{-3.0f, 2.0f, 3.0f}));
  // Every call returns at its kDepthAuto check, so only the user's element is in the step.
  EXPECT_EQ(StepSize(), 1u);
}

TEST_F(DepthsTest, FindDepthReferenceTakesTheFirstLayerOnThePlane) {
  // 0.0005 lies under the 0.001 threshold; 0.002 does not, so the search then moves on to the
  // layer at exactly 0.
  std::vector<ConvertInfo::Layer*> layers = Layers({-3.0f, 0.0005f, 0.0f});
  f.info.FindDepthReferenceLayer();
  EXPECT_EQ(f.info.DepthReferenceLayer, layers[1]);
  layers[1]->Depth = 0.002f;
  f.info.FindDepthReferenceLayer();
  EXPECT_EQ(f.info.DepthReferenceLayer, layers[2]);
  f.info.DepthSetupType = ConvertInfo::kDepthManual;
  f.info.FindDepthReferenceLayer();
  EXPECT_EQ(f.info.DepthReferenceLayer, nullptr);
  EXPECT_EQ(StepSize(), 1u) << "not recorded";
}

TEST_F(DepthsTest, SettingTheReferenceRecordsItsDepthForTheDistribution) {
  std::vector<ConvertInfo::Layer*> layers = Layers({-10.0f, 6.0f, 10.0f});
  f.info.SetDepthReferenceLayer(layers[1]);
  EXPECT_EQ(f.info.DepthReferenceLayer, layers[1]);
  EXPECT_EQ(layers[1]->Depth, 6.0f) << "set by the distribution that follows";
  EXPECT_EQ(StepSize(), 2u);
  f.info.DistributeDepths();
  EXPECT_EQ(layers[1]->Depth, 0.0f);
  f.history.Undo();
  EXPECT_EQ(layers[1]->Depth, 6.0f);
  f.history.Redo();
  EXPECT_EQ(layers[1]->Depth, 0.0f);
}

struct ResetCase {
  std::vector<float> before;
  std::size_t reference;
  std::vector<float> after;
};

// With 4 layers the last is set to 10 and skipped by the distribution, so i = 1 gets -5. With 2,
// the reference is the last layer and only the first is set. With 1, the reference is also the
// first, so only its 0 is written.
TEST_F(DepthsTest, ResetSpreadsPixelsPerLensAroundTheMiddleLayer) {
  // 720 dpi at 70 lenses per inch: 10 pixels per lens.
  const ResetCase cases[] = {
      {{3.0f, 3.0f, 3.0f, 3.0f, 3.0f}, 2, {-10.0f, -5.0f, 0.0f, 5.0f, 10.0f}},
      {{3.0f, 3.0f, 3.0f, 3.0f}, 2, {-10.0f, -5.0f, 0.0f, 10.0f}},
      {{4.0f, 4.0f}, 1, {-10.0f, 0.0f}},
      {{4.0f}, 0, {0.0f}},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before.size() << " layers");
    // Each case starts empty, so one undo covers only this case's step.
    f.info.Clear();
    f.history.Clear();
    std::vector<ConvertInfo::Layer*> layers = Layers(c.before);
    f.info.ResetAutoDepths();
    EXPECT_EQ(f.info.DepthReferenceLayer, layers[c.reference]);
    EXPECT_EQ(DepthsOf(layers), c.after);
    // Undoing the step restores every depth, the reference's included.
    f.history.Undo();
    EXPECT_EQ(DepthsOf(layers), c.before);
    f.history.Redo();
    EXPECT_EQ(DepthsOf(layers), c.after);
  }
}

TEST_F(DepthsTest, NothingIsRecordedWhileTheGUIReplays) {
  std::vector<ConvertInfo::Layer*> layers = Layers({1.0f, 2.0f, 3.0f});
  // With the GUI not recording, every depth still changes, but no element joins the step.
  f.gui.recording = 0;
  ASSERT_EQ(f.info.SetLenseSize(150.0), S_OK);
  f.info.Resolution = 300;  // 2 pixels per lens
  f.info.ResetAutoDepths();
  EXPECT_EQ(DepthsOf(layers), (std::vector<float>{-2.0f, 0.0f, 2.0f}));
  EXPECT_EQ(StepSize(), 1u);
}

}  // namespace
