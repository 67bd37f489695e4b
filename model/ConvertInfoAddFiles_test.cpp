#include <gtest/gtest.h>

#include "model/ImageLoadTestSupport.h"
#include "model/ImageTestSupport.h"

namespace {

using namespace image_test;
using namespace model_test;
using Events = std::vector<std::string>;

class AddFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { p.info.AddCallback(&observer); }

  int Add(const std::vector<std::string>& fixtures, AddFilesTarget target, int kind) {
    std::vector<std::string> paths;
    for (const std::string& f : fixtures) paths.push_back(Fixture(f));
    return p.info.AddFiles(ImageProject::Files(paths), target, kind, p.host);
  }
  static AddFilesTarget Target(std::uint32_t mode, ConvertInfo::Layer* layer = nullptr,
                               ConvertInfo::Surface* surface = nullptr) {
    AddFilesTarget t;
    t.Mode = mode;
    t.Layer = layer;
    t.Surface = surface;
    return t;
  }
  // Every surface's sub-layer name, layer by layer, groups in order.
  std::vector<std::vector<std::string>> Names() const {
    std::vector<std::vector<std::string>> out;
    for (ConvertInfo::Layer* layer : p.info.GetAllLayers()) {
      out.emplace_back();
      for (ConvertInfo::Surface* s : ListOf(layer->Surfaces)) out.back().push_back(s->Image ? s->Image->Name : "-");
    }
    return out;
  }
  // A layer of `count` surfaces showing images of 40 x 30 in a new group.
  ConvertInfo::Layer* ExistingLayer(int count) {
    ConvertInfo::Layer* layer = AddLayer(AddGroup(p.info));
    layer->AddRef();  // the tests' own reference
    held.push_back(layer);
    for (int i = 0; i < count; ++i) {
      ConvertInfo::Sublayer* image = AddImage(p.info, 40, 30);
      std::snprintf(image->Name, sizeof image->Name, "old%d", i);
      AddSurface(layer, image);
    }
    layer->PixelWidth = 40;
    layer->PixelHeight = 30;
    return layer;
  }
  void TearDown() override {
    p.history.Clear();
    for (ConvertInfo::Layer* l : held) l->Release();
  }

  ImageProject p;
  RecordingCallback observer;
  std::vector<ConvertInfo::Layer*> held;
};

const char* kGroupsPsd = "psd/ag-rgb8-rle-layers.psd";  // Background, [Inner hidden, Inner masked], Top

// One PSD of four layers with mode 5 and load kind 1: one group of four
// layers of one surface each; one undo removes them all, redo brings them
// back.
TEST_F(AddFilesTest, GroupPerFileEachLayerAlone) {
  ASSERT_EQ(Add({kGroupsPsd}, Target(AddFilesTarget::kGroupPerFile), 1), 1);
  ASSERT_EQ(p.info.GetLayerGroupCount(), 1u);
  EXPECT_EQ(Names(), (std::vector<std::vector<std::string>>{
                         {"Background"}, {"Inner hidden"}, {"Inner masked"}, {"Top \xC3\xA9 layer"}}));
  EXPECT_EQ(p.history.GetCount(), 1u);
  ASSERT_EQ(p.history.Undo(), 1);
  EXPECT_EQ(p.info.GetLayerGroupCount(), 0u);
  EXPECT_EQ(p.ImageFiles().size(), 1u) << "the image file stays for a redo";
  ASSERT_EQ(p.history.Redo(), 1);
  EXPECT_EQ(Names().size(), 4u);
}

// The same file with mode 0 and load kind 3: one group with one layer of
// four surfaces, each of the size of the union of the four layers.
TEST_F(AddFilesTest, NewGroupOfOneLayerOverTheUnion) {
  ASSERT_EQ(Add({kGroupsPsd}, Target(AddFilesTarget::kNewGroup), 3), 1);
  ASSERT_EQ(p.info.GetLayerGroupCount(), 1u);
  const std::vector<ConvertInfo::Layer*> layers = p.info.GetAllLayers();
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(Names()[0], (std::vector<std::string>{"Background", "Inner hidden", "Inner masked", "Top \xC3\xA9 layer"}));
  for (ConvertInfo::Surface* s : ListOf(layers[0]->Surfaces)) {
    EXPECT_EQ((std::vector<int>{s->Image->Width, s->Image->Height}), (std::vector<int>{9, 6}));
    EXPECT_FLOAT_EQ(s->Position.x, 0.5f);
    EXPECT_FLOAT_EQ(s->Scale.x, 1.0f);
  }
  EXPECT_EQ((std::vector<std::uint32_t>{layers[0]->PixelWidth, layers[0]->PixelHeight}), (std::vector<std::uint32_t>{9, 6}));
  // Surfaces are heard of while they are built and again when linked.
  EXPECT_EQ(observer.events, (Events{"+surface", "+surface", "+surface", "+surface", "+surface", "+surface",
                                     "+surface", "+surface", "+layer", "+group"}));
  ASSERT_EQ(p.history.Undo(), 1);
  EXPECT_EQ(p.info.GetLayerGroupCount(), 0u);
}

