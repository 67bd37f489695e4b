/*
 * Tests the run elements against a project watched by a recording observer. They cover the order
 * in which a first insertion announces surfaces, layers and groups, and the reference counts as
 * runs go in and out. They check that new nodes are deleted when an insertion is dropped after an
 * undo or never applied, and that surface elements release the layer's height-map grid.
 * FlagBuffer's destructor sets a flag, which shows when a grid, or the layer holding it, was
 * deleted.
 */
#include "model/HistoryElementStructure.h"

#include <gtest/gtest.h>

#include "model/ModelTestSupport.h"

namespace {

using namespace model_test;
using Events = std::vector<std::string>;

// A vertex buffer that tells when it is deleted: stands for a layer's
// height-map grid.
class FlagBuffer : public _VlxVertexBuffer {
 public:
  explicit FlagBuffer(bool* deleted) : m_deleted(deleted) {}
  ~FlagBuffer() override { *m_deleted = true; }
  // Lock fails and Unlock does nothing; these tests use the buffer only for its destructor.
  HRESULT Lock(std::uint32_t, std::uint32_t, void**) override { return E_FAIL; }
  HRESULT Unlock() override { return 0; }

 private:
  bool* m_deleted;
};

class StructureTest : public ::testing::Test {
 protected:
  // Registered before each test, so every announcement is recorded.
  void SetUp() override { info.AddCallback(&observer); }

