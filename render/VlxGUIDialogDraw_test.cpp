// Dialogs drawn on a real device (llvmpipe) and read back: background,
// element colours fading over frames, clip planes at the dialog's edges,
// effect-drawn rectangles, text, and the manager's device loss and reset.
#include "render/VlxGUIDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "platform/d3dx9/D3dxFont.h"
#include "platform/win32/Resource.h"
#include "render/RenderTestSupport.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIDrawTest.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIProgressBar.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxGUIStaticColor.h"
#include "render/VlxGUIStaticTexture.h"

namespace {

constexpr std::uint32_t kWidth = 256, kHeight = 192;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr float kFrame = 1.0f / 30.0f;

// Skin regions of the test texture (the default skin's rectangles).
struct Region {
  RECT rect;
  std::uint32_t color;
};
const Region kSkin[] = {
    {{0, 0, 136, 54}, 0xFFFFFFFFu},    // button face: white
    {{136, 0, 252, 54}, 0x00000000u},  // button overlay: transparent
    {{0, 54, 27, 81}, 0xFFFFFFFFu},    // check box
    {{27, 54, 54, 81}, 0xFF00FF00u},   // check mark: green
    // Progress elements of this test's skin, with a margin of the same
    // colour so that stretching (linear filtering) keeps the edges exact.
    // (Rows the default skin gives to combo and list boxes, which these
    // tests do not draw.)
    {{0, 124, 256, 152}, 0xFF0000FFu},  // background: blue
    {{0, 152, 256, 180}, 0xFFFF0000u},  // bar: red
};
const RECT kProgressBackground{8, 128, 248, 148};
const RECT kProgressBar{8, 156, 248, 176};

// A control that fills a rectangle (in dialog coordinates) through the GUI
// effect, with one colour or four corner colours.
class RectControl : public VlxGUIControl {
 public:
  using VlxGUIControl::VlxGUIControl;
  void Render(VlxBaseVideoManager*, float) override {
    result = dialog->DrawRect(&rect, colors, corners, nullptr);
  }
  RECT rect{};
  std::uint32_t colors[4] = {};
  bool corners = false;
  HRESULT result = E_FAIL;
};

class GuiDrawTest : public gui_test::DrawTest {
 protected:
  GuiDrawTest() {
    width = kWidth;
    height = kHeight;
  }
  void SetUp() override {
    gui_test::DrawTest::SetUp();
    if (HasFatalFailure()) return;
    skin = MakeSkin();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(dialog->SetTexture(0, skin), 0);
    Place(20, 30, 200, 140);
  }
  void TearDown() override {
    dialog.reset();
    manager.reset();
    if (skin) skin->Release();
    gui_test::DrawTest::TearDown();
  }

  IDirect3DTexture9* MakeSkin() {
    IDirect3DTexture9* t = nullptr;
    if (device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr) != D3D_OK) return nullptr;
    D3DLOCKED_RECT lr{};
    t->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 256; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch);
      for (int x = 0; x < 256; ++x) {
        row[x] = 0;
        for (const Region& r : kSkin)
          if (x >= r.rect.left && x < r.rect.right && y >= r.rect.top && y < r.rect.bottom) row[x] = r.color;
      }
    }
    t->UnlockRect(0);
    return t;
  }
  void Place(int x, int y, int w, int h) {
    dialog->x = x;
    dialog->y = y;
    dialog->width = w;
    dialog->height = h;
    dialog->LayoutScrollBars();
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) { return px[y * kWidth + x]; }
  // Screen pixel of dialog point (x, y).
  std::uint32_t AtDialog(const std::vector<std::uint32_t>& px, int x, int y) const {
    return At(px, dialog->x + x, dialog->y + y);
  }
  // Every pixel of the screen rectangle equals `color` (within tolerance).
  static void ExpectFilled(const std::vector<std::uint32_t>& px, RECT r, std::uint32_t color, int tolerance = 1) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        ASSERT_TRUE(gui_test::Near(At(px, x, y), color, tolerance))
            << "pixel " << x << "," << y << " is " << std::hex << At(px, x, y) << " not " << color;
  }
  static int CountNot(const std::vector<std::uint32_t>& px, RECT r, std::uint32_t color) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(px, x, y) != color;
    return n;
  }

  IDirect3DTexture9* skin = nullptr;
};

