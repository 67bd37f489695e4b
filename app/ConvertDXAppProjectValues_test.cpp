// Project files whose numbers lie outside the ranges the program keeps them
// in (another writer's, or damaged ones): the whole program opens each such
// file without a message and makes a lens print or a stereoscope pair of
// it, the numbers having given way to their fields' defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "app/RunningAppTestSupport.h"
#include "convert/OutputLayouts.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "model/ProjectTestSupport.h"
#include "model/ValueRanges.h"
#include "render/VlxGUIStatic.h"
#include "tests/support/RunProgram.h"
#include "ui/GUI.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/ResizebleWindowManager.h"

namespace {

namespace R = ProjectRecord;

// The text of the message box, "" when none is shown; the box is closed.
std::string TakeMessage(ConvertDXApp& app) {
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  if (!gui || !gui->messageBox->visible) return "";
  auto* text = static_cast<VlxGUIStatic*>(gui->messageBox->GetControlOfType(299, VLX_GUI_STATIC));
  char shown[4096] = {};
  if (text) text->GetTextCopy(shown, sizeof shown);
  gui->messageBox->visible = false;
  return shown;
}

// Generates the open project's output of `type` into `path` (its save box
// checked), which must be made without a message; a PNG of it is kept in
// the build's screens folder under `screen`, for a person to look at.
void Generate(RunningApp& running, std::uint32_t type, const std::string& path, const std::string& screen) {
  ConvertDXApp& app = running.app;
  ConvertInfo* model = app.GetModel();
  model->SaveFlags[ConvertInfo::GetOutputSaveFlag(type)] = 1;
  std::snprintf(model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(type)], ConvertInfo::kPathSize, "%s",
                path.c_str());
  ASSERT_EQ(app.StartConversion(), 1);
  running.DrawFrame();
  EXPECT_EQ(TakeMessage(app), "");
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::string keep = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens/" + screen;
  std::filesystem::create_directories(std::filesystem::path(keep).parent_path());
  EXPECT_EQ(RunProgram({"convert", path, keep}).status, 0);
}

class ProjectValues : public WholeProgramTest {};