  ConvertInfo info{nullptr, nullptr};
  RecordingCallback observer;
};

TEST_F(StructureTest, FirstInsertionAnnouncesSurfacesThenLayersThenGroups) {
  ConvertInfo::LayerGroup* existing = AddGroup(info);
  // Two new groups built on the side, as the adding of files does.
  auto* g1 = new ConvertInfo::LayerGroup();
  auto* g2 = new ConvertInfo::LayerGroup();
  g1->Next = g2;
  ConvertInfo::Layer* l1 = AddLayer(g1);
  ConvertInfo::Surface* s1 = AddSurface(l1);
  ConvertInfo::Surface* s2 = AddSurface(l1);
  ConvertInfo::Layer* l2 = AddLayer(g2);
  ConvertInfo::Surface* s3 = AddSurface(l2);
  // Inserts the new run g1 to g2 after the existing group, with the creator's reference passing to
  // the element.
  auto element = std::make_unique<HistoryElementLayerGroup>(&info, 1, g1, g2, existing, 1);
  // 2 is the reference from new plus the element's.
  EXPECT_EQ(g1->GetRefCount(), 2u);
  element->Redo();
  EXPECT_EQ(ListOf(info.LayerGroups), (std::vector<ConvertInfo::LayerGroup*>{existing, g1, g2}));
  // Each layer's surfaces come before the layer, group by group, and the groups are announced
  // last.
  EXPECT_EQ(observer.events, (Events{"+surface", "+surface", "+layer", "+surface", "+layer", "+group", "+group"}));
  EXPECT_EQ(observer.nodes, (std::vector<const void*>{s1, s2, l1, s3, l2, g1, g2}));
  // The creator's reference became the list's at the first Redo.
  EXPECT_EQ(g1->GetRefCount(), 2u) << "the list's and the element's";

  observer.events.clear();
  element->Undo();
  EXPECT_EQ(ListOf(info.LayerGroups), std::vector<ConvertInfo::LayerGroup*>{existing});
  EXPECT_EQ(g2->Next, nullptr);
  // Out of the list, only the element's reference remains.
  EXPECT_EQ(g1->GetRefCount(), 1u);
  element->Redo();
  EXPECT_EQ(observer.events, (Events{"-group", "-group", "+group", "+group"})) << "later redos announce groups only";

  // Undone and dropped: the new objects go with the element.
  element->Undo();
  bool gridDeleted = false;
  // A grid on l2 shows that releasing the element's last reference on the groups deleted l2 along
  // with g2.
  l2->HeightMapTexture = new FlagBuffer(&gridDeleted);
  element.reset();
  EXPECT_TRUE(gridDeleted);
}

TEST_F(StructureTest, AnInsertionNeverAppliedTakesItsNewNodesAlong) {
  ConvertInfo::LayerGroup* group = AddGroup(info);
  auto* fresh = new ConvertInfo::Layer();
  bool gridDeleted = false;
  fresh->HeightMapTexture = new FlagBuffer(&gridDeleted);
  { HistoryElementLayer never(&info, 1, fresh, fresh, group->Layers, 1); }
  EXPECT_TRUE(gridDeleted) << "the creator's reference went with the element";
  EXPECT_TRUE(observer.events.empty());
}

TEST_F(StructureTest, FirstLayerInsertionAnnouncesEachLayersSurfacesFirst) {
  ConvertInfo::LayerGroup* group = AddGroup(info);
  ConvertInfo::Layer* kept = AddLayer(group);
  auto* a = new ConvertInfo::Layer();
  auto* b = new ConvertInfo::Layer();
  a->Next = b;
  AddSurface(a);
  AddSurface(b);
  // Inserted at the front of the group: after its sentinel.
  HistoryElementLayer element(&info, 1, a, b, group->Layers, 1);
  element.Redo();
  EXPECT_EQ(ListOf(group->Layers), (std::vector<ConvertInfo::Layer*>{a, b, kept}));
  EXPECT_EQ(observer.events, (Events{"+surface", "+surface", "+layer", "+layer"}));
  // Index 2 is the first layer event, after the surfaces of a and b, and it names a.
  EXPECT_EQ(observer.nodes[2], a);
}

TEST_F(StructureTest, RemovalHoldsItsNodeWhileOutOfTheProject) {
  std::vector<ConvertInfo::Layer*> layers = BuildTree(info, {{1, 1, 1}});
  ConvertInfo::LayerGroup* group = info.LayerGroups->Next;
  {
    // Records removing the middle layer, which sits after layers[0]; the layer already belongs to
    // the list.
    HistoryElementLayer removal(&info, 0, layers[1], layers[1], layers[0], 0);
    // The list's reference plus the element's.
    EXPECT_EQ(layers[1]->GetRefCount(), 2u);
    removal.Redo();
    EXPECT_EQ(layers[1]->GetRefCount(), 1u);
    EXPECT_EQ(ListOf(group->Layers), (std::vector<ConvertInfo::Layer*>{layers[0], layers[2]}));
    removal.Undo();
    EXPECT_EQ(layers[1]->GetRefCount(), 2u);
    EXPECT_EQ(ListOf(group->Layers), layers);
    EXPECT_EQ(observer.events, (Events{"-layer", "+layer"}));
  }
  // The element's reference left with the end of the scope.
  EXPECT_EQ(layers[1]->GetRefCount(), 1u) << "the list's reference is left";
}

TEST_F(StructureTest, SurfaceElementsDropTheLayersHeightMapGrid) {
  ConvertInfo::Layer* layer = BuildTree(info, {{3}})[0];
  std::vector<ConvertInfo::Surface*> surfaces = ListOf(layer->Surfaces);
  // Removes surfaces 1 to 2, which sit after surface 0.
  HistoryElementSurface removal(&info, 0, surfaces[1], surfaces[2], surfaces[0], 0);
  for (int step = 0; step < 4; ++step) {
    bool gridDeleted = false;
    // A fresh grid at each step: every Redo and every Undo must delete it and null the pointer,
    // whichever way the run moves.
    layer->HeightMapTexture = new FlagBuffer(&gridDeleted);
    if (step % 2 == 0) {
      removal.Redo();
      EXPECT_EQ(ListOf(layer->Surfaces), std::vector<ConvertInfo::Surface*>{surfaces[0]});
    } else {
      removal.Undo();
      EXPECT_EQ(ListOf(layer->Surfaces), surfaces);
    }
    EXPECT_TRUE(gridDeleted) << "step " << step;
    EXPECT_EQ(layer->HeightMapTexture, nullptr);
  }
}

}  // namespace
