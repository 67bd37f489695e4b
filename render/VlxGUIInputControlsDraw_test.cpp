// List box, combo box, slider and scroll bar drawn on a real device
// (llvmpipe) and read back: the highlighted rows, the open list and its
// fading, the slider's button and the list's thumb stand where their
// values put them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIDrawTest.h"
#include "render/VlxGUIListBox.h"
#include "render/VlxGUISlider.h"

namespace {

constexpr std::uint32_t kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u;
// Red, green and blue equal within 8.
bool NearColour(std::uint32_t a, std::uint32_t b) { return gui_test::Near(a, b, 8); }

class InputControlsDrawTest : public gui_test::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    // A white skin, so that each element shows its own tint, with the
    // highlight rows of the list and the combo box's list (y 163..183) green.
    ASSERT_EQ(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &skin, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    skin->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
            y >= 160 && y < 186 && x >= 8 && x < 244 ? kGreen : 0xFFFFFFFFu;
    skin->UnlockRect(0);
    ASSERT_EQ(dialog->SetTexture(0, skin), 0);
  }
  void TearDown() override {
    // The skin goes after the dialogs that draw it and before the device.
    dialog.reset();
    manager.reset();
    if (skin) skin->Release();
    DrawTest::TearDown();
  }
  static void Tint(VlxGUIControl* control, std::uint32_t element, std::uint32_t color) {
    VlxGUIElement* e = control->GetElement(element);
    ASSERT_NE(e, nullptr);
    for (std::uint32_t& s : e->textureColor.states) s = color;
    e->textureColor.states[VLX_GUI_STATE_HIDDEN] = 0;
  }
  std::vector<std::uint32_t> Frame() { return DrawTest::Frame(gui_test::kSettle); }

  IDirect3DTexture9* skin = nullptr;
};

TEST_F(InputControlsDrawTest, ListRowsHighlightTheSelectionAndTheThumbFollows) {
  VlxGUIListBox* list = nullptr;
  ASSERT_EQ(dialog->AddListBox(1, 10, 10, 200, 100, VLX_GUI_LISTBOX_MULTISELECTION, &list), 0);
  for (int i = 0; i < 20; ++i) list->AddItem(("row " + std::to_string(i)).c_str(), 0);
  Tint(list, 0, kBlue);
  Tint(list, 1, kGreen);
  Tint(&list->scrollBar, 3, kRed);
  list->SelectItem(2);
  list->SelectItem(4);  // multiple selection: rows 2 and 4
  Frame();
  ASSERT_EQ(list->lineHeight, 14);
  // Rows of 14 pixels from y 16; look left of the text (x 18).
  std::vector<std::uint32_t> px = Frame();
  const std::uint32_t expected[6] = {kBlue, kBlue, kGreen, kBlue, kGreen, kBlue};
  for (int row = 0; row < 6; ++row) EXPECT_TRUE(NearColour(At(px, 18, 16 + 14 * row + 7), expected[row])) << "row " << row;
  // Page 6 of 20: the thumb at the top, then scrolled to the end.
  const int thumbX = 202;
  EXPECT_TRUE(NearColour(At(px, thumbX, list->scrollBar.thumbRect.top + 2), kRed));
  const int topBefore = list->scrollBar.thumbRect.top;
  list->scrollBar.Scroll(100);
  px = Frame();
  EXPECT_EQ(list->scrollBar.position, 14);
  EXPECT_GT(list->scrollBar.thumbRect.top, topBefore + 40);
  EXPECT_TRUE(NearColour(At(px, thumbX, list->scrollBar.thumbRect.top + 2), kRed));
  EXPECT_FALSE(NearColour(At(px, thumbX, topBefore + 2), kRed)) << "the thumb left its old place";
  EXPECT_TRUE(NearColour(At(px, 18, 16 + 7), kBlue)) << "row 14 is not selected";
}

TEST_F(InputControlsDrawTest, ComboListOpensWithItsHighlightAndFadesWhenClosed) {
  VlxGUIComboBox* combo = nullptr;
  ASSERT_EQ(dialog->AddComboBox(2, 10, 10, 200, 30, 0, false, &combo), 0);
  for (const char* name : {"one", "two", "three"}) combo->AddItem(name, nullptr);
  // The highlight takes the list's tint: its own skin rectangle makes it green.
  Tint(combo, 2, 0xFFFFFFFFu);
  combo->opened = true;
  combo->focused = 1;
  std::vector<std::uint32_t> px = Frame();
  // List lines of 14 pixels from y 47; the band reaches 2 pixels round the line.
  EXPECT_TRUE(NearColour(At(px, 12, 47 + 14 + 7), kGreen)) << "the focused line";
  EXPECT_TRUE(NearColour(At(px, 12, 47 + 7), 0xFFFFFFFFu)) << "another line";
  EXPECT_TRUE(NearColour(At(px, 12, 150), 0xFFFFFFFFu)) << "the list's lower part";
  ASSERT_TRUE(combo->items[2]->visible);
  EXPECT_EQ(combo->items[1]->rect.top, 61);
  combo->opened = false;
  px = Frame();
  EXPECT_TRUE(NearColour(At(px, 12, 150), 0xFF000000u)) << "a closed list fades out";
}

TEST_F(InputControlsDrawTest, SliderButtonStandsAtItsValue) {
  VlxGUISlider* slider = nullptr;
  ASSERT_EQ(dialog->AddSlider(3, 20, 100, 200, 20, 0, 100, 25, false, &slider), 0);
  Tint(slider, 0, kBlue);
  Tint(slider, 1, kGreen);
  std::vector<std::uint32_t> px = Frame();
  EXPECT_TRUE(NearColour(At(px, 20 + 50, 110), kGreen)) << "value 25 of 0..100 on 200 pixels";
  EXPECT_TRUE(NearColour(At(px, 20 + 150, 110), kBlue));
  slider->SetValueInternal(75, 75, false);
  px = Frame();
  EXPECT_TRUE(NearColour(At(px, 20 + 150, 110), kGreen));
  EXPECT_TRUE(NearColour(At(px, 20 + 50, 110), kBlue));
}

}  // namespace