TEST_F(GuiDrawTest, BackgroundFillsTheDialogWithTheTopRightColour) {
  dialog->SetBackgroundColors(0x80FF0000u, 0xFF00FF00u, 0x800000FFu, 0x80FFFFFFu);
  std::vector<std::uint32_t> px = Frame(kFrame);
  ExpectFilled(px, {20, 30, 220, 170}, 0xFF00FF00u, 0);
  // Nothing outside the dialog, on any side.
  ExpectFilled(px, {0, 0, kWidth, 30}, kBlack, 0);
  ExpectFilled(px, {0, 170, kWidth, kHeight}, kBlack, 0);
  ExpectFilled(px, {0, 30, 20, 170}, kBlack, 0);
  ExpectFilled(px, {220, 30, kWidth, 170}, kBlack, 0);
  // Four colours without alpha: no quad at all, whatever their RGB.
  dialog->SetBackgroundColors(0x00FF0000u, 0x00FFFFFFu, 0x000000FFu, 0x00FFFFFFu);
  px = Frame(kFrame);
  EXPECT_EQ(CountNot(px, {0, 0, kWidth, kHeight}, kBlack), 0);
  // Hidden: nothing either.
  dialog->SetBackgroundColors(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  dialog->visible = false;
  px = Frame(kFrame);
  EXPECT_EQ(CountNot(px, {0, 0, kWidth, kHeight}, kBlack), 0);
}

TEST_F(GuiDrawTest, ButtonFadesInFrameByFrameAndTakesThePressedColourAtOnce) {
  VlxGUIButton* button = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "", 10, 10, 60, 30, 0, false, &button), 0);
  // Normal state: white at alpha 0x96 over black. The colour starts at
  // transparent black and every channel closes 1 - 0.8^n of the distance.
  float fraction = 0.0f;
  for (int frame = 1; frame <= 6; ++frame) {
    const std::vector<std::uint32_t> px = Frame(kFrame);
    fraction = 1.0f - (1.0f - fraction) * 0.8f;
    const int white = static_cast<int>(fraction * 255.0f + 0.5f);
    const int alpha = static_cast<int>(0x96 / 255.0f * fraction * 255.0f + 0.5f);
    const int grey = white * alpha / 255;
    const std::uint32_t want = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    ASSERT_TRUE(gui_test::Near(AtDialog(px, 30, 25), want, 2)) << "frame " << frame << ": " << std::hex << AtDialog(px, 30, 25);
  }
  // The face covers exactly the bounding box.
  std::vector<std::uint32_t> px = Frame(gui_test::kSettle);
  ExpectFilled(px, {30, 40, 90, 70}, 0xFF969696u, 1);
  EXPECT_EQ(At(px, 29, 50), kBlack);
  EXPECT_EQ(At(px, 90, 50), kBlack);
  EXPECT_EQ(At(px, 50, 39), kBlack);
  EXPECT_EQ(At(px, 50, 70), kBlack);
  // Pressed: the pressed colour (0xC8) at once, the face moved by (1, 2).
  button->pressed = true;
  px = Frame(0.001f);
  EXPECT_TRUE(gui_test::Near(At(px, 31, 42), 0xFFC8C8C8u, 1)) << std::hex << At(px, 31, 42);
  EXPECT_EQ(At(px, 30, 41), kBlack);
  // Refresh makes it transparent again; zero elapsed time keeps it so.
  button->pressed = false;
  button->Refresh();
  px = Frame(0.0f);
  EXPECT_EQ(CountNot(px, {0, 0, kWidth, kHeight}, kBlack), 0);
}

TEST_F(GuiDrawTest, ControlsAreClippedAtTheDialogEdges) {
  Place(40, 40, 100, 60);
  dialog->scrollBarsOff = 1;
  ASSERT_EQ(dialog->AddButton(1, "", 60, 10, 80, 20, 0, false, nullptr), 0);   // past the right edge
  ASSERT_EQ(dialog->AddButton(2, "", 10, 45, 30, 40, 0, false, nullptr), 0);   // past the bottom edge
  const std::vector<std::uint32_t> px = Frame(gui_test::kSettle);
  ExpectFilled(px, {100, 50, 140, 70}, 0xFF969696u, 1);
  ExpectFilled(px, {140, 50, 180, 70}, kBlack, 0);
  ExpectFilled(px, {50, 85, 80, 100}, 0xFF969696u, 1);
  ExpectFilled(px, {50, 100, 80, 125}, kBlack, 0);
}

