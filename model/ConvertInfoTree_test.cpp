/*
 * Checks the tree walks, lookups and removals against small projects built by the test helpers.
 * BuildTree takes one list per group and, in it, one surface count per layer: {{2, 1}, {3}} makes
 * two groups, the first with layers of 2 and 1 surfaces. RemovalTest registers a recording
 * callback and opens an undo step before each test, so every removal element lands in a step that
 * Step() can inspect and that Undo, Redo and Clear then act on.
 */
#include <gtest/gtest.h>

#include "model/HistoryElementNumber.h"
#include "model/HistoryElementStructure.h"
#include "model/ModelTestSupport.h"

namespace {

using namespace model_test;
using Events = std::vector<std::string>;

// Opens the step of a user action, as the GUI does before it removes.
void OpenStep(History& history) {
  // Old and new value are equal, so the step exists but changes nothing; the float is static so
  // the pointer the element keeps stays valid as long as the history does.
  static float scratch = 0.0f;
  history.AddElement(std::make_unique<HistoryElementNumber<float>>(&scratch, 0.0f, 0.0f, nullptr, 0), 0);
}

TEST(ConvertInfoTree, CountsIndexesAndLookups) {
  ConvertInfo info(nullptr, nullptr);
  std::vector<ConvertInfo::Layer*> layers = BuildTree(info, {{2, 1}, {3}});
  std::vector<ConvertInfo::LayerGroup*> groups = ListOf(info.LayerGroups);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(info.GetLayerGroupCount(), 2u);
  EXPECT_EQ(info.GetLayerCount(groups[0]), 2u);
  EXPECT_EQ(info.GetLayerCount(groups[1]), 1u);
  EXPECT_EQ(info.GetAllLayers(), layers);
  const std::uint32_t surfaces[] = {2, 1, 3};
  for (std::size_t i = 0; i < layers.size(); ++i) {
    EXPECT_EQ(info.GetSurfaceCount(layers[i]), surfaces[i]);
    EXPECT_EQ(info.GetLayerIndex(layers[i]), static_cast<std::int32_t>(i));
    // The first two layers belong to the first group and the third to the second.
    EXPECT_EQ(info.FindLayerGroupOfLayer(layers[i]), groups[i < 2 ? 0 : 1]);
    EXPECT_EQ(info.ContainsLayer(layers[i]), 1);
    std::int32_t index = 0;
    for (ConvertInfo::Surface* s : ListOf(layers[i]->Surfaces)) {
      // The index restarts in each layer, so it counts from 0 for every layer's own surfaces.
      EXPECT_EQ(info.GetSurfaceIndex(s), index++);
      EXPECT_EQ(info.FindLayerOfSurface(s), layers[i]);
      EXPECT_EQ(info.ContainsSurface(s), 1);
    }
  }
  EXPECT_EQ(info.ContainsLayerGroup(groups[1]), 1);

  // Objects outside the project.
  ConvertInfo::LayerGroup stray;
  // The stray group is never linked into the project, so every lookup below must miss it.
  ConvertInfo::Layer* strayLayer = AddLayer(&stray);
  ConvertInfo::Surface* straySurface = AddSurface(strayLayer);
  EXPECT_EQ(info.GetLayerIndex(strayLayer), -1);
  EXPECT_EQ(info.GetSurfaceIndex(straySurface), -1);
  EXPECT_EQ(info.FindLayerOfSurface(straySurface), nullptr);
  EXPECT_EQ(info.FindLayerGroupOfLayer(strayLayer), nullptr);
  EXPECT_EQ(info.ContainsLayerGroup(&stray), 0);
  EXPECT_EQ(info.ContainsLayer(strayLayer), 0);
  EXPECT_EQ(info.ContainsSurface(straySurface), 0);
  EXPECT_EQ(info.ContainsLayerGroup(info.LayerGroups), 0) << "the sentinel is not part of the project";
}

TEST(ConvertInfoTree, EmptyProjectAndSingleLayer) {
  ConvertInfo info(nullptr, nullptr);
  EXPECT_EQ(info.GetLayerGroupCount(), 0u);
  EXPECT_TRUE(info.GetAllLayers().empty());
  EXPECT_TRUE(info.GetUsedSublayers().empty());
  EXPECT_EQ(info.GetMaxSurfaceCount(), 0u);
  EXPECT_EQ(info.HasHeightMapLayer(), 0);
  std::vector<ConvertInfo::ReplaceStruct*> counters;
  // The product over no replacing layers is 1, and no counter is added.
  EXPECT_EQ(info.InitReplaceCounters(counters), 1u);
  EXPECT_TRUE(counters.empty());
  info.NextReplaceVariant(counters);  // nothing to step
  info.DepthSetupType = ConvertInfo::kDepthAuto;
  // On a project without layers these calls must run without effect, and no reference layer can be
  // found.
  info.ResetAutoDepths();
  info.DistributeDepths();
  info.FindDepthReferenceLayer();
  EXPECT_EQ(info.DepthReferenceLayer, nullptr);
  ConvertInfo::Layer gone;
  // The reference names a layer that is not in the project while the project has no layers at all.
  info.DepthReferenceLayer = &gone;  // left over with no layer at all
  info.DistributeDepths();
  info.DepthReferenceLayer = nullptr;

  ConvertInfo::Layer* only = BuildTree(info, {{1}})[0];
  only->Depth = 5.0f;
  EXPECT_EQ(info.GetAllLayers(), std::vector<ConvertInfo::Layer*>{only});
  EXPECT_EQ(info.GetMaxSurfaceCount(), 1u);
  EXPECT_EQ(info.GetLayerIndex(only), 0);
  // The only layer becomes the depth reference, and its depth is set to 0.
  info.DistributeDepths();
  EXPECT_EQ(info.DepthReferenceLayer, only);
  EXPECT_EQ(only->Depth, 0.0f);
}

TEST(ConvertInfoTree, UsedSublayersFollowTheImageFilesEachOnce) {
  ConvertInfo info(nullptr, nullptr);
  ConvertInfo::Sublayer* older = AddImage(info, 4, 4);
  // A second sub-layer of the same file, which follows `older` in that file's list.
  ConvertInfo::Sublayer* olderSecond = older->Owner->AppendSublayer(std::make_unique<ConvertInfo::Sublayer>());
  ConvertInfo::Sublayer* unused = AddImage(info, 4, 4);
  ConvertInfo::Sublayer* newer = AddImage(info, 4, 4);  // front of the list
  (void)unused;
  ConvertInfo::Layer* a = BuildTree(info, {{0}})[0];
  AddSurface(a, olderSecond);
  AddSurface(a, older);
  AddSurface(a, newer);
  AddSurface(a, older);
  AddSurface(a, nullptr);
  // The order follows the image files and their sub-layers, not the surfaces. `older` is shown
  // twice but listed once, and the null image and `unused` are left out.
  EXPECT_EQ(info.GetUsedSublayers(), (std::vector<ConvertInfo::Sublayer*>{newer, older, olderSecond}));
}

TEST(ConvertInfoTree, ViewsHeightMapsAndEffectiveTypes) {
  ConvertInfo info(nullptr, nullptr);
  std::vector<ConvertInfo::Layer*> layers = BuildTree(info, {{3, 5}, {7}});
  layers[0]->Mirror = 1;
  layers[1]->SurfacesType = ConvertInfo::kSurfacesReplacing;
  layers[1]->Mirror = 1;  // only normal layers are mirrored
  layers[2]->Enabled = 0;
  // 6 comes from layer 0's 3 surfaces counted twice for the mirror. Layer 1's 5 replacing surfaces
  // are not doubled, and disabled layer 2's 7 surfaces are skipped.
  EXPECT_EQ(info.GetMaxSurfaceCount(), 6u);
  EXPECT_EQ(info.HasHeightMapLayer(), 0);
  layers[2]->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  EXPECT_EQ(info.HasHeightMapLayer(), 0) << "disabled";
  layers[2]->Enabled = 1;
  info.LenseOrientation = ConvertInfo::kLenseVario;
  EXPECT_EQ(info.HasHeightMapLayer(), 1) << "whatever the lenses";

  struct {
    std::int32_t orientation;
    ConvertInfo::LayerSurfacesType type;
    std::int32_t effective;
  } cases[] = {{2, ConvertInfo::kSurfacesNormal, 0},    {2, ConvertInfo::kSurfacesHeightMap, 1},
               {2, ConvertInfo::kSurfacesReplacing, 2}, {1, ConvertInfo::kSurfacesNormal, 0},
               {1, ConvertInfo::kSurfacesHeightMap, 0}, {1, ConvertInfo::kSurfacesReplacing, 2}};
  for (const auto& c : cases) {
    info.LenseOrientation = c.orientation;
    EXPECT_EQ(info.GetEffectiveSurfacesType(c.type), c.effective) << c.orientation << " " << c.type;
  }
}

TEST(ConvertInfoTree, ReplacingVariantsRunLikeAnOdometer) {
  ConvertInfo info(nullptr, nullptr);
  std::vector<ConvertInfo::Layer*> layers = BuildTree(info, {{3, 4}, {2, 5}});
  layers[0]->SurfacesType = ConvertInfo::kSurfacesReplacing;
  layers[2]->SurfacesType = ConvertInfo::kSurfacesReplacing;
  layers[3]->SurfacesType = ConvertInfo::kSurfacesReplacing;
  layers[3]->Enabled = 0;  // no counter, no variants
  std::vector<ConvertInfo::ReplaceStruct*> counters;
  // Only the enabled replacing layers 0 and 2 get counters, so there are 3 × 2 = 6 variants.
  ASSERT_EQ(info.InitReplaceCounters(counters), 6u);
  ASSERT_EQ(counters, (std::vector<ConvertInfo::ReplaceStruct*>{&layers[0]->Replace, &layers[2]->Replace}));
  // The disabled layer's counter is not touched and keeps -1.
  EXPECT_EQ(layers[3]->Replace.Count, -1);
  // The first counter is the fast digit. After (2,0) it carries into the second counter, and after
  // (2,1) both wrap to (0,0).
  const std::pair<int, int> expected[] = {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 0}};
  for (const auto& [first, second] : expected) {
    info.NextReplaceVariant(counters);
    EXPECT_EQ(counters[0]->Index, first);
    EXPECT_EQ(counters[1]->Index, second);
  }
  info.NextReplaceVariant(counters);
  info.NextReplaceVariant(counters);
  info.NextReplaceVariant(counters);
  // Reset brings the indexes back to 0 after further steps but keeps each counter's Count.
  info.ResetReplaceCounters(counters);
  EXPECT_EQ(counters[0]->Index, 0);
  EXPECT_EQ(counters[1]->Index, 0);
  EXPECT_EQ(counters[0]->Count, 3);
}