TEST_F(ProjectValues, AFileWithNumbersOutOfRangeOpensAndGivesALensPrint) {
  const std::string made = MakeProject(0xE62814);
  enum Table { kRoot, kLayer, kSurface };
  const struct {
    Table table;
    std::uint32_t type;
    float value;
    bool integer;
  } cases[] = {
      {kLayer, R::kDepth, 5000.0f, false},          {kLayer, R::kDepth, 1e30f, false},
      {kRoot, R::kViewDistance, 0.0f, false},       {kRoot, R::kViewDistance, -1.0f, false},
      {kLayer, R::kScaleX, 0.0f, false},            {kLayer, R::kScaleY, 1e30f, false},
      {kLayer, R::kScaleX, -1e30f, false},          {kLayer, R::kPositionX, 1e30f, false},
      {kLayer, R::kPositionY, -1e30f, false},       {kSurface, R::kSurfaceScaleX, 0.0f, false},
      {kSurface, R::kSurfaceScaleY, 1e30f, false},  {kSurface, R::kSurfacePositionX, 1e30f, false},
      {kLayer, R::kPixelWidth, 0.0f, true},         {kLayer, R::kPixelHeight, 2147483647.0f, true},
  };
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  // Each number alone, then all of them in one file.
  OpenedProjectFile all(made);
  for (std::size_t n = 0; n <= std::size(cases); ++n) {
    const bool last = n == std::size(cases);
    SCOPED_TRACE(last ? testing::Message() << "all at once"
                      : testing::Message() << "record 0x" << std::hex << cases[n].type << " holding " << cases[n].value);
    OpenedProjectFile one(made);
    OpenedProjectFile& f = last ? all : one;
    for (std::size_t i = last ? 0 : n; i < (last ? n : n + 1); ++i) {
      const auto& c = cases[i];
      const std::uint32_t table = c.table == kRoot ? f.root : c.table == kLayer ? f.FirstLayer() : f.FirstSurface();
      const std::uint32_t at = f.Record(table, c.type);
      ASSERT_NE(at, 0u);
      if (c.integer) f.SetValue(at, static_cast<std::int32_t>(c.value));
      else f.SetValue(at, c.value);
    }
    const std::string path = data.dir.File("case " + std::to_string(n) + ".ovp");
    f.Write(path);
    ASSERT_EQ(app.LoadProject(path.c_str()), 1);
    EXPECT_EQ(TakeMessage(app), "");

    ConvertInfo* model = app.GetModel();
    ASSERT_EQ(model->GetAllLayers().size(), 1u);
    const ConvertInfo::Layer* layer = model->GetAllLayers()[0];
    const ConvertInfo::Surface* surface = layer->Surfaces->Next;
    using namespace value_ranges;
    EXPECT_TRUE(kViewDistance.Holds(model->ViewDistance));
    EXPECT_TRUE(kDepth.Holds(layer->Depth));
    for (float v : {layer->Position.x, layer->Position.y, surface->Position.x, surface->Position.y})
      EXPECT_TRUE(kPosition.Holds(v)) << v;
    for (float v : {layer->Scale.x, layer->Scale.y, surface->Scale.x, surface->Scale.y})
      EXPECT_TRUE(kScale.Holds(v)) << v;
    EXPECT_EQ(layer->PixelWidth, 140u) << "the picture's own size";
    EXPECT_EQ(layer->PixelHeight, 90u);
  }

  // The last file, holding every such number, makes a lens print (10 lenses
  // an inch at 144 dpi, 794 x 510 pixels) into a file, without a message.
  ConvertInfo* model = app.GetModel();
  model->Resolution = 144;
  ASSERT_EQ(model->SetLenseSize(10.0), S_OK);
  const std::string result = data.dir.File("print.tif");
  ASSERT_NO_FATAL_FAILURE(Generate(running, ConvertInfo::kOutputLensPrint, result, "out-of-range-print.png"));
  // The picture is on the print: ImageMagick finds its colour over a good
  // part of the page.
  const ProgramResult share = RunProgram({"convert", result, "-fuzz", "3%", "-fill", "black", "+opaque", "#E62814",
                                          "-fill", "white", "-opaque", "#E62814", "-format", "%[fx:mean]", "info:"});
  ASSERT_EQ(share.status, 0) << share.err;
  EXPECT_GT(std::stod(share.out), 0.1) << share.out;
}

