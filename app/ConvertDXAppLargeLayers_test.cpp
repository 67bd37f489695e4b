// Layers enlarged far past the page, as a few corner drags or a project
// file leave them: each generation gives its file, or a message that names
// what stood in its way; never the bare code of a failed generation. The
// pages generated are kept in build/screens for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/RunningAppTestSupport.h"
#include "model/ConvertInfoLayer.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUI.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIPanelMaps.h"

namespace large_layers_test {

// A square picture of four quadrants, top left, top right, bottom left,
// bottom right: the middle of the picture shows which part lies where.
constexpr std::uint32_t kQuadrants[4] = {0xC81E1E, 0x1E8C3C, 0x3C50C8, 0xD2B41E};

// One layer of one picture, `side` pixels square, over the middle of the
// landscape photo at `scale` photo heights.
struct LargeLayer {
  const char* name;
  int side;
  float scale;
  std::uint32_t output;
  // Null: the page is generated; else the message shown instead.
  const char* message;
};

int Channel(std::uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

bool Near(std::uint32_t got, std::uint32_t want) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(got, shift) - Channel(want, shift)) > 12) return false;
  return true;
}

class LargeLayers : public WholeProgramTest {
 protected:
  std::string Picture(int side) {
    const std::string path = data.dir.File("quadrants-" + std::to_string(side) + ".png");
    const std::string half = std::to_string(side / 2) + "x" + std::to_string(side / 2);
    auto colour = [](std::uint32_t rgb) {
      char text[16];
      std::snprintf(text, sizeof text, "xc:#%06X", static_cast<unsigned>(rgb));
      return std::string(text);
    };
    const ProgramResult r =
        RunProgram({"convert", "-size", half, colour(kQuadrants[0]), colour(kQuadrants[1]), "+append", "(", "-size",
                    half, colour(kQuadrants[2]), colour(kQuadrants[3]), "+append", ")", "-append", "-depth", "8",
                    "PNG24:" + path});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
  }
  // The width and height of an image file as ImageMagick reads them; false
  // when it reads no image there.
  static bool SizeOf(const std::string& path, std::uint32_t* width, std::uint32_t* height) {
    const ProgramResult r = RunProgram({"identify", "-format", "%w %h", path});
    return r.status == 0 && std::sscanf(r.out.c_str(), "%u %u", width, height) == 2;
  }
  // The colour at a fraction of an image's width and height, as
  // ImageMagick reads the file.
  std::uint32_t At(const std::string& path, float u, float v) {
    std::uint32_t width = 0, height = 0;
    EXPECT_TRUE(SizeOf(path, &width, &height)) << path;
    const std::string crop = "1x1+" + std::to_string(std::uint32_t(u * float(width))) + "+" +
                             std::to_string(std::uint32_t(v * float(height)));
    const ProgramResult r = RunProgram({"convert", path, "-crop", crop, "-depth", "8", "rgb:-"});
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.out.size() < 3) return 0;
    return std::uint32_t(std::uint8_t(r.out[0])) << 16 | std::uint32_t(std::uint8_t(r.out[1])) << 8 |
           std::uint8_t(r.out[2]);
  }
};

TEST_F(LargeLayers, GenerateTheirPageOrNameWhatStoodInTheWay) {
  const LargeLayer cases[] = {
      {"4000 px at 26 in a lens print", 4000, 26, ConvertInfo::kOutputLensPrint, nullptr},
      // Along the lenses each picture pixel would become some 500 pixels of
      // the page: more than the engine enlarges.
      {"1000 px at 200 in a lens print", 1000, 200, ConvertInfo::kOutputLensPrint,
       "Layer 1, surface 1: the image is too small for this output; use a larger image."},
      {"1000 px at 200 in an anaglyph", 1000, 200, ConvertInfo::kOutputAnagliph, nullptr},
  };
  for (const LargeLayer& c : cases) {
    SCOPED_TRACE(c.name);
    RunningApp running("");
    ASSERT_EQ(running.created, 0);
    ConvertDXApp& app = running.app;
    auto* gui = dynamic_cast<GUI*>(app.GetGUI());
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(AddPicture(app, Picture(c.side)), 1);
    ConvertInfo* model = app.GetModel();
    ASSERT_EQ(model->SetHorizontalPhoto(1), S_OK);
    ASSERT_EQ(model->SetLenseSize(60), S_OK);
    ConvertInfo::Layer* layer = model->GetAllLayers().at(0);
    // A square on the 140 x 90 mm photo.
    layer->Position = VlxVector3(0.5f, 0.5f, 0);
    layer->Scale = VlxVector3(c.scale * 90 / 140, c.scale, 0);
    layer->Rotation = 0;
    layer->Depth = 0;

    const std::string result = data.dir.File(std::string(c.name) + ".tif");
    if (c.output != ConvertInfo::kOutputLensPrint)
      gui->GetOutputPanelManager()->Toggle(gui->outputPanels[kPanelOfType[c.output]], 0);
    ASSERT_EQ(gui->GetGenerationType(), c.output);
    model->SaveFlags[ConvertInfo::GetOutputSaveFlag(c.output)] = 1;
    std::snprintf(model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(c.output)], ConvertInfo::kPathSize, "%s",
                  result.c_str());
    ASSERT_EQ(app.StartConversion(), 1);
    running.DrawFrame();
    EXPECT_EQ(app.IsGenerationRunning(), 0);

    VlxGUIStatic* shown = gui_controls::Static(gui->messageBox, 299);
    ASSERT_NE(shown, nullptr);
    char text[2048] = {};
    shown->GetTextCopy(text, sizeof text);
    const std::string look = std::string("large-layer ") + c.name + ".png";
    if (c.message) {
      EXPECT_TRUE(gui->messageBox->visible);
      EXPECT_EQ(std::string(text), c.message);
      EXPECT_FALSE(std::filesystem::exists(result));
      SavePicture(running.DrawFrame(), look.c_str());
      continue;
    }
    EXPECT_FALSE(gui->messageBox->visible) << text;
    std::uint32_t width = 0, height = 0;
    if (!SizeOf(result, &width, &height)) {
      ADD_FAILURE() << "no page";
      continue;
    }
    EXPECT_GT(width, height) << "a landscape page";
    const std::string screens = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens";
    std::filesystem::create_directories(screens);
    const std::string page = screens + "/" + look;
    EXPECT_EQ(RunProgram({"convert", result, "-resize", "1000x1000", page}).status, 0);
    // The middle of the picture fills the page: its four quadrants meet in
    // the page's middle. They are read from the page's copy of at most
    // 1000 pixels a side, which their flat colours leave alike.
    const float at[4][2] = {{0.3f, 0.3f}, {0.7f, 0.3f}, {0.3f, 0.7f}, {0.7f, 0.7f}};
    for (int q = 0; q < 4; ++q) {
      const std::uint32_t got = At(page, at[q][0], at[q][1]);
      EXPECT_TRUE(Near(got, kQuadrants[q])) << std::hex << got << " instead of " << kQuadrants[q] << " in quadrant "
                                            << q;
    }
  }
}

}  // namespace large_layers_test
