/*
 * Tests the project model at birth and after Clear. They check the defaults of a new model and a
 * new layer, what Clear empties and which parameters it keeps, and how result lists are freed when
 * replaced, freed or destroyed with the model. They also check how image files are ordered and own
 * their sublayers. Projects are built through ModelFixture and helpers such as AddImage and
 * BuildTree, and deletions are watched through counters and flags that destructors set.
 */
#include "model/ConvertInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/HistoryElementNumber.h"
#include "model/ModelTestSupport.h"

// The engine's result list, as far as the model sees it: something it
// frees. This stand-in counts its deletions.
class ResultFile {
 public:
  explicit ResultFile(int* deletions) : m_deletions(deletions) {}
  // Each deletion bumps the shared counter, so a test counts how many result lists the model
  // freed: one list set on each of the eight targets and then cleared gives 8.
  ~ResultFile() { ++*m_deletions; }

 private:
  int* m_deletions;
};

namespace {

using namespace model_test;

TEST(ConvertInfo, NewModelHasTheDefaults) {
  ModelFixture f;
  const ConvertInfo& info = f.info;
  EXPECT_EQ(info.GetLayerGroupCount(), 0u);
  EXPECT_EQ(info.ImageFiles->Next, nullptr);
  EXPECT_EQ(info.DepthReferenceLayer, nullptr);
  EXPECT_EQ(info.HorizontalPhoto, 1);
  EXPECT_EQ(info.LayoutOrientation, 1u);
  EXPECT_EQ(info.Resolution, 720u);
  EXPECT_EQ(info.ResolutionAlong, 720u);
  EXPECT_DOUBLE_EQ(info.GetLenseSize(), 70.0);
  EXPECT_FLOAT_EQ(info.ViewDistance, 30.0f);
  EXPECT_EQ(info.LenseOrientation, 2);
  EXPECT_EQ(info.DepthSetupType, 0u);
  EXPECT_EQ(info.LenseSetupType, 1);
  EXPECT_EQ(info.CustomOutputWidth, 123u);
  EXPECT_EQ(info.CustomOutputHeight, 58u);
  EXPECT_EQ(info.StereoscopeCentersDistance, 60u);
  // The default page holds two 57 mm images of the landscape photo's shape.
  EXPECT_NEAR(info.StereoscopeImageWidth, 57.0f, 1e-5);
  // 57 * 90 / 140 is about 36.64 mm high; centred on the 58 mm custom output height, that leaves
  // (58 - 36.64) / 2, about 10.68 mm, above the images.
  EXPECT_NEAR(info.StereoscopeImageHeight, 57.0f * 90.0f / 140.0f, 1e-5);
  EXPECT_NEAR(info.StereoscopeOffsetTop, (58.0f - 57.0f * 90.0f / 140.0f) / 2.0f, 1e-5);
  EXPECT_EQ(info.LockWidth, 1u);
  EXPECT_EQ(info.LockHeight, 1u);
  EXPECT_EQ(info.LenseType[0], '\0');
  // Every target starts with no result list, an empty output name and a zero page offset.
  for (std::uint32_t t = 0; t < ConvertInfo::kTargetCount; ++t) {
    EXPECT_EQ(info.GetResultFile(t), nullptr);
    EXPECT_EQ(info.OutputFileNames[t][0], '\0');
    EXPECT_FLOAT_EQ(info.PageOffsets[t].x, 0.0f);
  }
  for (std::uint32_t flag : info.SaveFlags) EXPECT_EQ(flag, 0u);
  EXPECT_EQ(info.GetPixelsPerLense(), 10.0f);
}

TEST(ConvertInfo, NewLayerAwaitsItsSurfaceCount) {
  ConvertInfo::Layer layer;
  EXPECT_EQ(layer.Replace.Index, -1);
  EXPECT_EQ(layer.Replace.Count, -1);
  EXPECT_EQ(layer.Enabled, 1u);
  EXPECT_EQ(layer.SurfacesType, ConvertInfo::kSurfacesNormal);
  // Surfaces is a sentinel node, so an empty surface list shows as a null Next.
  EXPECT_EQ(layer.Surfaces->Next, nullptr);
}

TEST(ConvertInfo, ClearEmptiesTheProjectAndKeepsTheParameters) {
  ModelFixture f;
  ConvertInfo& info = f.info;
  RecordingCallback observer;
  info.AddCallback(&observer);
  ConvertInfo::Sublayer* image = AddImage(info, 10, 10);
  bool textureDeleted = false;
  image->Texture = new TestTexture(1, 1, &textureDeleted);
  // Two groups: the first holds layers with one and two surfaces, the second holds one layer with
  // one surface; the vector lists all three layers in order.
  std::vector<ConvertInfo::Layer*> layers = BuildTree(info, {{1, 2}, {1}});
  info.DepthSetupType = ConvertInfo::kDepthAuto;
  // Points at a layer that Clear deletes, so Clear must null the reference.
  info.DepthReferenceLayer = layers[1];
  info.Resolution = 600;
  ASSERT_EQ(info.SetLenseSize(60.0), S_OK);
  ASSERT_EQ(info.SetHorizontalPhoto(0), S_OK);
  info.LockWidth = 0;
  info.CustomOutputWidth = 200;
  info.PageOffsets[3] = VlxVector3(1.0f, 2.0f, 0.0f);
  int deletions = 0;
  for (std::uint32_t t = 0; t < ConvertInfo::kTargetCount; ++t) {
    // Fills every target with a result list that counts into the same counter.
    info.SetResultFile(t, std::make_unique<ResultFile>(&deletions));
    std::strcpy(info.OutputFileNames[t], "out.tif");
  }
  for (std::uint32_t& flag : info.SaveFlags) flag = 1;

  info.Clear();

  EXPECT_EQ(info.GetLayerGroupCount(), 0u);
  EXPECT_EQ(info.ImageFiles->Next, nullptr);
  EXPECT_TRUE(textureDeleted);
  EXPECT_EQ(info.DepthReferenceLayer, nullptr);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"cleared"}));
  // One deletion per target, matching the eight print types 0 to 7 the GUI was told to remove.
  EXPECT_EQ(deletions, 8);
  EXPECT_EQ(f.gui.removedPrintTypes, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (std::uint32_t t = 0; t < ConvertInfo::kTargetCount; ++t) {
    EXPECT_EQ(info.GetResultFile(t), nullptr);
    EXPECT_EQ(info.OutputFileNames[t][0], '\0');
  }
  for (std::uint32_t flag : info.SaveFlags) EXPECT_EQ(flag, 0u);
  // From here on the values are parameters set before Clear, which it leaves as they were.
  EXPECT_EQ(info.Resolution, 600u);
  EXPECT_DOUBLE_EQ(info.GetLenseSize(), 60.0);
  EXPECT_EQ(info.HorizontalPhoto, 0);
  EXPECT_EQ(info.LockWidth, 0u);
  EXPECT_EQ(info.CustomOutputWidth, 200u);
  EXPECT_EQ(info.DepthSetupType, ConvertInfo::kDepthAuto);
  EXPECT_FLOAT_EQ(info.PageOffsets[3].y, 2.0f);
}