TEST_F(GuiDrawTest, ScrolledContentMovesUpAndStaysInsideTheDialog) {
  Place(40, 40, 100, 60);
  dialog->horizontalScrollBarHeight = 0;
  dialog->LayoutScrollBars();
  ASSERT_EQ(dialog->AddButton(1, "", 10, 70, 30, 20, 0, false, nullptr), 0);  // below the visible part
  std::vector<std::uint32_t> px = Frame(gui_test::kSettle);
  EXPECT_EQ(CountNot(px, {40, 40, 140, 100}, kBlack), 0);  // scroll-bar skin regions are transparent
  ASSERT_TRUE(dialog->verticalScrollBar->visible);
  // Content 0..90 in 60 visible rows: the position stops at 30.
  dialog->verticalScrollBar->position = 40;
  px = Frame(gui_test::kSettle);
  EXPECT_EQ(dialog->verticalScrollBar->position, 30);
  // Content rows 70..90 appear 30 pixels higher, at screen rows 80..100.
  ExpectFilled(px, {50, 80, 80, 100}, 0xFF969696u, 1);
  EXPECT_EQ(At(px, 60, 79), kBlack);
  EXPECT_EQ(At(px, 60, 100), kBlack);
}

TEST_F(GuiDrawTest, CheckBoxShowsItsMarkOnlyWhileChecked) {
  VlxGUICheckBox* box = nullptr;
  ASSERT_EQ(dialog->AddCheckBox(1, "", 10, 10, 120, 20, false, 0, false, &box), 0);
  std::vector<std::uint32_t> px = Frame(gui_test::kSettle);
  ExpectFilled(px, {30, 40, 50, 60}, 0xFF969696u, 1);  // the 20 x 20 box
  EXPECT_EQ(At(px, 50, 50), kBlack);
  box->SetCheckedInternal(true, false);
  px = Frame(gui_test::kSettle);
  ExpectFilled(px, {30, 40, 50, 60}, 0xFF00FF00u, 1);  // the opaque mark over it
  // With the box hidden when checked only the mark remains, and unchecked
  // the box fades back.
  box->SetHideBoxWhenChecked(1);
  px = Frame(gui_test::kSettle);
  ExpectFilled(px, {30, 40, 50, 60}, 0xFF00FF00u, 1);
  box->SetCheckedInternal(false, false);
  px = Frame(gui_test::kSettle);
  ExpectFilled(px, {30, 40, 50, 60}, 0xFF969696u, 1);
}

TEST_F(GuiDrawTest, ProgressBarFillsItsFractionAndDrawsNoBarAtZero) {
  // The default skin has no progress elements: this test's skin adds them.
  VlxGUIElement element{};
  element.SetFont(0, 0xFFFFFFFFu, 5);
  element.SetTexture(0, &kProgressBackground);
  ASSERT_EQ(dialog->SetDefaultElement(VLX_GUI_PROGRESSBAR, 0, &element), 0);
  element.SetTexture(0, &kProgressBar);
  ASSERT_EQ(dialog->SetDefaultElement(VLX_GUI_PROGRESSBAR, 1, &element), 0);
  VlxGUIProgressBar* bar = nullptr;
  ASSERT_EQ(dialog->AddProgressBar(1, 10, 10, 180, 24, 0, 100, 0, false, &bar), 0);
  struct Case {
    int value, redColumns;
  } cases[] = {{0, 0}, {50, 90}, {100, 180}};
  for (const Case& c : cases) {
    bar->SetValue(c.value);
    const std::vector<std::uint32_t> px = Frame(gui_test::kSettle);
    // The top row lies above the centred label.
    for (int x = 0; x < 180; ++x) {
      const std::uint32_t want = x < c.redColumns ? 0xFFFF0000u : 0xFF0000FFu;
      ASSERT_EQ(AtDialog(px, 10 + x, 10), want) << "value " << c.value << " column " << x;
    }
    EXPECT_EQ(AtDialog(px, 190, 10), kBlack);
    EXPECT_EQ(AtDialog(px, 10, 9), kBlack);
  }
  // An empty range: no division by zero, the bar stays empty.
  bar->SetRange(40, 40);
  bar->UpdateRects();
  const std::vector<std::uint32_t> px = Frame(gui_test::kSettle);
  EXPECT_EQ(AtDialog(px, 12, 10), 0xFF0000FFu);
}