TEST(ConvertInfoTree, ReverseSurfaceOrder) {
  ConvertInfo info(nullptr, nullptr);
  ConvertInfo::Layer* layer = BuildTree(info, {{3}})[0];
  std::vector<ConvertInfo::Surface*> before = ListOf(layer->Surfaces);
  info.ReverseSurfaceOrder(layer);
  EXPECT_EQ(ListOf(layer->Surfaces), (std::vector<ConvertInfo::Surface*>{before[2], before[1], before[0]}));
  // A layer with no surfaces: reversing it leaves the list empty.
  ConvertInfo::Layer* empty = BuildTree(info, {{0}})[0];
  info.ReverseSurfaceOrder(empty);
  EXPECT_EQ(empty->Surfaces->Next, nullptr);
}

class RemovalTest : public ::testing::Test {
 protected:
  // A step is opened first, so removal elements are appended to it rather than starting a step of
  // their own.
  void SetUp() override {
    f.info.AddCallback(&observer);
    OpenStep(f.history);
  }
  // The step just before the history position, which is the one the removals appended to.
  HistoryGroup* Step() { return f.history.GetGroup(f.history.GetPosition() - 1); }

  ModelFixture f;
  RecordingCallback observer;
};

TEST_F(RemovalTest, RemovingTheLastSurfaceOfTheLastLayerRemovesTheGroup) {
  std::vector<ConvertInfo::Layer*> layers = BuildTree(f.info, {{1}, {1}});
  ConvertInfo::LayerGroup* group = f.info.FindLayerGroupOfLayer(layers[0]);
  // The surface is its layer's only one and the layer its group's only one, so the removal
  // cascades to the group. The step then holds the opener plus one group element, only "-group" is
  // reported, and the GUI hears of no height-map surface.
  f.info.RemoveSurface(layers[0]->Surfaces->Next);
  EXPECT_EQ(f.info.GetLayerGroupCount(), 1u);
  ASSERT_EQ(Step()->GetCount(), 2u);
  EXPECT_NE(dynamic_cast<HistoryElementLayerGroup*>(Step()->GetElement(1)), nullptr);
  EXPECT_EQ(observer.events, (Events{"-group"}));
  EXPECT_TRUE(f.gui.heightMapRemovals.empty());
  f.history.Undo();
  EXPECT_EQ(ListOf(f.info.LayerGroups).front(), group);
  // After undo the group is back at the front of the list with two references.
  EXPECT_EQ(group->GetRefCount(), 2u);
}

