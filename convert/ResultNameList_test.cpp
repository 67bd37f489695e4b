// The names listed for a chosen name before a run against the files a real
// run (llvmpipe) then writes under it: perspectives, variants of replacing
// layers, layer names added, the GIF, a mirrored layer's views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "convert/ConvertTestSupport.h"
#include "convert/NovarConvert.h"
#include "convert/ResultNameList.h"
#include "framework/ResultFileTestSupport.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"

using namespace result_file_test;

namespace {

class ResultNames : public EngineFixtureOf<RunApplication> {
 protected:
  void SetUp() override {
    EngineFixtureOf::SetUp();
    if (HasFatalFailure()) return;
    app->tempFolder = temp.Path();
    ASSERT_TRUE(engine->IsReady());
  }

  // A layer over the whole photo with one small solid picture a surface,
  // each picture's sub-layer named as given.
  ConvertInfo::Layer* AddLayer(const std::vector<std::string>& names, ConvertInfo::LayerSurfacesType surfacesType) {
    ConvertInfo::Layer* layer = model_test::AddLayer(model_test::AddGroup(info()));
    layer->Position = {0.5f, 0.5f, 0};
    layer->Scale = {1, 1, 0};
    layer->PixelWidth = 64;
    layer->PixelHeight = 40;
    layer->SurfacesType = surfacesType;
    for (const std::string& name : names) {
      ConvertInfo::Sublayer* sub = model_test::AddImage(info(), 64, 40);
      std::snprintf(sub->Name, sizeof sub->Name, "%s", name.c_str());
      sub->Pixels = std::make_unique<TextureCache>(video, "", 64, 40, 2048, 2048, FALSE, TextureCache::kRgba);
      EXPECT_EQ(sub->Pixels->Allocate(TRUE), 0);
      BYTE* p = sub->Pixels->GetPixels();
      for (int i = 0; i < 64 * 40; ++i, p += 4) p[0] = 40, p[1] = 90, p[2] = 160, p[3] = 255;
      EXPECT_EQ(sub->Pixels->CreateTexture(&sub->Texture), 0);
      ConvertInfo::Surface* s = model_test::AddSurface(layer, sub);
      s->Position = {0.5f, 0.5f, 0};
      s->Scale = {1, 1, 0};
      s->CanvasPosition = {0.5f, 0.5f, 0};
      s->CanvasSize = {1, 1, 0};
    }
    return layer;
  }

  TempDir temp;
};

// Before the run, the list names every file the run then writes, and no
// other: the files a chosen name would replace.
TEST_F(ResultNames, TheNamesListedBeforeARunAreTheFilesItWrites) {
  using Names = std::vector<std::string>;
  const struct Case {
    const char* what;
    std::uint32_t type;
    const char* name;
    double lensesPerInch;
    Names plain;      // a normal layer's pictures (none: no such layer)
    bool mirrored;
    Names replacing;  // a replacing layer's pictures (none: no such layer)
    int addLayerNames;
    std::size_t count;  // files the run writes
  } cases[] = {
      {"an anaglyph", ConvertInfo::kOutputAnagliph, "r.tif", 60, {"photo"}, false, {}, 0, 1},
      {"anaglyph variants with their layer names", ConvertInfo::kOutputAnagliph, "r.tif", 60, {"photo"}, false,
       {"Sky", "Sea", "Sand"}, 1, 3},
      {"perspectives: a view each", ConvertInfo::kOutputPerspectives, "r.tif", 150, {"photo"}, false, {}, 0, 5},
      {"perspectives of two variants, layer names added", ConvertInfo::kOutputPerspectives, "r.psd", 150, {"photo"},
       false, {"Day", "Night"}, 1, 10},
      {"perspectives of a mirrored layer of three pictures: six views", ConvertInfo::kOutputPerspectives, "r.tif",
       150, {"a", "b", "c"}, true, {}, 0, 6},
      {"a GIF of two variants", ConvertInfo::kOutputGif, "r.gif", 150, {"photo"}, false, {"Day", "Night"}, 0, 2},
      {"one replacing picture: no variant number, its layer name", ConvertInfo::kOutputAnagliph, "r.tif", 60,
       {}, false, {"Only"}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    info().Clear();
    info().LenseOrientation = ConvertInfo::kLenseStereo;
    ASSERT_EQ(info().SetLenseSize(c.lensesPerInch), S_OK);
    if (!c.plain.empty()) AddLayer(c.plain, ConvertInfo::kSurfacesNormal)->Mirror = c.mirrored ? 1 : 0;
    if (!c.replacing.empty()) AddLayer(c.replacing, ConvertInfo::kSurfacesReplacing);
    app->addLayerNames = c.addLayerNames;
    TempDir out;
    const std::string chosen = out.File(c.name);
    const Names listed = ListResultFileNames(info(), c.type, chosen, c.addLayerNames != 0);

    const std::int32_t flag = ConvertInfo::GetOutputSaveFlag(c.type);
    if (flag >= 0) info().SaveFlags[flag] = 1;
    std::snprintf(info().OutputFileNames[ConvertInfo::GetOutputFileNameSlot(c.type)], ConvertInfo::kPathSize, "%s",
                  chosen.c_str());
    app->gui.generationType = c.type;
    app->gui.messages.clear();
    ASSERT_EQ(engine->ProcessNewVariant(), 0) << (app->gui.messages.empty() ? "" : app->gui.messages[0].second);
    ASSERT_TRUE(app->gui.messages.empty()) << app->gui.messages[0].second;

    Names written;
    for (const std::string& file : FilesIn(out.Path())) written.push_back(out.File(file));
    EXPECT_EQ(written.size(), c.count);
    Names sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, written);
    // The list asks nothing of the run that follows it.
    EXPECT_EQ(ListResultFileNames(info(), c.type, chosen, c.addLayerNames != 0), listed);
  }
}

// Temporary results have no chosen name to ask about; a project whose
// variants a run refuses writes nothing; the pitch-test sheet is written
// under its name.
TEST_F(ResultNames, NoNamesWhereNothingIsWrittenUnderTheChosenName) {
  AddLayer({"photo"}, ConvertInfo::kSurfacesNormal);
  EXPECT_TRUE(ListResultFileNames(info(), ConvertInfo::kOutputAnagliph, "", false).empty());
  EXPECT_EQ(ListResultFileNames(info(), ConvertInfo::kPitchTest, "/out/sheet.tif", false),
            std::vector<std::string>{"/out/sheet.tif"});
  ConvertInfo::Layer* empty = AddLayer({}, ConvertInfo::kSurfacesReplacing);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(ListResultFileNames(info(), ConvertInfo::kOutputAnagliph, "/out/r.tif", false).empty())
      << "a replacing layer without pictures: no variant";
}

}  // namespace
