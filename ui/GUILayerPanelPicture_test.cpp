// The layer panel as a user sees it, drawn on llvmpipe from a real project
// (nested groups, an expanded group, a selected layer with its surface
// strip, and the layers of a PSD added through the model) and written to
// build/screens/layer-panel.png for a person to look at. The picture is
// checked for what must be on it: thumbnails in their own colours in the
// rows and the strip, and the selection frame around the selected ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "framework/VlxTimer.h"
#include "model/AddFilesTarget.h"
#include "model/ConvertDXFileToOpen.h"
#include "model/ImageLoadTestSupport.h"
#include "model/ImageTestSupport.h"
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
  std::vector<std::uint32_t> px;
  for (int i = 0; i < 40; ++i) px = DrawFrame();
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

}  // namespace