TEST_F(RemovalTest, RemovedLayerComesBackInPlaceAndGoesWithItsStep) {
  std::vector<ConvertInfo::Layer*> layers = BuildTree(f.info, {{1, 2, 1}});
  ConvertInfo::Layer* middle = layers[1];
  f.info.DepthSetupType = ConvertInfo::kDepthAuto;
  f.info.DepthReferenceLayer = middle;
  f.gui.recording = 0;  // removals are recorded whatever the GUI says
  f.info.RemoveLayer(middle);
  EXPECT_EQ(f.info.GetAllLayers(), (std::vector<ConvertInfo::Layer*>{layers[0], layers[2]}));
  // One "-layer" comes from RemoveLayer's own notification and one from applying the element; the
  // redo below adds a single "-layer".
  EXPECT_EQ(observer.events, (Events{"-layer", "-layer"}));
  EXPECT_EQ(f.info.DepthReferenceLayer, nullptr);
  // Out of the project, the layer is held only by the step's element.
  EXPECT_EQ(middle->GetRefCount(), 1u);
  EXPECT_NE(dynamic_cast<HistoryElementLayer*>(Step()->GetElement(1)), nullptr);

  f.history.Undo();
  EXPECT_EQ(f.info.GetAllLayers(), layers);
  EXPECT_EQ(middle->GetRefCount(), 2u);
  EXPECT_EQ(f.info.DepthReferenceLayer, nullptr) << "the reference is not restored";
  f.history.Redo();
  EXPECT_EQ(observer.events, (Events{"-layer", "-layer", "+layer", "-layer"}));

  // The extra reference keeps the layer alive through Clear. This shows the step drops its hold
  // and the element unlinks the layer's Next.
  middle->AddRef();
  f.history.Clear();
  EXPECT_EQ(middle->GetRefCount(), 1u) << "only the test's own reference is left";
  EXPECT_EQ(middle->Next, nullptr);
  middle->Release();
}

