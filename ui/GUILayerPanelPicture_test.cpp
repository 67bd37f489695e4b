// The layer panel as a user sees it, drawn on llvmpipe from a real project
// (nested groups, an expanded group, a selected layer with its surface
// strip, and the layers of a PSD added through the model) and written to
// build/screens/layer-panel.png for a person to look at. The picture is
// checked for what must be on it: thumbnails in their own colours in the
// rows and the strip, and the selection frame around the selected ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "framework/VlxFrameRequests.h"
#include "framework/VlxTimer.h"
#include "model/AddFilesTarget.h"
#include "model/ConvertDXFileToOpen.h"
#include "model/ImageLoadTestSupport.h"
#include "model/ImageTestSupport.h"
#include "render/VlxGUIStatic.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "ui/LayerPanelTestSupport.h"

namespace {

using layer_panel_test::LayerPanelFixture;
using model_test::ListOf;

class LayerPanelPicture : public LayerPanelFixture {
 protected:
  std::vector<std::uint32_t> DrawFrame() {
    GetFrameTimer().Tick();
    video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF6A6E74, 1.0f, 0);
    video->BeginScene();
    EXPECT_EQ(gui->OnFrameRender(), 0);
    video->EndScene();
    IDirect3DSurface9* back = nullptr;
    video->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    std::vector<std::uint32_t> pixels = render_test::ReadSurface(video->GetDevice(), back);
    back->Release();
    video->Present();
    return pixels;
  }
  // Frames until the last one asked for no further frame (nothing fades
  // or slides any more); that frame.
  std::vector<std::uint32_t> DrawSettledFrame() {
    for (int i = 0; i < 2000; ++i) {
      std::vector<std::uint32_t> frame = DrawFrame();
      const VlxFrameRequests asked = VlxTakeFrameRequests(GetFrameTimer().GetTime());
      if (!asked.now && asked.after == std::numeric_limits<double>::infinity()) return frame;
    }
    ADD_FAILURE() << "the panel never came to rest";
    return DrawFrame();
  }
  std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) { return px[std::size_t(y) * 1280 + x] & 0xFFFFFF; }
  void Save(const std::vector<std::uint32_t>& argb, const char* name) {
    const std::string folder = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens";
    std::filesystem::create_directories(folder);
    std::string rgb;
    for (std::uint32_t p : argb) rgb += {char(p >> 16), char(p >> 8), char(p)};
    const std::string raw = folder + "/" + name + ".rgb";
    TempDir::Write(raw, rgb);
    EXPECT_EQ(RunProgram({"convert", "-size", "1280x1024", "-depth", "8", "rgb:" + raw, folder + "/" + name}).status, 0);
    std::remove(raw.c_str());
  }
};

TEST_F(LayerPanelPicture, ProjectWithGroupsAndAPsdShowsItsThumbnailsAndSelection) {
  model().VideoManager = video;
  // Hand-made groups, each image its own colour.
  const auto layers = Project({{1, 2, 1}, {3}});
  const std::uint32_t colours[] = {0xFFD04030, 0xFF30A050, 0xFF3060D0, 0xFFE0B020, 0xFF9040C0, 0xFF20B0B0, 0xFFF08040};
  int c = 0;
  for (ConvertInfo::Layer* l : layers)
    for (ConvertInfo::Surface* s : ListOf(l->Surfaces)) {
      s->Image->Texture->Release();
      s->Image->Texture = host->MakeSolidTexture(8, 6, colours[c++ % 7]);
    }
  // A PSD's layers through the model, as the add-files command adds them.
  TestImageHost imageHost(host->model.gui);
  const std::string psd = image_test::Fixture("psd/ag-rgb8-rle-layers.psd");
  AddFilesTarget target;
  target.Mode = AddFilesTarget::kGroupPerFile;
  ASSERT_EQ(model().AddFiles(ImageProject::Files({psd}), target, 4, imageHost), 1);
  ListOf(model().LayerGroups)[0]->Flags |= ConvertInfo::LayerGroup::kExpanded;
  gui->rebuildLayers = 1;
  gui->OnFrameRender();
  // The three-surface layer is selected: its strip shows.
  Click(Thumb(nullptr, layers[3], nullptr));
  std::vector<std::uint32_t> px = DrawSettledFrame();
  Save(px, "layer-panel.png");

  EXPECT_EQ(gui->layerRowCount, 5);  // 3 rows of the expanded group, 1, and the PSD's collapsed group
  // Each thumbnail's middle shows its own image's colour.
  auto centreOf = [&](GUIImageButton* b) { return Centre(b); };
  for (std::size_t i = 0; i < 3; ++i) {
    const POINT p = centreOf(Thumb(nullptr, nullptr, ListOf(layers[3]->Surfaces)[i]));
    EXPECT_EQ(At(px, p.x, p.y), colours[4 + i] & 0xFFFFFF) << i;
  }
  const POINT first = centreOf(Thumb(nullptr, layers[0], nullptr));
  EXPECT_EQ(At(px, first.x, first.y), colours[0] & 0xFFFFFF);
  // The selected layer's thumbnail wears the frame; an unselected one not.
  GUIImageButton* selected = Thumb(nullptr, layers[3], nullptr);
  GUIImageButton* other = Thumb(nullptr, layers[1], nullptr);
  const POINT s = Centre(selected), o = Centre(other);
  EXPECT_NE(At(px, s.x - 16, s.y), At(px, o.x - 16, o.y));
  // The depth box shows its depth in whole digits: dark text rows over
  // most of the box's height, not a strip cut out of them.
  GUIDepthEditBox* depth = gui->FindLayerControls(layers[1])->depthBox;
  const int left = depth->dialog->x + depth->x - depth->dialog->GetHorizontalScroll();
  const int top = depth->dialog->y + depth->y - depth->dialog->GetVerticalScroll();
  // The box's own face is light; its text is black.
  ASSERT_GT(At(px, left + depth->width - 3, top + depth->height / 2) & 0xFF, 0xC0u);
  int textRows = 0;
  for (int y = top; y < top + depth->height; ++y) {
    bool dark = false;
    for (int x = left; x < left + depth->width && !dark; ++x) {
      // Grey ink, not the list's dark red behind a cut face.
      const std::uint32_t p = At(px, x, y);
      const std::uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      dark = std::max({r, g, b}) < 0xA0 && std::max({r, g, b}) - std::min({r, g, b}) < 0x20;
    }
    textRows += dark;
  }
  EXPECT_GE(textRows, 8) << "the digits of \"" << depth->GetText() << "\" are cut";
}