// The stereoscope's image size and offset out of range in a file: each
// alone, then all in one file, give the layout the program has (its
// default, at the start), without a message, and the last file's pair is
// generated with it: ImageMagick finds the picture at the default's place
// on both halves of the page.
TEST_F(ProjectValues, AFileWithAStereoscopeSizeOutOfRangeOpensAndGivesAStereoscopePair) {
  const std::string made = MakeProject(0x2870E6);
  const struct {
    std::uint32_t type;
    float value;
  } cases[] = {
      {R::kStereoscopeImageWidth, 1e30f}, {R::kStereoscopeImageHeight, -1.0f}, {R::kStereoscopeOffsetTop, 1e30f},
      {R::kStereoscopeImageWidth, 5000.0f}, {R::kStereoscopeImageHeight, 5000.0f}, {R::kStereoscopeImageHeight, -1e30f},
      {R::kStereoscopeOffsetTop, -5000.0f},
  };
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  ConvertInfo* model = app.GetModel();
  const float width = model->GetStereoscopeImageWidth(), height = model->GetStereoscopeImageHeight(),
              top = model->GetStereoscopeOffsetTop();
  const ConvertInfo defaults(nullptr, nullptr);
  ASSERT_EQ(width, defaults.GetStereoscopeImageWidth());
  ASSERT_EQ(top, defaults.GetStereoscopeOffsetTop());
  // Each alone, then all of them in one file.
  for (std::size_t n = 0; n <= std::size(cases); ++n) {
    const bool all = n == std::size(cases);
    SCOPED_TRACE(all ? testing::Message() << "all at once"
                     : testing::Message() << "record 0x" << std::hex << cases[n].type << " holding " << cases[n].value);
    OpenedProjectFile f(made);
    for (std::size_t i = all ? 0 : n; i < (all ? n : n + 1); ++i) {
      const std::uint32_t at = f.Record(f.root, cases[i].type);
      ASSERT_NE(at, 0u);
      f.SetValue(at, cases[i].value);
    }
    const std::string path = data.dir.File("stereoscope " + std::to_string(n) + ".ovp");
    f.Write(path);
    ASSERT_EQ(app.LoadProject(path.c_str()), 1);
    EXPECT_EQ(TakeMessage(app), "");
    model = app.GetModel();
    EXPECT_EQ(model->GetStereoscopeImageWidth(), width);
    EXPECT_EQ(model->GetStereoscopeImageHeight(), height);
    EXPECT_EQ(model->GetStereoscopeOffsetTop(), top);
  }

  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  gui->GetOutputPanelManager()->Toggle(gui->outputPanels[6], 0);
  ASSERT_EQ(gui->GetGenerationType(), std::uint32_t{ConvertInfo::kOutputStereoscope});
  const std::string result = data.dir.File("stereoscope.tif");
  ASSERT_NO_FATAL_FAILURE(Generate(running, ConvertInfo::kOutputStereoscope, result, "out-of-range-stereoscope.png"));
  // Where each half of the page shows the picture's colour, as ImageMagick
  // finds it: the default layout's image, its centres 60 mm apart.
  const ProgramResult size = RunProgram({"identify", "-format", "%w %h", result});
  ASSERT_EQ(size.status, 0) << size.err;
  int pageWidth = 0, pageHeight = 0;
  ASSERT_EQ(std::sscanf(size.out.c_str(), "%d %d", &pageWidth, &pageHeight), 2) << size.out;
  EXPECT_EQ(pageWidth, int(OutputPageMmToPixels(model->GetOutputWidth(ConvertInfo::kOutputStereoscope, 0))));
  EXPECT_EQ(pageHeight, int(OutputPageMmToPixels(model->GetOutputHeight(ConvertInfo::kOutputStereoscope, 0))));
  const double pixelsPerMm = 300.0 / 25.4;
  for (int half = 0; half < 2; ++half) {
    SCOPED_TRACE(half == 0 ? "left" : "right");
    const std::string crop =
        std::to_string(pageWidth / 2) + "x" + std::to_string(pageHeight) + "+" + std::to_string(half * (pageWidth / 2)) + "+0";
    const ProgramResult box =
        RunProgram({"convert", result, "-crop", crop, "+repage", "-fuzz", "3%", "-fill", "black", "+opaque", "#2870E6",
                    "-fill", "white", "-opaque", "#2870E6", "-format", "%@", "info:"});
    ASSERT_EQ(box.status, 0) << box.err;
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(box.out.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << box.out;
    const double centre = model->GetOutputWidth(ConvertInfo::kOutputStereoscope, 0) * 0.5 +
                          (half == 0 ? -0.5 : 0.5) * model->GetStereoscopeCentersDistance();
    EXPECT_NEAR(w, width * pixelsPerMm, 2.0) << box.out;
    EXPECT_NEAR(h, height * pixelsPerMm, 2.0) << box.out;
    EXPECT_NEAR(y, top * pixelsPerMm, 2.0) << box.out;
    EXPECT_NEAR(half * (pageWidth / 2) + x + w / 2.0, centre * pixelsPerMm, 2.0) << box.out;
  }
}

}  // namespace