TEST_F(GuiDrawTest, EffectRectanglesAreExactAndCutOnlyAtTopAndBottom) {
  VlxGUIStaticColor* swatch = nullptr;
  ASSERT_EQ(dialog->AddStaticColor(1, 0xFFFF00FFu, 10, 10, 30, 20, false, &swatch), 0);
  auto* tall = new RectControl(dialog.get());
  tall->rect = {150, -40, 230, 200};  // above, below and right of the dialog
  tall->colors[0] = 0xFF00FFFFu;
  ASSERT_EQ(dialog->AddControl(tall), 0);
  dialog->scrollBarsOff = 1;
  std::vector<std::uint32_t> px = Frame(kFrame);
  EXPECT_EQ(tall->result, D3D_OK);
  ExpectFilled(px, {30, 40, 60, 60}, 0xFFFF00FFu, 0);
  EXPECT_EQ(At(px, 29, 45), kBlack);
  EXPECT_EQ(At(px, 60, 45), kBlack);
  EXPECT_EQ(At(px, 45, 39), kBlack);
  EXPECT_EQ(At(px, 45, 60), kBlack);
  // The tall rectangle is cut at the dialog's top (30) and bottom (170) but
  // runs past its right edge (220) up to its own (250).
  ExpectFilled(px, {170, 30, 250, 170}, 0xFF00FFFFu, 0);
  ExpectFilled(px, {170, 0, 250, 30}, kBlack, 0);
  ExpectFilled(px, {170, 170, 250, kHeight}, kBlack, 0);
  EXPECT_EQ(At(px, 250, 100), kBlack);

  // Corner colours: each corner pixel takes its own colour.
  tall->rect = {100, 20, 164, 84};
  tall->corners = true;
  const std::uint32_t corners[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  std::copy(corners, corners + 4, tall->colors);
  swatch->visible = false;
  px = Frame(kFrame);
  EXPECT_TRUE(gui_test::Near(At(px, 120, 50), corners[0], 12)) << std::hex << At(px, 120, 50);
  EXPECT_TRUE(gui_test::Near(At(px, 183, 50), corners[1], 12)) << std::hex << At(px, 183, 50);
  EXPECT_TRUE(gui_test::Near(At(px, 120, 113), corners[2], 12)) << std::hex << At(px, 120, 113);
  EXPECT_TRUE(gui_test::Near(At(px, 183, 113), corners[3], 12)) << std::hex << At(px, 183, 113);
  EXPECT_EQ(CountNot(px, {0, 0, kWidth, 50}, kBlack), 0);  // the hidden swatch is not drawn
}

TEST_F(GuiDrawTest, SolidRectanglesKeepTheirPlaceInTheDrawingOrderAndBlend) {
  // A white texture rectangle, a half-transparent red cell over part of it,
  // then a green texture rectangle over part of the cell: drawn in that
  // order although the cell goes into the same sprite batch.
  const RECT white{0, 0, 20, 20}, green{30, 56, 50, 76};
  VlxGUIStaticTexture* under = nullptr;
  VlxGUIStaticColor* cell = nullptr;
  VlxGUIStaticTexture* over = nullptr;
  ASSERT_EQ(dialog->AddStaticTexture(1, 10, 10, 60, 40, &white, false, &under), 0);
  ASSERT_EQ(dialog->AddStaticColor(2, 0x80FF0000u, 30, 20, 60, 40, false, &cell), 0);
  ASSERT_EQ(dialog->AddStaticTexture(3, 50, 30, 20, 20, &green, false, &over), 0);
  dialog->scrollBarsOff = 1;
  const std::vector<std::uint32_t> px = Frame(gui_test::kSettle);
  // Dialog at (20, 30): white alone, the cell over white, the cell alone,
  // the green over the cell.
  EXPECT_TRUE(gui_test::Near(AtDialog(px, 15, 15), 0xFFFFFFFFu, 1)) << std::hex << AtDialog(px, 15, 15);
  EXPECT_TRUE(gui_test::Near(AtDialog(px, 40, 25), 0xFFFF7F7Fu, 2)) << std::hex << AtDialog(px, 40, 25);
  EXPECT_TRUE(gui_test::Near(AtDialog(px, 80, 55), 0xFF800000u, 2)) << std::hex << AtDialog(px, 80, 55);
  EXPECT_TRUE(gui_test::Near(AtDialog(px, 60, 40), 0xFF00FF00u, 1)) << std::hex << AtDialog(px, 60, 40);
  // Its exact edges: columns 30..89, rows 20..59 of the dialog.
  EXPECT_EQ(AtDialog(px, 89, 45) & 0xFFFFFF, 0x800000u);
  EXPECT_EQ(AtDialog(px, 90, 45), kBlack);
  EXPECT_EQ(AtDialog(px, 80, 60), kBlack);
}

TEST_F(GuiDrawTest, StaticTextDrawsInsideItsBoxAndFadesWhenDisabled) {
  VlxGUIStatic* label = nullptr;
  ASSERT_EQ(dialog->AddStatic(1, "MMMM WWWW", 10, 10, 150, 30, false, &label), 0);
  std::vector<std::uint32_t> px = Frame(gui_test::kSettle);
  const RECT box{30, 40, 180, 70};
  EXPECT_GT(CountNot(px, box, kBlack), 40);
  EXPECT_EQ(CountNot(px, {0, 0, kWidth, 40}, kBlack), 0);
  EXPECT_EQ(CountNot(px, {0, 70, kWidth, kHeight}, kBlack), 0);
  int brightest = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) brightest = std::max(brightest, gui_test::Channel(At(px, x, y), 16));
  EXPECT_GE(brightest, 250);  // white text
  // Disabled: the font colour fades to 0xC8C8C8C8 (grey at alpha 0xC8).
  label->SetEnabled(false);
  px = Frame(gui_test::kSettle);
  brightest = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) brightest = std::max(brightest, gui_test::Channel(At(px, x, y), 16));
  EXPECT_NEAR(brightest, 0xC8 * 0xC8 / 255, 4);
  // A disabled texture rectangle keeps its normal colours.
  VlxGUIStaticTexture* marker = nullptr;
  const RECT whiteRect{0, 0, 20, 20};
  ASSERT_EQ(dialog->AddStaticTexture(2, 170, 100, 20, 20, &whiteRect, false, &marker), 0);
  marker->SetEnabled(false);
  px = Frame(gui_test::kSettle);
  ExpectFilled(px, {190, 130, 210, 150}, 0xFFFFFFFFu, 0);
}