TEST_F(RemovalTest, RemovingAGroupDropsAReferenceOnItsLayers) {
  std::vector<ConvertInfo::Layer*> layers = BuildTree(f.info, {{1, 1}, {1}});
  f.info.DepthSetupType = ConvertInfo::kDepthAuto;
  f.info.DepthReferenceLayer = layers[1];
  // Removing the group of layers[2] keeps the reference, because it lies in the other group.
  // Removing the group that holds layers[1] clears it.
  f.info.RemoveLayerGroup(f.info.FindLayerGroupOfLayer(layers[2]));
  EXPECT_EQ(f.info.DepthReferenceLayer, layers[1]);
  f.info.RemoveLayerGroup(f.info.FindLayerGroupOfLayer(layers[1]));
  EXPECT_EQ(f.info.DepthReferenceLayer, nullptr);
  f.history.Clear();  // the removed layers go: nothing points at them
  EXPECT_EQ(f.info.GetDepthReferenceLayer(), nullptr);
}

TEST_F(RemovalTest, RemovingASurfaceTellsTheGUIFirst) {
  ConvertInfo::Layer* layer = BuildTree(f.info, {{2}})[0];
  std::vector<ConvertInfo::Surface*> surfaces = ListOf(layer->Surfaces);
  // The GUI hears of the surface, and two "-surface" events follow, like the layer case above.
  f.info.RemoveSurface(surfaces[0]);
  EXPECT_EQ(f.gui.heightMapRemovals, std::vector<ConvertInfo::Surface*>{surfaces[0]});
  EXPECT_EQ(observer.events, (Events{"-surface", "-surface"}));
  EXPECT_EQ(ListOf(layer->Surfaces), std::vector<ConvertInfo::Surface*>{surfaces[1]});
  f.history.Undo();
  EXPECT_EQ(ListOf(layer->Surfaces), surfaces);
  EXPECT_EQ(observer.events.back(), "+surface");
}

