// For the GUI drawing tests: a device on llvmpipe (back buffer of
// width x height), a GUI manager with the GUI effect from the enciphered
// assets, an initialised dialog covering the back buffer, and one frame
// drawn and read back. Derived fixtures set `width` and `height` in their
// constructor and may bind a skin texture to the dialog's slot 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/RenderTestSupport.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

namespace gui_test {

// Long enough for every fading colour to arrive.
constexpr float kSettle = 10.0f;

inline int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Red, green and blue equal within `tolerance`. The back buffer's alpha is
// blended too (source alpha squared plus what was there) and never shown.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int s : {0, 8, 16})
    if (std::abs(Channel(a, s) - Channel(b, s)) > tolerance) return false;
  return true;
}

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video = render_test::MakeVideo(width, height);
    ASSERT_NE(video, nullptr);
    device = video->GetDevice();
    manager = std::make_unique<VlxGUIManager>(nullptr);
    manager->effect = render_test::LoadEffectAsset(video, "Effects/GUI.fx");
    ASSERT_NE(manager->effect, nullptr);
    dialog = std::make_unique<VlxGUIDialog>();
    // Initialised before the device exists: the no-texture marker of its
    // slot 0 must not fail the manager's device creation.
    ASSERT_EQ(dialog->Init(manager.get()), 0);
    ASSERT_EQ(manager->OnCreateDevice(video), 0);
    ASSERT_EQ(manager->OnResetDevice(), 0);
    dialog->width = static_cast<int>(width);
    dialog->height = static_cast<int>(height);
    dialog->LayoutScrollBars();
  }
  void TearDown() override {
    dialog.reset();
    manager.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }

  // One frame: clear to black, the dialog, read back (ARGB, row by row).
  std::vector<std::uint32_t> Frame(float elapsed) {
    video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(video->BeginScene(), D3D_OK);
    EXPECT_EQ(dialog->OnRender(elapsed), 0);
    EXPECT_EQ(video->EndScene(), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    std::vector<std::uint32_t> px = render_test::ReadSurface(device, back);
    back->Release();
    return px;
  }
  std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) const {
    return px[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  }

  std::uint32_t width = 320;
  std::uint32_t height = 240;
  VlxVideoManagerDirectGraphics* video = nullptr;
  IDirect3DDevice9* device = nullptr;
  std::unique_ptr<VlxGUIManager> manager;
  std::unique_ptr<VlxGUIDialog> dialog;
};

}  // namespace gui_test