TEST_F(GuiDrawTest, ShadowedTextDrawsTwiceAndCountLimitsTheText) {
  VlxGUIElement element{};
  element.SetFont(0, 0xFFFFFFFFu, 0);
  element.fontColor.SetCurrent(VLX_GUI_STATE_NORMAL);
  auto draw = [&](const char* text, bool shadow, int count) {
    video->Clear(VLX_CLEAR_TARGET, 0xFF808080u, 1.0f, 0);
    video->BeginScene();
    manager->sprite->Begin(D3DXSPRITE_DONOTSAVESTATE | D3DXSPRITE_ALPHABLEND);
    const RECT r{0, 0, 150, 40};
    EXPECT_EQ(dialog->DrawText(text, &element, &r, shadow, count), 0);
    manager->sprite->End();
    video->EndScene();
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    std::vector<std::uint32_t> px = render_test::ReadSurface(device, back);
    back->Release();
    return px;
  };
  const RECT area{0, 0, kWidth, kHeight};
  std::vector<std::uint32_t> plain = draw("Hi", false, -1);
  std::vector<std::uint32_t> shadowed = draw("Hi", true, -1);
  int darker = 0;
  for (std::uint32_t p : shadowed) darker += gui_test::Channel(p, 16) < 0x60;
  EXPECT_GT(darker, 5);  // the black copy shows beside the white one
  for (std::uint32_t p : plain) ASSERT_GE(gui_test::Channel(p, 16), 0x80);
  // Count 1 draws only the first character: fewer pixels than the whole.
  std::vector<std::uint32_t> one = draw("Hi", false, 1);
  EXPECT_LT(CountNot(one, area, 0xFF808080u), CountNot(plain, area, 0xFF808080u));
  EXPECT_GT(CountNot(one, area, 0xFF808080u), 0);
  // A transparent element draws nothing and succeeds.
  element.fontColor.SetCurrent(VLX_GUI_STATE_HIDDEN);
  EXPECT_EQ(CountNot(draw("Hi", true, -1), area, 0xFF808080u), 0);
  // Without a font node the dialog reports the failure.
  element.fontIndex = 7;
  element.fontColor.SetCurrent(VLX_GUI_STATE_NORMAL);
  const RECT r{0, 0, 10, 10};
  EXPECT_EQ(dialog->DrawText("x", &element, &r, false, -1), E_FAIL);
}