TEST_F(RemovalTest, ObjectsOutsideTheProjectAreLeftAlone) {
  BuildTree(f.info, {{1}});
  ConvertInfo::LayerGroup stray;
  ConvertInfo::Layer* strayLayer = AddLayer(&stray);
  // None of these are found in the project, so each call returns before recording; the step keeps
  // only its opener and no event is sent.
  f.info.RemoveLayerGroup(&stray);
  f.info.RemoveLayer(strayLayer);
  f.info.RemoveSurface(AddSurface(strayLayer));
  f.info.RemoveLayerGroup(nullptr);
  EXPECT_EQ(Step()->GetCount(), 1u);
  EXPECT_TRUE(observer.events.empty());
}

// A height-map layer needs exactly two surfaces, and a replacing layer needs more than one; a
// normal layer is never changed.
TEST_F(RemovalTest, SurfacesTypeFollowsTheSurfaceCount) {
  struct {
    ConvertInfo::LayerSurfacesType type;
    int surfaces;
    bool becomesNormal;
  } cases[] = {{ConvertInfo::kSurfacesHeightMap, 2, false}, {ConvertInfo::kSurfacesHeightMap, 1, true},
               {ConvertInfo::kSurfacesHeightMap, 3, true},  {ConvertInfo::kSurfacesReplacing, 1, true},
               {ConvertInfo::kSurfacesReplacing, 2, false}, {ConvertInfo::kSurfacesNormal, 1, false}};
  f.gui.recording = 0;  // recorded whatever the GUI says
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " surfaces " << c.surfaces);
    ConvertInfo::Layer* layer = BuildTree(f.info, {{c.surfaces}})[0];
    layer->SurfacesType = c.type;
    // A fresh step for each case, so Step() counts only this case's elements.
    OpenStep(f.history);
    f.info.CheckSurfacesType(layer);
    EXPECT_EQ(layer->SurfacesType, c.becomesNormal ? ConvertInfo::kSurfacesNormal : c.type);
    // Two elements are the opener plus the recorded type change, which is prepended and so sits at
    // index 0.
    ASSERT_EQ(Step()->GetCount(), c.becomesNormal ? 2u : 1u);
    if (!c.becomesNormal) continue;
    EXPECT_NE(dynamic_cast<HistoryElementNumber<ConvertInfo::Layer::SurfacesTypes>*>(Step()->GetElement(0)), nullptr)
        << "at the front of the step";
    // Undo restores the layer's earlier surfaces type.
    f.history.Undo();
    EXPECT_EQ(layer->SurfacesType, c.type);
  }
}

}  // namespace