// A thumbnail shows its whole picture: a picture of one pixel fills it with
// that pixel's colour, and the last row and column of a larger one reach
// its right and bottom parts.
TEST_F(LayerPanelPicture, ThumbnailsShowTheWholePicture) {
  model().VideoManager = video;
  const auto layers = Project({{1}, {1}});
  constexpr std::uint32_t kDot = 0xFFD04030, kInside = 0xFF3060D0, kEdge = 0xFFE0B020;
  ConvertInfo::Sublayer* dot = layers[0]->Surfaces->Next->Image;
  dot->Texture->Release();
  dot->Texture = host->MakeSolidTexture(1, 1, kDot);
  // 4 x 4: the last column and the last row are kEdge.
  std::vector<std::uint32_t> texels(16, kInside);
  for (int i = 0; i < 4; ++i) texels[std::size_t(i) * 4 + 3] = texels[12 + std::size_t(i)] = kEdge;
  ConvertInfo::Sublayer* square = layers[1]->Surfaces->Next->Image;
  square->Texture->Release();
  square->Texture = host->MakeTexture(4, 4, texels);
  gui->UpdateImageThumbnails(dot);
  gui->UpdateImageThumbnails(square);
  gui->rebuildLayers = 1;
  std::vector<std::uint32_t> px = DrawSettledFrame();

  auto near = [](std::uint32_t got, std::uint32_t want) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  GUIImageButton* dotThumb = Thumb(nullptr, layers[0], nullptr);
  GUIImageButton* squareThumb = Thumb(nullptr, layers[1], nullptr);
  ASSERT_NE(dotThumb, nullptr);
  ASSERT_NE(squareThumb, nullptr);
  const POINT d = Centre(dotThumb);
  for (const POINT& p : {d, POINT{d.x - 8, d.y - 8}, POINT{d.x + 8, d.y + 8}})
    EXPECT_TRUE(near(At(px, p.x, p.y), kDot)) << std::hex << At(px, p.x, p.y) << " at " << std::dec << p.x - d.x;
  // Each texel of the 4 x 4 picture covers about 35 / 4 pixels: the last
  // column's middle lies 13 pixels right of the thumbnail's middle.
  const POINT q = Centre(squareThumb);
  EXPECT_TRUE(near(At(px, q.x - 4, q.y - 4), kInside)) << std::hex << At(px, q.x - 4, q.y - 4);
  EXPECT_TRUE(near(At(px, q.x + 13, q.y - 4), kEdge)) << std::hex << At(px, q.x + 13, q.y - 4);
  EXPECT_TRUE(near(At(px, q.x - 4, q.y + 13), kEdge)) << std::hex << At(px, q.x - 4, q.y + 13);
}

// Layer names keep every letter of their language: the capital and small
// Yo with their dots, distinct from E and e.
TEST_F(LayerPanelPicture, LayerNamesShowYoWithItsDots) {
  model().VideoManager = video;
  const char* names[] = {"Слой 2 – Ёж", "Слой 2 – Еж", "ёлка", "елка"};
  const auto layers = Project({{1}, {1}, {1}, {1}});
  for (std::size_t i = 0; i < 4; ++i)
    std::snprintf(layers[i]->Surfaces->Next->Image->Name, sizeof layers[i]->Surfaces->Next->Image->Name, "%s",
                  names[i]);
  gui->RebuildLayersPanel();
  std::vector<std::uint32_t> px = DrawSettledFrame();
  Save(px, "layer-names.png");
  // Each label's pixels, relative to its own corner.
  auto label = [&](std::size_t i) {
    VlxGUIStatic* l = gui->FindLayerControls(layers[i])->nameLabel;
    EXPECT_TRUE(l->GetVisible());
    EXPECT_STREQ(l->text, names[i]);
    const int left = l->dialog->x + l->x - l->dialog->GetHorizontalScroll();
    const int top = l->dialog->y + l->y - l->dialog->GetVerticalScroll();
    std::vector<std::uint32_t> out;
    for (int y = top - 2; y < top + l->height + 2; ++y)
      for (int x = left; x < left + l->width; ++x) out.push_back(At(px, x, y));
    return out;
  };
  const std::vector<std::uint32_t> yo = label(0), e = label(1), smallYo = label(2), smallE = label(3);
  EXPECT_NE(yo, e) << "the capital Yo drawn as E";
  EXPECT_NE(smallYo, smallE) << "the small yo drawn as e";
  // The names differ only in that letter: the rest of the label is alike.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < yo.size(); ++i) differing += yo[i] != e[i];
  EXPECT_LT(differing, yo.size() / 10);
}

}  // namespace
