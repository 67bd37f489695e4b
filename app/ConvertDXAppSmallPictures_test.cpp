// Pictures of a few pixels, added as a user adds them (files written by
// ImageMagick), shown whole: every pixel in the work area, in the layer
// thumbnail and in a generated anaglyph, the outermost ones at their full
// colour up to the picture's edge and nothing of them past it. The frames
// and the anaglyph are kept in build/screens for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/RunningAppTestSupport.h"
#include "model/ConvertInfoLayer.h"
#include "ui/GUI.h"
#include "ui/GUIImageButton.h"
#include "ui/GUILayerHolders.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/workarea/WorkPlace.h"

namespace small_pictures_test {

// One picture: its file, its pixels (0xRRGGBB, top row first) and the
// square of the 90 x 140 mm photo it is moved to (left, top, side in mm).
struct SmallPicture {
  const char* file;
  const char* format;  // ImageMagick's output format
  int width, height;
  std::vector<std::uint32_t> rgb;
  float left, top, side;
  std::uint32_t At(int i, int j) const { return rgb[std::size_t(j) * width + i]; }
};

// A square first picture makes the photo portrait.
constexpr float kPhotoWidth = 90, kPhotoHeight = 140;
// A picture pixel becomes 60 pixels of the 300 dpi anaglyph: the engine
// enlarges a picture at most about 85 times (more is refused as a picture
// too small for the output).
constexpr float kPixelMm = 60 * 25.4f / 300;
constexpr std::uint32_t kRing = 0xC81E1E, kMiddle = 0x28A0DC;

// A ring of one colour round a middle of another: faded edges show as a
// ring blended with what lies around it.
std::vector<std::uint32_t> Ringed(int side) {
  std::vector<std::uint32_t> rgb(std::size_t(side) * side, kMiddle);
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i)
      if (i == 0 || j == 0 || i == side - 1 || j == side - 1) rgb[std::size_t(j) * side + i] = kRing;
  return rgb;
}

std::vector<SmallPicture> Pictures() {
  return {
      {"dot.png", "PNG24", 1, 1, {0xE6A014}, 10, 10, 1 * kPixelMm},
      {"four.png", "PNG24", 2, 2, {0x1E8C3C, 0xD2B41E, 0x3C50C8, 0xB43CA0}, 30, 10, 2 * kPixelMm},
      {"ringed.png", "PNG24", 8, 8, Ringed(8), 10, 40, 8 * kPixelMm},
      {"dot.psd", "PSD", 1, 1, {0x50B450}, 60, 10, 1 * kPixelMm},
  };
}

int Channel(std::uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

bool Near(std::uint32_t got, std::uint32_t want, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(got, shift) - Channel(want, shift)) > tolerance) return false;
  return true;
}

std::string Hex(std::uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return text;
}

// Where a picture is looked at, in fractions of the picture (0..1 across
// and down), with the colour expected there: every pixel's middle, and for
// the pixels on the picture's edge a point a seventh of a pixel inside the
// edge (their full colour) and one as far outside it (not their colour).
struct Probe {
  float u, v;
  std::uint32_t rgb;
  bool inside;
};

std::vector<Probe> Probes(const SmallPicture& p, bool edges) {
  std::vector<Probe> out;
  const float du = 1.0f / float(p.width), dv = 1.0f / float(p.height), near = 0.15f;
  for (int j = 0; j < p.height; ++j)
    for (int i = 0; i < p.width; ++i) {
      const float u = (float(i) + 0.5f) * du, v = (float(j) + 0.5f) * dv;
      const std::uint32_t c = p.At(i, j);
      out.push_back({u, v, c, true});
      if (!edges) continue;
      if (i == 0) out.insert(out.end(), {{near * du, v, c, true}, {-near * du, v, c, false}});
      if (i == p.width - 1) out.insert(out.end(), {{1 - near * du, v, c, true}, {1 + near * du, v, c, false}});
      if (j == 0) out.insert(out.end(), {{u, near * dv, c, true}, {u, -near * dv, c, false}});
      if (j == p.height - 1) out.insert(out.end(), {{u, 1 - near * dv, c, true}, {u, 1 + near * dv, c, false}});
    }
  return out;
}