TEST_F(GuiDrawTest, ManagerSurvivesDeviceLossAndReset) {
  VlxGUIStatic* label = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "", 10, 10, 60, 30, 0, false, nullptr), 0);
  ASSERT_EQ(dialog->AddStatic(2, "Text", 10, 50, 100, 30, false, &label), 0);
  dialog->SetBackgroundColors(0, 0xFF203040u, 0, 0);
  const std::vector<std::uint32_t> before = Frame(gui_test::kSettle);
  ASSERT_GT(CountNot(before, {30, 80, 130, 110}, 0xFF203040u), 10);  // the text shows

  // Lost: the state block goes and dialogs draw nothing.
  D3d9SimulateDeviceLoss(device);
  EXPECT_EQ(video->TestCooperativeLevel(), D3DERR_DEVICELOST);
  manager->OnLostDevice();
  EXPECT_EQ(manager->stateBlock, nullptr);
  video->Clear(VLX_CLEAR_TARGET, kBlack, 1.0f, 0);
  EXPECT_EQ(dialog->OnRender(kFrame), 0);
  // Reset succeeds only when fonts, sprite and state block let go of the
  // default pool.
  ASSERT_EQ(video->Reset(), D3D_OK);
  ASSERT_EQ(manager->OnResetDevice(), 0);
  ASSERT_NE(manager->stateBlock, nullptr);
  const std::vector<std::uint32_t> after = Frame(gui_test::kSettle);
  int differences = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differences += !gui_test::Near(before[i], after[i], 1);
  EXPECT_EQ(differences, 0);

  // A texture handed in survives OnDestroyDevice; the manager's own go.
  skin->AddRef();
  const ULONG references = skin->Release();
  manager->OnLostDevice();
  manager->OnDestroyDevice();
  EXPECT_EQ(manager->sprite, nullptr);
  EXPECT_EQ(manager->GetFontNode(0)->font, nullptr);
  EXPECT_EQ(manager->effect, nullptr);
  skin->AddRef();
  EXPECT_EQ(skin->Release(), references);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(skin->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const std::uint32_t*>(lr.pBits)[0], 0xFFFFFFFFu);
  skin->UnlockRect(0);
  // Nodes stay and get their objects again with the next device.
  ASSERT_EQ(manager->OnCreateDevice(video), 0);
  ASSERT_EQ(manager->OnResetDevice(), 0);
  EXPECT_NE(manager->GetFontNode(0)->font, nullptr);
}