// Mode 5 with load kind 4: the members of a PSD group share one layer, in
// reverse file order; the other layers stand alone.
TEST_F(AddFilesTest, GroupMembersShareALayer) {
  ASSERT_EQ(Add({kGroupsPsd}, Target(AddFilesTarget::kGroupPerFile), 4), 1);
  EXPECT_EQ(Names(), (std::vector<std::vector<std::string>>{
                         {"Background"}, {"Inner masked", "Inner hidden"}, {"Top \xC3\xA9 layer"}}));
}

// Each new layer is placed as its image lies in its file, the whole file
// covering the photo: the red layer of layers.psd (12 x 8 at (3, 4) in
// 30 x 20) on the 140 x 90 mm photo, where the file's height fills the
// photo's and its width is stretched by (20 / 90) / (30 / 140).
TEST_F(AddFilesTest, LayersArePlacedAsInTheirFile) {
  ASSERT_EQ(Add({"images/layers.psd"}, Target(AddFilesTarget::kGroupPerFile), 1), 1);
  const std::vector<ConvertInfo::Layer*> layers = p.info.GetAllLayers();
  ASSERT_EQ(layers.size(), 2u);
  const float k = (20.0f / 90.0f) / (30.0f / 140.0f);
  EXPECT_NEAR(layers[0]->Position.x, 9.0f / 30.0f, 1e-5);
  EXPECT_NEAR(layers[0]->Position.y, (8.0f / 20.0f - 0.5f) * k + 0.5f, 1e-5);
  EXPECT_NEAR(layers[0]->Scale.x, 12.0f / 30.0f, 1e-5);
  EXPECT_NEAR(layers[0]->Scale.y, 8.0f / 20.0f * k, 1e-5);
  EXPECT_NEAR(layers[1]->Position.x, 20.0f / 30.0f, 1e-5);
  EXPECT_EQ((std::vector<std::uint32_t>{layers[1]->PixelWidth, layers[1]->PixelHeight}), (std::vector<std::uint32_t>{10, 10}));
  // The placement is part of the one step: undo and redo restore it.
  const VlxVector3 placed = layers[0]->Position;
  ASSERT_EQ(p.history.GetCount(), 1u);
  p.history.Undo();
  p.history.Redo();
  EXPECT_FLOAT_EQ(layers[0]->Position.x, placed.x);
}

// Modes 1 and 6 put the new layers right before the target layer; mode 6
// keeps the files in their order.
TEST_F(AddFilesTest, LayersBeforeTheTargetLayer) {
  ConvertInfo::Layer* target = ExistingLayer(1);
  ASSERT_EQ(Add({"images/layers.psd", "images/rgb.bmp"}, Target(AddFilesTarget::kFileLayersBeforeLayer, target), 1), 1);
  EXPECT_EQ(Names(), (std::vector<std::vector<std::string>>{{"Red layer"}, {"Blue \xC3\xBC"}, {""}, {"old0"}}));
  EXPECT_EQ(p.info.GetLayerGroupCount(), 1u);
  ASSERT_EQ(Add({"images/rgb.jpg", "images/rgb.tif"}, Target(AddFilesTarget::kLayerBeforeLayer, target), 2), 1);
  EXPECT_EQ(Names(), (std::vector<std::vector<std::string>>{{"Red layer"}, {"Blue \xC3\xBC"}, {""}, {"", ""}, {"old0"}}));
  ASSERT_EQ(p.history.Undo(), 1);
  ASSERT_EQ(p.history.Undo(), 1);
  EXPECT_EQ(Names(), (std::vector<std::vector<std::string>>{{"old0"}}));
  ASSERT_EQ(p.history.Redo(), 1);
  EXPECT_EQ(Names(), (std::vector<std::vector<std::string>>{{"Red layer"}, {"Blue \xC3\xBC"}, {""}, {"old0"}}));
}

// Modes 2, 3 and 4 add surfaces before a surface, at the start and at the
// end of a layer. Every surface of the layer gets its placement reset to
// the new pixel size, and the layer is fitted again.
TEST_F(AddFilesTest, SurfacesIntoAnExistingLayer) {
  ConvertInfo::Layer* target = ExistingLayer(2);
  ConvertInfo::Surface* second = ListOf(target->Surfaces)[1];
  second->Scale = VlxVector3(0.3f, 0.3f, 0.0f);
  ASSERT_EQ(Add({"images/layers.psd"}, Target(AddFilesTarget::kSurfacesAtStart, target), 2), 1);
  EXPECT_EQ(Names(), (std::vector<std::vector<std::string>>{{"", "old0", "old1"}}));
  EXPECT_EQ(target->PixelWidth, 40u);
  EXPECT_FLOAT_EQ(second->Scale.x, 1.0f) << "placement reset";
  EXPECT_FLOAT_EQ(ListOf(target->Surfaces)[0]->Scale.x, 30.0f / 40.0f);

  ASSERT_EQ(Add({"images/rgb.bmp"}, Target(AddFilesTarget::kSurfacesBeforeSurface, nullptr, second), 1), 1);
  ASSERT_EQ(Add({"images/rgb.jpg"}, Target(AddFilesTarget::kSurfacesAtEnd, target), 1), 1);
  EXPECT_EQ(Names(), (std::vector<std::vector<std::string>>{{"", "old0", "", "old1", ""}}));
  EXPECT_EQ(p.info.GetAllLayers().size(), 1u);
  EXPECT_EQ(p.history.GetCount(), 3u);
  p.history.Undo();
  p.history.Undo();
  p.history.Undo();
  EXPECT_EQ(Names(), (std::vector<std::vector<std::string>>{{"old0", "old1"}}));
}