// Checks every probe of `p`; `pixelAt` gives the colour at a point of the
// photo in millimetres. A pixel's middle seldom falls on a screen or page
// pixel's middle, so its neighbours blend in a little: `tolerance`.
template <class PixelAt>
void CheckPicture(const SmallPicture& p, bool edges, int tolerance, PixelAt pixelAt) {
  SCOPED_TRACE(p.file);
  for (const Probe& probe : Probes(p, edges)) {
    const float x = p.left + probe.u * p.side, y = p.top + probe.v * p.side;
    const std::uint32_t got = pixelAt(x, y);
    if (probe.inside)
      EXPECT_TRUE(Near(got, probe.rgb, tolerance))
          << Hex(got) << " instead of " << Hex(probe.rgb) << " at " << probe.u << ", " << probe.v;
    else
      EXPECT_FALSE(Near(got, probe.rgb, 24)) << Hex(got) << " outside the picture at " << probe.u << ", " << probe.v;
  }
}

class SmallPictures : public WholeProgramTest {
 protected:
  // Written by ImageMagick from its raw pixels.
  std::string Write(const SmallPicture& p) {
    std::string raw;
    for (std::uint32_t c : p.rgb) raw += {char(c >> 16), char(c >> 8), char(c)};
    const std::string rawPath = data.dir.File(std::string(p.file) + ".rgb"), path = data.dir.File(p.file);
    TempDir::Write(rawPath, raw);
    const ProgramResult r = RunProgram({"convert", "-size", std::to_string(p.width) + "x" + std::to_string(p.height),
                                        "-depth", "8", "rgb:" + rawPath, std::string(p.format) + ":" + path});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
  }
  // The RGB pixels of an image file, as ImageMagick reads them.
  std::vector<std::uint32_t> Read(const std::string& path, std::uint32_t* width, std::uint32_t* height) {
    const ProgramResult size = RunProgram({"identify", "-format", "%w %h", path});
    EXPECT_EQ(size.status, 0) << size.err;
    std::sscanf(size.out.c_str(), "%u %u", width, height);
    const std::string raw = data.dir.File("read.rgb");
    const ProgramResult r = RunProgram({"convert", path, "-depth", "8", "rgb:" + raw});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = TempDir::Read(raw);
    std::vector<std::uint32_t> out(std::size_t(*width) * *height);
    for (std::size_t i = 0; i < out.size() && i * 3 + 2 < bytes.size(); ++i)
      out[i] = std::uint32_t(std::uint8_t(bytes[i * 3])) << 16 | std::uint32_t(std::uint8_t(bytes[i * 3 + 1])) << 8 |
               std::uint8_t(bytes[i * 3 + 2]);
    return out;
  }
};

