// The edit box drawn on a real device (llvmpipe) with the real font and
// read back: the caret stands where the drawn glyphs begin and end, also
// when the text is scrolled, and a selection is drawn behind its
// characters.
#include "render/VlxGUIEditBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/VlxGUIDrawTest.h"

namespace {

constexpr std::uint32_t kTextColor = 0xFFFF0000u;   // red glyphs
constexpr std::uint32_t kCaretColor = 0xFF0000FFu;  // a blue caret
constexpr std::uint32_t kSelectionColor = 0xFF00FF00u;

int Red(std::uint32_t c) { return (c >> 16) & 0xFF; }
int Green(std::uint32_t c) { return (c >> 8) & 0xFF; }
int Blue(std::uint32_t c) { return c & 0xFF; }

class EditBoxDrawTest : public gui_test::DrawTest {
 protected:
  EditBoxDrawTest() { height = 80; }
  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    dialog->x = 10;
    dialog->y = 10;
    dialog->width = 300;
    dialog->height = 60;
    dialog->LayoutScrollBars();
    // No skin texture: only the text, the selection and the caret show.
    ASSERT_EQ(dialog->AddEditBox(1, "", 0, 0, 280, 40, false, &edit), 0);
    edit->SetTextColor(kTextColor);
    edit->caretColor = kCaretColor;
    edit->selectionBackgroundColor = kSelectionColor;
    dialog->RequestFocus(edit);
  }

  std::vector<std::uint32_t> Frame() {
    edit->RestartCaretBlink();
    return DrawTest::Frame(0.0f);
  }
  // Screen rows of the text rectangle.
  int Top() const { return dialog->y + edit->textRect.top; }
  int Bottom() const { return dialog->y + edit->textRect.bottom; }
  // The rightmost screen column with glyph ink (red), -1 for none.
  int InkRight(const std::vector<std::uint32_t>& px) const {
    int right = -1;
    for (int y = Top(); y < Bottom(); ++y)
      for (int x = 0; x < static_cast<int>(width); ++x) {
        const std::uint32_t c = px[static_cast<std::size_t>(y) * width + x];
        if (Red(c) > 96 && Blue(c) < 64 && x > right) right = x;
      }
    return right;
  }
  // The caret's right column (the caret covers x - 1 and x), -1 for none.
  int CaretRight(const std::vector<std::uint32_t>& px) const {
    int right = -1;
    for (int x = 0; x < static_cast<int>(width); ++x) {
      bool column = true;
      for (int y = Top(); y < Bottom() && column; ++y) {
        const std::uint32_t c = px[static_cast<std::size_t>(y) * width + x];
        column = Blue(c) > 200 && Red(c) < 64;
      }
      if (column) right = x;
    }
    return right;
  }
  int CaretAt(const std::string& text, int position) {
    edit->SetText(text.c_str());
    edit->MoveCaret(position);
    edit->CollapseSelection();
    return CaretRight(Frame());
  }
  int InkOf(const std::string& text) {
    edit->SetText(text.c_str());
    edit->MoveCaret(0);
    edit->CollapseSelection();
    dialog->ClearFocus();  // no caret in the way
    const int right = InkRight(Frame());
    dialog->RequestFocus(edit);
    return right;
  }

  VlxGUIEditBox* edit = nullptr;
};

TEST_F(EditBoxDrawTest, TheCaretStandsBetweenTheDrawnGlyphs) {
  const std::string text = "Wi.xW mAj";
  const int textLeft = dialog->x + edit->textRect.left;
  std::vector<int> caret;
  for (int k = 0; k <= static_cast<int>(text.size()); ++k) caret.push_back(CaretAt(text, k));
  EXPECT_EQ(caret[0], textLeft) << "before the first character: the text's left edge";
  for (std::size_t k = 0; k < text.size(); ++k) {
    EXPECT_GT(caret[k + 1], caret[k]) << "every character has width, position " << k;
    if (text[k] == ' ') continue;
    // Character k's ink: right of the caret before it, not past the caret
    // after it (a pixel of anti-aliasing either way).
    const int before = InkOf(text.substr(0, k));
    const int with = InkOf(text.substr(0, k + 1));
    EXPECT_GT(with, before) << "character " << k << " draws ink";
    EXPECT_GE(with, caret[k]) << "character " << k << " starts at or after its caret";
    EXPECT_LE(with, caret[k + 1] + 1) << "character " << k << " ends at its trailing caret";
    if (k > 0) {
      EXPECT_LE(before, caret[k] + 1) << "the text before position " << k << " ends at its caret";
    }
  }
}