// The surfaces type is checked on the layer with its new surfaces: a
// replacing layer stays replacing, a height map with a third surface
// becomes normal, and an undo makes it a height map again.
TEST_F(AddFilesTest, SurfacesTypeIsCheckedWithTheNewSurfaces) {
  ConvertInfo::Layer* replacing = ExistingLayer(1);
  replacing->SurfacesType = ConvertInfo::kSurfacesReplacing;
  ASSERT_EQ(Add({"images/rgb.bmp"}, Target(AddFilesTarget::kSurfacesAtEnd, replacing), 1), 1);
  EXPECT_EQ(replacing->SurfacesType, ConvertInfo::kSurfacesReplacing);

  ConvertInfo::Layer* heightMap = ExistingLayer(2);
  heightMap->SurfacesType = ConvertInfo::kSurfacesHeightMap;
  ASSERT_EQ(Add({"images/rgb.bmp"}, Target(AddFilesTarget::kSurfacesAtEnd, heightMap), 1), 1);
  EXPECT_EQ(heightMap->SurfacesType, ConvertInfo::kSurfacesNormal);
  ASSERT_EQ(p.history.Undo(), 1);
  EXPECT_EQ(heightMap->SurfacesType, ConvertInfo::kSurfacesHeightMap);
  EXPECT_EQ(p.info.GetSurfaceCount(heightMap), 2u);
}

// The first file added to an empty project sets the photo's orientation
// when the preference says so: landscape only when wider than high.
TEST_F(AddFilesTest, FirstFileSetsTheOrientation) {
  const struct {
    const char* file;
    int setCanvas;
    int orientation;
  } cases[] = {{"images/portrait.png", 1, 0}, {"images/square.png", 1, 0}, {"images/rgb.bmp", 1, 1},
               {"images/portrait.png", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ImageProject q;
    q.host.setCanvasByFirstFile = c.setCanvas;
    ASSERT_EQ(q.info.AddFiles(ImageProject::Files({Fixture(c.file)}), Target(AddFilesTarget::kNewGroup), 1, q.host), 1);
    EXPECT_EQ(q.info.HorizontalPhoto, c.orientation);
    EXPECT_EQ(q.info.LayoutOrientation, std::uint32_t(c.orientation));
    EXPECT_EQ(q.host.refreshData, c.setCanvas);
    EXPECT_EQ(q.host.refreshOutputSizes, c.setCanvas);
    // A project that has a group keeps its orientation.
    q.host.refreshData = 0;
    ASSERT_EQ(q.info.AddFiles(ImageProject::Files({Fixture("images/rgb.bmp")}), Target(AddFilesTarget::kNewGroup), 1, q.host), 1);
    EXPECT_EQ(q.info.HorizontalPhoto, c.orientation);
    EXPECT_EQ(q.host.refreshData, 0);
  }
}

// A failed load links nothing and records no step; files loaded before
// the failure stay in the image list, shown by no surface. A target that
// is not in the project loads nothing.
TEST_F(AddFilesTest, FailuresAddNothing) {
  EXPECT_EQ(Add({"images/rgb.bmp", "images/truncated.png"}, Target(AddFilesTarget::kNewGroup), 1), 0);
  EXPECT_EQ(p.info.GetLayerGroupCount(), 0u);
  EXPECT_EQ(p.history.GetCount(), 0u);
  EXPECT_EQ(p.ImageFiles().size(), 1u);
  EXPECT_TRUE(observer.events.empty());

  auto* stray = new ConvertInfo::Layer();
  EXPECT_EQ(Add({"images/rgb.bmp"}, Target(AddFilesTarget::kLayerBeforeLayer, stray), 1), 0);
  stray->Release();
  EXPECT_EQ(Add({"images/rgb.bmp"}, Target(AddFilesTarget::kSurfacesAtEnd, nullptr), 1), 0);
  EXPECT_EQ(Add({"images/rgb.bmp"}, Target(7), 1), 0);
  EXPECT_EQ(p.ImageFiles().size(), 1u);
  EXPECT_EQ(p.host.dialogOpen, 0);

  EXPECT_EQ(Add({}, Target(AddFilesTarget::kNewGroup), 1), 1);
  EXPECT_EQ(p.info.GetLayerGroupCount(), 0u);
}

}  // namespace