TEST(ConvertInfo, ClearLeavesGroupsHeldByUndoStepsToTheHistory) {
  ModelFixture f;
  ConvertInfo& info = f.info;
  AddImage(info, 4, 4)->Texture = new TestTexture(1, 1);
  std::vector<ConvertInfo::Layer*> layers = BuildTree(info, {{1}, {1}});
  ConvertInfo::LayerGroup* removed = info.FindLayerGroupOfLayer(layers[0]);
  f.history.AddElement(std::make_unique<HistoryElementNumber<float>>(&layers[1]->Depth, 0.0f, 0.0f, nullptr, 0), 0);
  info.RemoveLayerGroup(removed);
  // Out of the project list, the group keeps only the reference held by the removal step.
  ASSERT_EQ(removed->GetRefCount(), 1u) << "held by the removal step alone";
  f.history.Undo();
  ASSERT_EQ(removed->GetRefCount(), 2u) << "back in the project and still in the step";
  removed->AddRef();  // watch it outlive the clear
  // Clear drops the project list's reference but cannot delete a group that a history step still
  // holds.
  info.Clear();
  EXPECT_EQ(info.ImageFiles->Next, nullptr) << "image files go at once";
  // 2 is the test's extra reference plus the removal step's; the list's reference went with Clear.
  EXPECT_EQ(removed->GetRefCount(), 2u);
  f.history.Clear();
  // Clearing the history deletes the removal step, whose destructor releases its reference and
  // leaves only the test's.
  EXPECT_EQ(removed->GetRefCount(), 1u);
  removed->Release();
}

TEST(ConvertInfo, ResultListsAreFreedWhenReplacedAndWithTheModel) {
  int deletions = 0;
  {
    ConvertInfo info(nullptr, nullptr);
    info.SetResultFile(ConvertInfo::kPitchTest, std::make_unique<ResultFile>(&deletions));
    ResultFile* second = new ResultFile(&deletions);
    // Replacing a target's list deletes the previous one at once.
    info.SetResultFile(ConvertInfo::kPitchTest, std::unique_ptr<ResultFile>(second));
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(info.GetResultFile(ConvertInfo::kPitchTest), second);
    info.SetResultFile(ConvertInfo::kOutputAnagliph, std::make_unique<ResultFile>(&deletions));
    // FreeResultFile deletes the list and leaves the target null.
    info.FreeResultFile(ConvertInfo::kOutputAnagliph);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(info.GetResultFile(ConvertInfo::kOutputAnagliph), nullptr);
  }
  // Destroying the model freed the one list still set, the second one on kPitchTest: 1 + 1 + 1 =
  // 3.
  EXPECT_EQ(deletions, 3);
}

TEST(ConvertInfo, ImageFilesGoToTheFrontAndOwnTheirSublayers) {
  ConvertInfo info(nullptr, nullptr);
  ConvertInfo::Sublayer* first = AddImage(info, 2, 2);
  ConvertInfo::Sublayer* second = AddImage(info, 3, 3);
  // Each AddImage puts its file right after the ImageFiles sentinel, so the file added later comes
  // first.
  EXPECT_EQ(info.ImageFiles->Next, second->Owner);
  EXPECT_EQ(info.ImageFiles->Next->Next, first->Owner);
  auto extra = std::make_unique<ConvertInfo::Sublayer>();
  // The appended sublayer goes after the existing one, takes the file as owner and is marked as
  // not stored.
  ConvertInfo::Sublayer* appended = first->Owner->AppendSublayer(std::move(extra));
  EXPECT_EQ(first->Next, appended);
  EXPECT_EQ(appended->Owner, first->Owner);
  EXPECT_EQ(appended->ProjectDataOffset, ConvertInfo::Sublayer::kNotStored);
  bool deleted = false;
  appended->Texture = new TestTexture(1, 1, &deleted);
  ConvertInfo::ImageFile* file = first->Owner;
  // Deletes every sublayer with its texture and leaves the file's list null.
  file->FreeSublayers();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(file->Sublayers, nullptr);
}

}  // namespace