TEST_F(EditBoxDrawTest, AScrolledTextKeepsTheCaretOnItsCharacter) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "Wide text ";
  edit->SetText(text.c_str());  // caret at the end
  // The first frame tells the edit box its font; it scrolls the caret into view.
  const std::vector<std::uint32_t> px = Frame();
  ASSERT_GT(edit->firstVisible, 0);
  const int caret = CaretRight(px);
  ASSERT_GE(caret, 0);
  EXPECT_LE(caret, dialog->x + edit->textRect.right) << "the caret is inside the field";
  // The trailing blank's caret: the ink of the last 'x' ends just before it.
  const int ink = InkRight(px);
  EXPECT_LT(ink, caret);
  EXPECT_GE(ink, caret - 12) << "the last glyph ends one blank before the caret";
  // Home scrolls back: the caret stands at the left edge.
  edit->MoveCaret(0);
  edit->CollapseSelection();
  EXPECT_EQ(edit->firstVisible, 0);
  EXPECT_EQ(CaretRight(Frame()), dialog->x + edit->textRect.left);
}

TEST_F(EditBoxDrawTest, TheSelectionIsDrawnBehindItsCharacters) {
  edit->SetText("abc defg");
  const int from = CaretAt("abc defg", 4);
  const int to = CaretAt("abc defg", 8);
  edit->selectionStart = 4;
  edit->MoveCaret(8);
  dialog->ClearFocus();
  const std::vector<std::uint32_t> px = Frame();
  const int y = (Top() + Bottom()) / 2;
  auto at = [&](int x) { return px[static_cast<std::size_t>(y) * width + x]; };
  int green = 0;
  for (int x = from + 1; x < to - 1; ++x) green += Green(at(x)) > 128 || Red(at(x)) > 128;
  EXPECT_EQ(green, to - from - 2) << "the band covers the selected characters";
  EXPECT_LT(Green(at(from - 3)), 64) << "nothing left of it";
  EXPECT_LT(Green(at(to + 2)), 64) << "nothing right of it";
}

}  // namespace

namespace {

// The panels' boxes: one text line high, no border and the toolkit's
// spacing, which alone would leave the text a few rows.
TEST_F(EditBoxDrawTest, ALowBoxShowsItsTextWholeInsideTheBox) {
  VlxGUIEditBox* low = nullptr;
  ASSERT_EQ(dialog->AddEditBox(2, "150", 0, 44, 60, 16, false, &low), 0);
  low->borderWidth = low->borderHeight = 0;
  low->spacingWidth = low->spacingHeight = 5;
  low->UpdateRects();
  low->SetTextColor(kTextColor);
  dialog->ClearFocus();
  edit->SetText("");
  const std::vector<std::uint32_t> px = Frame();
  int top = -1, bottom = -1;
  for (int y = 0; y < static_cast<int>(height); ++y)
    for (int x = dialog->x; x < dialog->x + 60; ++x) {
      const std::uint32_t c = px[static_cast<std::size_t>(y) * width + x];
      if (Red(c) > 96 && Blue(c) < 64) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
  ASSERT_GE(top, 0) << "the digits are drawn";
  EXPECT_GE(bottom - top + 1, 10) << "whole digits, not their top rows";
  EXPECT_GE(top, dialog->y + 44);
  EXPECT_LT(bottom, dialog->y + 44 + 16);
}

}  // namespace
