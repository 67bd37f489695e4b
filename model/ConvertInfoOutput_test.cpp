/*
 * Checks ConvertInfo's output arithmetic and settings through its public methods, each test on an
 * object built with two null arguments. The tests cover page sizes per output type, the photo's
 * size in mm as HorizontalPhoto turns, and which slot and save flag name each output target. They
 * also cover the stereoscope page's image box and offset, how layers move when the orientation
 * flips under the width and height locks, the lens size bounds, and the save flags upgraded for
 * old projects. Expected values are worked numbers from the page and photo sizes, so a changed
 * constant fails here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "model/ModelTestSupport.h"

namespace {

using namespace model_test;

// One expected page size: the output type, the value put into HorizontalPhoto, the second argument
// of both getters, and the width and height they must return.
struct PageCase {
  std::uint32_t type;
  std::int32_t horizontal;
  int inPixels;
  std::uint32_t width;
  std::uint32_t height;
};

TEST(ConvertInfoOutput, FixedPageSizes) {
  // Rows are {type, horizontal, inPixels, width, height}. Orientation 0 swaps width and height for
  // types 1, 2, 3, 4 and 6, e.g. type 1 with the flag set goes from 510 x 340 to 340 x 510, while
  // type 5 stays 123 x 58 in every row. Type 2 gives 150 x 100 with either flag, but types 3, 4
  // and 6 give 1771 x 1181 with it and 150 x 100 without. Types 0, 7 and 99 give 0 x 0.
  const PageCase cases[] = {
      {1, 1, 1, 510, 340},   {1, 0, 1, 340, 510},   {1, 1, 0, 43, 28},     {1, 0, 0, 28, 43},
      {2, 1, 1, 150, 100},   {2, 1, 0, 150, 100},   {2, 0, 1, 100, 150},   {2, 0, 0, 100, 150},
      {3, 1, 1, 1771, 1181}, {4, 1, 1, 1771, 1181}, {6, 1, 1, 1771, 1181}, {3, 0, 1, 1181, 1771},
      {4, 1, 0, 150, 100},   {6, 0, 0, 100, 150},   {5, 1, 1, 123, 58},    {5, 0, 1, 123, 58},
      {5, 0, 0, 123, 58},    {0, 1, 1, 0, 0},       {0, 0, 0, 0, 0},       {7, 1, 1, 0, 0},
      {99, 1, 0, 0, 0},
  };
  // One object serves every row, since each row sets HorizontalPhoto itself before asking.
  ConvertInfo info(nullptr, nullptr);
  for (const PageCase& c : cases) {
    info.HorizontalPhoto = c.horizontal;
    SCOPED_TRACE(testing::Message() << "type " << c.type << " horizontal " << c.horizontal << " pixels " << c.inPixels);
    EXPECT_EQ(info.GetOutputWidth(c.type, c.inPixels), c.width);
    EXPECT_EQ(info.GetOutputHeight(c.type, c.inPixels), c.height);
  }
}

// A new object reports a 140 x 90 mm photo, so it starts landscape. Setting 0 swaps to 90 x 140,
// and 2, neither orientation, gives 0 x 0.
TEST(ConvertInfoOutput, PhotoSizeAndPrintableTypes) {
  ConvertInfo info(nullptr, nullptr);
  EXPECT_EQ(info.GetPhotoWidthMm(), 140u);
  EXPECT_EQ(info.GetPhotoHeightMm(), 90u);
  info.HorizontalPhoto = 0;
  EXPECT_EQ(info.GetPhotoWidthMm(), 90u);
  EXPECT_EQ(info.GetPhotoHeightMm(), 140u);
  info.HorizontalPhoto = 2;
  EXPECT_EQ(info.GetPhotoWidthMm(), 0u);
  EXPECT_EQ(info.GetPhotoHeightMm(), 0u);
  // Indexed by type: types 0, 1, 3, 4 and 5 are printable, while 2 and 6 to 8 are not.
  const int printable[] = {1, 1, 0, 1, 1, 1, 0, 0, 0};
  for (std::uint32_t type = 0; type < 9; ++type) {
    EXPECT_EQ(ConvertInfo::IsPrintableOutputType(type), printable[type]) << type;
  }
}

TEST(ConvertInfoOutput, TheTargetNameIsTheSlotsNameWhenItsFlagIsSetAndAlwaysForGifAndPerspectives) {
  ConvertInfo info(nullptr, nullptr);
  // Every slot named after itself, every flag clear.
  for (std::uint32_t slot = 0; slot < ConvertInfo::kTargetCount; ++slot)
    std::snprintf(info.OutputFileNames[slot], ConvertInfo::kPathSize, "/out/slot%u.tif", slot);
  // Each row holds the type, the name placed in the slot GetOutputFileNameSlot picks, and the flag
  // GetOutputSaveFlag gives. For example, type 3 uses slot 5 and flag 3, so its target stays empty
  // until SaveFlags[3] is set. Types 2 and 6 have flag -1, and their target is the slot's name
  // with no flag at all.
  const struct {
    std::uint32_t type;
    const char* slotName;
    std::int32_t flag;
  } cases[] = {{0, "/out/slot1.tif", 1}, {1, "/out/slot2.tif", 2}, {2, "/out/slot3.tif", -1},
               {3, "/out/slot5.tif", 3}, {4, "/out/slot6.tif", 4}, {5, "/out/slot7.tif", 5},
               {6, "/out/slot4.tif", -1}, {7, "/out/slot0.tif", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    EXPECT_EQ(ConvertInfo::GetOutputSaveFlag(c.type), c.flag);
    EXPECT_STREQ(info.OutputFileNames[ConvertInfo::GetOutputFileNameSlot(c.type)], c.slotName);
    EXPECT_STREQ(info.GetOutputTargetName(c.type), c.flag < 0 ? c.slotName : "");
    if (c.flag >= 0) {
      info.SaveFlags[c.flag] = 1;
      EXPECT_STREQ(info.GetOutputTargetName(c.type), c.slotName);
      // Cleared again so the next row's empty-name check sees every flag clear.
      info.SaveFlags[c.flag] = 0;
    }
  }
  // A type past the table gets neither a flag nor a name.
  EXPECT_STREQ(info.GetOutputTargetName(8), "");
  EXPECT_EQ(ConvertInfo::GetOutputSaveFlag(8), -1);
}

TEST(ConvertInfoOutput, CustomPageSizeIsStoredOnlyForTheStereoscope) {
  ConvertInfo info(nullptr, nullptr);
  // 1771 px at 300 dpi is 149.94 mm.
  EXPECT_EQ(info.SetCustomOutputWidth(5, 1771, 1), 149);
  EXPECT_EQ(info.CustomOutputWidth, 149u);
  // Type 4 converts the same way; the stored 149 here is still the type-5 value, which is why the
  // height check below uses a distinct number.
  EXPECT_EQ(info.SetCustomOutputWidth(4, 1771, 1), 149);
  EXPECT_EQ(info.CustomOutputWidth, 149u);
  // Type 4 hands back the 300 mm it was given but stores nothing, so the height stays at its
  // starting 58.
  EXPECT_EQ(info.SetCustomOutputHeight(4, 300, 0), 300);
  EXPECT_EQ(info.CustomOutputHeight, 58u);
  // 1181 px is 99.99 mm.
  EXPECT_EQ(info.SetCustomOutputHeight(5, 1181, 1), 99);
  EXPECT_EQ(info.CustomOutputHeight, 99u);
  // With the flag 0 the value is taken as millimetres and stored unchanged.
  EXPECT_EQ(info.SetCustomOutputHeight(5, 70, 0), 70);
  EXPECT_EQ(info.CustomOutputHeight, 70u);
}

// Expected stereoscope image box, in mm, for one orientation and one distance between centres.
struct LayoutCase {
  std::int32_t horizontal;
  std::uint32_t centres;
  float width;
  float height;
  float offset;
};

TEST(ConvertInfoOutput, StereoscopeLayout) {
  // Page 123 x 58 mm. Room per image: 2 x min(C/2 - 1.5, 61.5 - C/2 - 1.5),
  // height 55; the image keeps the photo's aspect ratio.
  const LayoutCase cases[] = {
      {1, 60, 57.0f, 57.0f * 90.0f / 140.0f, (58.0f - 57.0f * 90.0f / 140.0f) / 2.0f},
      // Portrait: the height limits, 55 mm high, 55 x 90 / 140 wide.
      {0, 60, 55.0f * 90.0f / 140.0f, 55.0f, 1.5f},
      // Centres wider than the page: the room is negative and nothing clamps it.
      {1, 130, -10.0f, -10.0f * 90.0f / 140.0f, (58.0f + 10.0f * 90.0f / 140.0f) / 2.0f},
  };
  // Each row gets a new object because the layout results live in it. For the first row, C = 60
  // gives min(28.5, 30) = 28.5, a width of 57, a height of 57 x 90 / 140 ≈ 36.64, and an offset of
  // (58 − 36.64) / 2 ≈ 10.68, which centres the image on the page.
  for (const LayoutCase& c : cases) {
    ConvertInfo info(nullptr, nullptr);
    info.HorizontalPhoto = c.horizontal;
    // The distance is set before the update, which computes the box from it.
    info.SetStereoscopeCentersDistance(c.centres);
    info.UpdateStereoscopeLayout(0);
    EXPECT_NEAR(info.GetStereoscopeImageWidth(), c.width, 1e-4) << c.centres;
    EXPECT_NEAR(info.GetStereoscopeImageHeight(), c.height, 1e-4) << c.centres;
    EXPECT_NEAR(info.GetStereoscopeOffsetTop(), c.offset, 1e-4) << c.centres;
  }
}

TEST(ConvertInfoOutput, TypedStereoscopeSizesKeepTheAspectWhenAsked) {
  ConvertInfo info(nullptr, nullptr);
  // The argument 1 keeps the 140 x 90 aspect, so 70 mm wide gives 70 x 90 / 140 = 45 mm high.
  info.SetStereoscopeImageWidth(70.0f, 1);
  EXPECT_FLOAT_EQ(info.GetStereoscopeImageHeight(), 45.0f);
  info.UpdateStereoscopeLayout(2);  // only the offset follows
  EXPECT_FLOAT_EQ(info.GetStereoscopeImageWidth(), 70.0f);
  // (58 − 45) / 2 = 6.5 mm.
  EXPECT_FLOAT_EQ(info.GetStereoscopeOffsetTop(), (58.0f - 45.0f) / 2.0f);
  info.SetStereoscopeImageHeight(30.0f, 1);
  EXPECT_NEAR(info.GetStereoscopeImageWidth(), 30.0f * 140.0f / 90.0f, 1e-4);
  // With 0 only the height changes, so the width stays at the 46.67 mm set just before.
  info.SetStereoscopeImageHeight(20.0f, 0);
  EXPECT_NEAR(info.GetStereoscopeImageWidth(), 30.0f * 140.0f / 90.0f, 1e-4);
  // A width of 0 leaves the 20 mm height as it was, even with the aspect kept.
  info.SetStereoscopeImageWidth(0.0f, 1);
  EXPECT_FLOAT_EQ(info.GetStereoscopeImageHeight(), 20.0f);
  info.UpdateStereoscopeLayout(3);  // nothing
  // Still 6.5 from the old 45 mm height rather than (58 − 20) / 2, because 3 recomputed nothing.
  EXPECT_FLOAT_EQ(info.GetStereoscopeOffsetTop(), (58.0f - 45.0f) / 2.0f);
  info.SetStereoscopeOffsetTop(4.0f);
  EXPECT_FLOAT_EQ(info.GetStereoscopeOffsetTop(), 4.0f);
}

// Layer position and scale, as fractions of the photo, expected after turning landscape to
// portrait under the given locks.
struct LockCase {
  std::uint32_t lockWidth;
  std::uint32_t lockHeight;
  VlxVector3 position;  // after landscape -> portrait
  VlxVector3 scale;
};

TEST(ConvertInfoOutput, LayersFollowTheOrientationAsTheLocksSay) {
  // A layer at (0.25, 0.6) of size (0.5, 0.2) on the 140 x 90 photo, turned
  // to the 90 x 140 photo.
  const float sy10 = 90.0f / 140.0f * 90.0f / 140.0f;   // width locked
  const float sx01 = 140.0f / 90.0f * 140.0f / 90.0f;   // height locked
  // With both locks set nothing moves. With one lock, the free axis's size and distance from the
  // middle are multiplied by the squared ratio. With height locked, x = 0.5 − 0.25 x (140/90)² ≈
  // 0.5 − 0.605 = −0.105, and the width is 0.5 x 2.42 ≈ 1.21. z is never touched.
  const LockCase cases[] = {
      {1, 1, {0.25f, 0.6f, 0.3f}, {0.5f, 0.2f, 0.7f}},
      {1, 0, {0.25f, 0.1f * sy10 + 0.5f, 0.3f}, {0.5f, 0.2f * sy10, 0.7f}},
      {0, 1, {-0.25f * sx01 + 0.5f, 0.6f, 0.3f}, {0.5f * sx01, 0.2f, 0.7f}},
      // Both free: the layer keeps its size in mm (70 x 18) and its offset
      // from the middle.
      {0, 0, {0.5f - 35.0f / 90.0f, 0.5f + 9.0f / 140.0f, 0.3f}, {70.0f / 90.0f, 18.0f / 140.0f, 0.7f}},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "locks " << c.lockWidth << c.lockHeight);
    ConvertInfo info(nullptr, nullptr);
    std::vector<ConvertInfo::Layer*> layers = BuildTree(info, {{2}});
    ConvertInfo::Layer* replacing = AddLayer(info.LayerGroups->Next);
    ConvertInfo::Surface* canvas = AddSurface(replacing);
    // The canvas of a replacing layer's surface is turned with its layer. The canvas of
    // layers[0]'s own surface is not, as the size check below shows.
    replacing->SurfacesType = ConvertInfo::kSurfacesReplacing;
    for (ConvertInfo::Layer* layer : {layers[0], replacing}) {
      layer->Position = VlxVector3(0.25f, 0.6f, 0.3f);
      layer->Scale = VlxVector3(0.5f, 0.2f, 0.7f);
      layer->Rotation = 0.4f;
      layer->Depth = -3.0f;
    }
    canvas->CanvasPosition = VlxVector3(0.25f, 0.6f, 0.3f);
    canvas->CanvasSize = VlxVector3(0.5f, 0.2f, 0.7f);
    ConvertInfo::Surface* own = layers[0]->Surfaces->Next;
    own->CanvasSize = VlxVector3(0.5f, 0.2f, 0.7f);
    info.LockWidth = c.lockWidth;
    info.LockHeight = c.lockHeight;
    // Turning to portrait succeeds and records the layout as portrait.
    ASSERT_EQ(info.SetHorizontalPhoto(0), S_OK);
    EXPECT_EQ(info.LayoutOrientation, 0u);
    for (const VlxVector3* v : {&layers[0]->Position, &replacing->Position, &canvas->CanvasPosition}) {
      EXPECT_NEAR(v->x, c.position.x, 1e-5);
      EXPECT_NEAR(v->y, c.position.y, 1e-5);
      EXPECT_FLOAT_EQ(v->z, 0.3f);
    }
    for (const VlxVector3* v : {&layers[0]->Scale, &replacing->Scale, &canvas->CanvasSize}) {
      EXPECT_NEAR(v->x, c.scale.x, 1e-5);
      EXPECT_NEAR(v->y, c.scale.y, 1e-5);
      EXPECT_FLOAT_EQ(v->z, 0.7f);
    }
    EXPECT_FLOAT_EQ(own->CanvasSize.x, 0.5f) << "only replacing layers' canvases follow";
    // Rotation and depth do not follow the orientation.
    EXPECT_FLOAT_EQ(layers[0]->Rotation, 0.4f);
    EXPECT_FLOAT_EQ(layers[0]->Depth, -3.0f);
    // And back: every lock setting returns the layer where it was.
    ASSERT_EQ(info.SetHorizontalPhoto(1), S_OK);
    EXPECT_NEAR(layers[0]->Position.x, 0.25f, 1e-5);
    EXPECT_NEAR(layers[0]->Position.y, 0.6f, 1e-5);
    EXPECT_NEAR(layers[0]->Scale.x, 0.5f, 1e-5);
    EXPECT_NEAR(layers[0]->Scale.y, 0.2f, 1e-5);
  }
}

// Even with both locks free, which would move the layer, a value other than 0 or 1 is rejected
// before anything changes.
TEST(ConvertInfoOutput, OrientationOtherThanLandscapeOrPortraitIsRefused) {
  ConvertInfo info(nullptr, nullptr);
  ConvertInfo::Layer* layer = BuildTree(info, {{1}})[0];
  layer->Scale = VlxVector3(0.5f, 0.5f, 0.0f);
  info.LockWidth = 0;
  info.LockHeight = 0;
  EXPECT_EQ(info.SetHorizontalPhoto(2), E_INVALIDARG);
  EXPECT_EQ(info.HorizontalPhoto, 1);
  EXPECT_FLOAT_EQ(layer->Scale.x, 0.5f);
}

TEST(ConvertInfoOutput, SyncLayoutOrientationLeavesTheLayers) {
  ConvertInfo info(nullptr, nullptr);
  ConvertInfo::Layer* layer = BuildTree(info, {{1}})[0];
  layer->Scale = VlxVector3(0.5f, 0.5f, 0.0f);
  info.HorizontalPhoto = 0;  // as read from the settings
  // Takes the layout orientation from HorizontalPhoto without moving layers. The following
  // SetHorizontalPhoto(0) then finds nothing to turn.
  info.SyncLayoutOrientation();
  EXPECT_EQ(info.LayoutOrientation, 0u);
  info.LockWidth = 0;
  info.LockHeight = 0;
  ASSERT_EQ(info.SetHorizontalPhoto(0), S_OK);  // laid out for portrait already
  EXPECT_FLOAT_EQ(layer->Scale.x, 0.5f);
}

TEST(ConvertInfoOutput, PixelsPerLensAndTheLensPitchBounds) {
  struct {
    std::uint32_t resolution;
    double pitch;
    float pixels;
  } cases[] = {{720, 70.0, 10.0f}, {720, 75.5, 9.0f}, {300, 150.0, 2.0f}, {600, 5.0, 120.0f}, {0, 70.0, 0.0f}};
  for (const auto& c : cases) {
    ConvertInfo info(nullptr, nullptr);
    info.Resolution = c.resolution;
    ASSERT_EQ(info.SetLenseSize(c.pitch), S_OK);
    EXPECT_EQ(info.GetPixelsPerLense(), c.pixels) << c.resolution << " / " << c.pitch;
  }
  ConvertInfo info(nullptr, nullptr);
  // Accepted sizes run from 5 to 150 inclusive. Every refusal, NaN and infinity included, leaves
  // the starting 70.
  const double refused[] = {0.0,   -70.0, 4.999, 150.001, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
  for (double pitch : refused) {
    EXPECT_EQ(info.SetLenseSize(pitch), E_INVALIDARG) << pitch;
    EXPECT_DOUBLE_EQ(info.GetLenseSize(), 70.0);
  }
}

TEST(ConvertInfoOutput, OldProjectsGetSaveFlagsFromTheirNames) {
  for (std::uint32_t version : {0u, 11u, 12u}) {
    ConvertInfo info(nullptr, nullptr);
    std::strcpy(info.OutputFileNames[0], "pitch.tif");
    std::strcpy(info.OutputFileNames[1], "lens.tif");
    std::strcpy(info.OutputFileNames[3], "anim.gif");
    std::strcpy(info.OutputFileNames[6], "cross.jps");
    info.SaveFlags[0] = 1;
    info.SaveFlags[2] = 1;
    info.UpgradeSaveFlags(version);
    // Versions up to 11 replace the flags: 1 and 4 are set and the rest cleared, the 0 and 2 set
    // beforehand included. From 12 on the flags stay as they were.
    const std::uint32_t upgraded[] = {0, 1, 0, 0, 1, 0};
    const std::uint32_t kept[] = {1, 0, 1, 0, 0, 0};
    for (std::uint32_t flag = 0; flag < ConvertInfo::kSaveFlagCount; ++flag) {
      EXPECT_EQ(info.SaveFlags[flag], version <= 11 ? upgraded[flag] : kept[flag]) << version << " flag " << flag;
    }
  }
}

}  // namespace