TEST_F(SmallPictures, EveryPixelShowsWholeInTheWorkAreaTheThumbnailsAndAnAnaglyph) {
  const std::vector<SmallPicture> pictures = Pictures();
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  auto* work = dynamic_cast<WorkPlace*>(app.GetWorkPlace());
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(work, nullptr);
  for (const SmallPicture& p : pictures) ASSERT_EQ(AddPicture(app, Write(p)), 1) << p.file;
  const std::vector<ConvertInfo::Layer*> layers = app.GetModel()->GetAllLayers();
  ASSERT_EQ(layers.size(), pictures.size());
  ASSERT_EQ(app.GetModel()->GetPhotoWidthMm(), std::uint32_t(kPhotoWidth));
  ASSERT_EQ(app.GetModel()->GetPhotoHeightMm(), std::uint32_t(kPhotoHeight));
  // Each picture to a square of its own, in the plane of the photo, so that
  // both eyes of the anaglyph see it alike.
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const SmallPicture& p = pictures[k];
    layers[k]->Position = VlxVector3((p.left + p.side / 2) / kPhotoWidth, (p.top + p.side / 2) / kPhotoHeight, 0);
    layers[k]->Scale = VlxVector3(p.side / kPhotoWidth, p.side / kPhotoHeight, 0);
    layers[k]->Rotation = 0;
    layers[k]->Depth = 0;
  }

  // The work area, with the images panel and its thumbnails open.
  gui->OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, 4, nullptr);
  ASSERT_TRUE(work->IsImagesPanelOpen());
  const std::vector<std::uint32_t> frame = running.DrawSettledFrame();
  SavePicture(frame, "small-pictures.png");
  VlxMatrix toClip;
  work->GetViewProjection(&toClip);
  auto onScreen = [&](float x, float y) {
    D3DXVECTOR3 clip, content(x, y, 0);
    D3DXVec3TransformCoord(&clip, &content, &toClip);
    const int px = int(std::floor((clip.x * 0.5f + 0.5f) * RunningApp::kWidth));
    const int py = int(std::floor((0.5f - clip.y * 0.5f) * RunningApp::kHeight));
    EXPECT_TRUE(px >= 0 && py >= 0 && px < RunningApp::kWidth && py < RunningApp::kHeight) << px << ", " << py;
    if (px < 0 || py < 0 || px >= RunningApp::kWidth || py >= RunningApp::kHeight) return 0u;
    return frame[std::size_t(py) * RunningApp::kWidth + std::size_t(px)] & 0xFFFFFFu;
  };
  {
    SCOPED_TRACE("work area");
    for (const SmallPicture& p : pictures) CheckPicture(p, true, 12, onScreen);
  }
  {
    SCOPED_TRACE("thumbnails");
    for (std::size_t k = 0; k < pictures.size(); ++k) {
      const GUI::ImageButtonsHolder* holder = gui->FindImageButton(nullptr, layers[k], nullptr);
      ASSERT_NE(holder, nullptr);
      const GUIImageButton* b = holder->button;
      const RECT r = b->dialog->ContentToScreen(b->buttonRect);
      // The thumbnail's own square: the picture at a few screen pixels a
      // pixel, too few for points beside its edges.
      const SmallPicture& p = pictures[k];
      const SmallPicture shown{p.file, p.format, p.width, p.height, p.rgb, float(r.left), float(r.top),
                               float(r.right - r.left)};
      CheckPicture(shown, false, 24, [&](float x, float y) {
        return frame[std::size_t(y) * RunningApp::kWidth + std::size_t(x)] & 0xFFFFFFu;
      });
    }
  }

  // A colour anaglyph of the project, read back by ImageMagick.
  const std::string anaglyph = data.dir.File("anaglyph.tif");
  gui->GetOutputPanelManager()->Toggle(gui->outputPanels[1], 0);
  ASSERT_EQ(gui->GetGenerationType(), std::uint32_t(ConvertInfo::kOutputAnagliph));
  ConvertInfo* model = app.GetModel();
  model->SaveFlags[ConvertInfo::GetOutputSaveFlag(ConvertInfo::kOutputAnagliph)] = 1;
  std::snprintf(model->OutputFileNames[ConvertInfo::GetOutputFileNameSlot(ConvertInfo::kOutputAnagliph)],
                ConvertInfo::kPathSize, "%s", anaglyph.c_str());
  ASSERT_EQ(app.StartConversion(), 1);
  running.DrawFrame();
  EXPECT_EQ(app.IsGenerationRunning(), 0);
  std::uint32_t width = 0, height = 0;
  const std::vector<std::uint32_t> page = Read(anaglyph, &width, &height);
  ASSERT_GT(width, 0u);
  ASSERT_GT(height, 0u);
  const std::string screens = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens/small-pictures-anaglyph.png";
  EXPECT_EQ(RunProgram({"convert", anaglyph, screens}).status, 0);
  SCOPED_TRACE("anaglyph");
  for (const SmallPicture& p : pictures)
    CheckPicture(p, true, 12, [&](float x, float y) {
      const auto px = std::uint32_t(x / kPhotoWidth * float(width)), py = std::uint32_t(y / kPhotoHeight * float(height));
      return px < width && py < height ? page[std::size_t(py) * width + px] : 0u;
    });
}

}  // namespace small_pictures_test