// Skin textures named by file and by resource: a 64 x 32 image written by
// ImageMagick (left half red, right half opaque green), drawn through a
// texture rectangle.
TEST_F(GuiDrawTest, SkinTexturesComeFromFilesAndResources) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("gui-skin-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string png = (folder / "4001.png").string();
  const std::string cmd = "convert -size 64x32 xc:'#00FF00' -fill '#FF0000' -draw 'rectangle 0,0 31,31' '" + png + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::filesystem::copy_file(png, folder / "SKINTEST.png");

  struct Case {
    const char* what;
    std::function<HRESULT()> bind;
  } cases[] = {
      {"file", [&] { return dialog->SetTextureFromFile(1, png.c_str()); }},
      {"resource id", [&] { return dialog->SetTextureFromResource(1, MAKEINTRESOURCE(4001), nullptr); }},
      {"resource name", [&] { return dialog->SetTextureFromResource(1, "skintest", nullptr); }},
  };
  SetResourceFolder(folder.string().c_str());
  for (const Case& c : cases) {
    ASSERT_EQ(c.bind(), 0) << c.what;
    const VlxGUITextureNode* node = dialog->GetTexture(1);
    ASSERT_NE(node, nullptr) << c.what;
    ASSERT_NE(node->texture, nullptr) << c.what;
    EXPECT_EQ(node->width, 64) << c.what;
    EXPECT_EQ(node->height, 32) << c.what;
    dialog->RemoveAllControls();
    VlxGUIStaticTexture* marker = nullptr;
    const RECT right{40, 4, 56, 28};  // inside the green half
    ASSERT_EQ(dialog->AddStaticTexture(1, 10, 10, 24, 24, &right, false, &marker), 0);
    marker->GetElement(0)->textureIndex = 1;
    const std::vector<std::uint32_t> px = Frame(gui_test::kSettle);
    ExpectFilled(px, {30, 40, 54, 64}, 0xFF00FF00u, 0);
  }
  SetResourceFolder(nullptr);
  // The same file again is the same node; a missing file leaves a node
  // without texture, and drawing from it fails.
  dialog->SetTextureFromFile(1, png.c_str());
  const int before = dialog->textureIndices[1];
  dialog->SetTextureFromFile(3, png.c_str());
  EXPECT_EQ(dialog->textureIndices[3], before);
  dialog->SetTextureFromFile(2, (folder / "missing.png").string().c_str());
  ASSERT_NE(dialog->GetTexture(2), nullptr);
  EXPECT_EQ(dialog->GetTexture(2)->texture, nullptr);
  VlxGUIElement element{};
  const RECT r{0, 0, 4, 4};
  element.SetTexture(2, &r);
  element.textureColor.SetCurrent(VLX_GUI_STATE_NORMAL);
  EXPECT_EQ(dialog->DrawSprite(&element, &r), E_FAIL);
  std::filesystem::remove_all(folder);
}

TEST_F(GuiDrawTest, TextIsMeasuredAndPolylinesDrawThroughTheEffect) {
  VlxGUIElement element{};
  element.SetFont(0, 0xFFFFFFFFu, 0);
  RECT narrow{0, 0, 0, 0}, wide{0, 0, 0, 0};
  ASSERT_EQ(dialog->CalcTextRect("ii", &element, &narrow), 0);
  ASSERT_EQ(dialog->CalcTextRect("WWWW", &element, &wide), 0);
  EXPECT_GT(narrow.right - narrow.left, 0);
  EXPECT_GT(wide.right - wide.left, 2 * (narrow.right - narrow.left));
  EXPECT_GE(wide.bottom - wide.top, 10);  // about one 14-pixel line
  EXPECT_LE(wide.bottom - wide.top, 20);
  element.fontIndex = 5;
  EXPECT_EQ(dialog->CalcTextRect("x", &element, &wide), E_FAIL);

  // An L-shaped line strip in dialog coordinates, not scrolled.
  const POINT points[3] = {{10, 10}, {60, 10}, {60, 40}};
  video->Clear(VLX_CLEAR_TARGET, kBlack, 1.0f, 0);
  video->BeginScene();
  ASSERT_EQ(dialog->DrawPolyline(points, 3, 0xFFFFFF00u), D3D_OK);
  video->EndScene();
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  const std::vector<std::uint32_t> px = render_test::ReadSurface(device, back);
  back->Release();
  EXPECT_EQ(At(px, 50, 40), 0xFFFFFF00u);  // on the first segment
  EXPECT_EQ(At(px, 80, 55), 0xFFFFFF00u);  // on the second
  EXPECT_EQ(At(px, 50, 45), kBlack);
  EXPECT_EQ(CountNot(px, {0, 0, kWidth, 39}, kBlack), 0);
  EXPECT_EQ(dialog->DrawPolyline(points, 1, 0xFFFFFFFFu), 0);  // no segment: nothing to do
}

}  // namespace
