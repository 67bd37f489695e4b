// The control base, element colours and the passive controls, without a
// device.
#include "render/VlxGUIControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/win32/ResultCodes.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIProgressBar.h"
#include "render/VlxGUIScrollBar.h"
#include "render/VlxGUIStatic.h"

namespace {

// The expected fractions follow 1 - rate^(30 · elapsed). One 30 Hz frame at rate 0.8 closes 1 -
// 0.8 = 0.2 of the gap, and two frames close 1 - 0.64 = 0.36.
TEST(VlxGUIBlendColor, BlendMovesByTheFrameRateIndependentFactor) {
  struct Case {
    float rate, elapsed, expectedFraction;
  } cases[] = {
      {0.8f, 1.0f / 30, 0.2f},   // one 30 Hz frame closes 20 %
      {0.7f, 1.0f / 30, 0.3f},   // and 30 % at rate 0.7
      {0.8f, 2.0f / 30, 0.36f},  // two frames: 1 - 0.8^2
      {0.0f, 0.001f, 1.0f},      // rate 0 jumps at once
      {0.0f, 0.0f, 0.0f},        // no time, no motion (0^0 is 1)
      {0.8f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    VlxGUIBlendColor color{};
    color.Init(0xFFFFFFFFu, 0xC8808080u, 0);  // current starts transparent black
    color.states[VLX_GUI_STATE_NORMAL] = 0xFF804020u;
    color.Blend(VLX_GUI_STATE_NORMAL, c.elapsed, c.rate);
    // 0xFF804020 read as alpha, red, green, blue gives the channels in red, green, blue, alpha
    // order. In the first case, red is 0x80/255 ≈ 0.502, and times 0.2 that gives about 0.100.
    const float target[4] = {0x80 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(color.current[i], target[i] * c.expectedFraction, 1e-5f) << "rate " << c.rate << " channel " << i;
  }
}

TEST(VlxGUIBlendColor, CurrentColourConvertsToArgbWithRoundingAndClamping) {
  VlxGUIBlendColor color{};
  color.current[0] = 1.5f;     // red above 1 -> 255
  color.current[1] = -0.2f;    // green below 0 -> 0
  color.current[2] = 0.5f;     // 127.5 + 0.5 -> 128
  color.current[3] = 0.2f;     // 51.5 -> 51
  // Reading the packed value gives alpha 0x33, red 0xFF, green 0 and blue 0x80, so alpha sits in
  // the top byte and the array runs red, green, blue, alpha.
  EXPECT_EQ(color.GetCurrentArgb(), 0x33FF0080u);
  color.SetCurrent(VLX_GUI_STATE_HIDDEN);  // all states 0 here
  EXPECT_EQ(color.GetCurrentArgb(), 0u);
  color.states[VLX_GUI_STATE_PRESSED] = 0x12345678u;
  color.SetCurrent(VLX_GUI_STATE_PRESSED);
  EXPECT_EQ(color.GetCurrentArgb(), 0x12345678u);
  color.SetCurrent(99);  // out of range: unchanged
  EXPECT_EQ(color.GetCurrentArgb(), 0x12345678u);
}

TEST(VlxGUIElement, SettersFillTheStateColoursAndStartTransparent) {
  VlxGUIElement e{};
  const RECT r{1, 2, 3, 4};
  e.SetTexture(2, &r, 0xFF112233u);
  e.SetFont(1, 0xFF445566u, 4);
  EXPECT_EQ(e.textureIndex, 2u);
  EXPECT_EQ(e.fontIndex, 1u);
  EXPECT_EQ(e.textFormat, 4u);
  EXPECT_EQ(e.textureRect.right, 3);
  // Five of the six states take the given colour, index 1 takes a fixed grey and index 2 takes
  // zero, for the texture and the font alike.
  const std::uint32_t texture[6] = {0xFF112233u, 0xC8808080u, 0, 0xFF112233u, 0xFF112233u, 0xFF112233u};
  const std::uint32_t font[6] = {0xFF445566u, 0xC8808080u, 0, 0xFF445566u, 0xFF445566u, 0xFF445566u};
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(e.textureColor.states[s], texture[s]) << s;
    EXPECT_EQ(e.fontColor.states[s], font[s]) << s;
  }
  // The setters fill the state table but leave the current colour at zero until something blends
  // it or sets it.
  EXPECT_EQ(e.textureColor.GetCurrentArgb(), 0u);
  EXPECT_EQ(e.fontColor.GetCurrentArgb(), 0u);
  // A null rectangle leaves the texture rect all zero.
  e.SetTexture(0, nullptr);
  EXPECT_EQ(e.textureRect.left, 0);
  EXPECT_EQ(e.textureRect.bottom, 0);
}

TEST(VlxGUIControl, SetElementGrowsTheListUpToTheIndex) {
  VlxGUIControl c(nullptr);
  // A null element is refused before the list grows.
  EXPECT_EQ(c.SetElement(0, nullptr), E_INVALIDARG);
  VlxGUIElement e{};
  const RECT r{5, 6, 7, 8};
  e.SetTexture(9, &r);
  // Index 3 on an empty list appends four elements.
  ASSERT_EQ(c.SetElement(3, &e), 0);
  ASSERT_EQ(c.elements.GetCount(), 4u);
  EXPECT_EQ(c.elements[3]->textureIndex, 9u);
  EXPECT_EQ(c.elements[3]->textureRect.bottom, 8);
  // The ones below were made empty.
  EXPECT_EQ(c.elements[1]->textureIndex, 0u);
  EXPECT_EQ(c.elements[1]->textureRect.right, 0);
  // A later index below the count replaces without growing.
  e.textureIndex = 4;
  ASSERT_EQ(c.SetElement(1, &e), 0);
  EXPECT_EQ(c.elements.GetCount(), 4u);
  EXPECT_EQ(c.elements[1]->textureIndex, 4u);
  // Index 4 equals the count, so GetElement gives null.
  EXPECT_EQ(c.GetElement(4), nullptr);
}

TEST(VlxGUIControl, RefreshHidesEveryElementUntilTheNextBlend) {
  VlxGUIControl c(nullptr);
  VlxGUIElement e{};
  e.SetTexture(0, nullptr, 0xFFFFFFFFu);
  e.SetFont(0, 0xFFFFFFFFu);
  e.textureColor.states[VLX_GUI_STATE_HIDDEN] = 0x40102030u;
  c.SetElement(0, &e);
  c.SetElement(1, &e);
  // Only the texture colour is made current here; the font colour stays as the setters left it.
  for (VlxGUIElement* el : {c.elements[0], c.elements[1]}) el->textureColor.SetCurrent(VLX_GUI_STATE_NORMAL);
  c.mouseOver = c.hasFocus = true;
  c.Refresh();
  EXPECT_FALSE(c.mouseOver);
  EXPECT_FALSE(c.hasFocus);
  for (VlxGUIElement* el : {c.elements[0], c.elements[1]}) {
    // Refresh copied each hidden-state colour into current: the texture's colour set above, and
    // the font's colour, which reads back as 0.
    EXPECT_EQ(el->textureColor.GetCurrentArgb(), 0x40102030u);
    EXPECT_EQ(el->fontColor.GetCurrentArgb(), 0u);
  }
}

TEST(VlxGUIControl, PlaceAndHitTestExcludeTheFarEdges) {
  VlxGUIControl c(nullptr);
  c.SetLocation(10, 20);
  // The box spans x 10 to 40 and y 20 to 60. The point 39, 59 is the last pixel inside, and x 40
  // or y 60 fall on the excluded edges.
  c.SetSize(30, 40);
  EXPECT_EQ(c.boundingBox.left, 10);
  EXPECT_EQ(c.boundingBox.bottom, 60);
  EXPECT_TRUE(c.ContainsPoint({10, 20}));
  EXPECT_TRUE(c.ContainsPoint({39, 59}));
  EXPECT_FALSE(c.ContainsPoint({40, 30}));
  EXPECT_FALSE(c.ContainsPoint({20, 60}));
}

TEST(VlxGUIControl, CaptionIsCutToItsBuffer) {
  VlxGUIControl c(nullptr);
  c.SetCaption("OK");
  EXPECT_STREQ(c.caption, "OK");
  const std::string longText(700, 'x');
  c.SetCaption(longText.c_str());
  // 511 is kCaptionSize - 1, which leaves room for the terminator.
  EXPECT_EQ(std::strlen(c.caption), 511u);
  c.SetCaption(nullptr);
  EXPECT_STREQ(c.caption, "");
}

TEST(VlxGUICheckBox, BoxIsASquareOfTheHeightAndTheCaptionFollows) {
  VlxGUICheckBox box(nullptr);
  box.SetLocation(100, 10);
  box.SetSize(150, 20);
  // The box is a square as tall as the control, 20, so it ends at 120. The caption starts 1.25 box
  // widths in, 100 + 25 = 125, and runs to the control's right edge, 250.
  EXPECT_EQ(box.buttonRect.left, 100);
  EXPECT_EQ(box.buttonRect.right, 120);
  EXPECT_EQ(box.textRect.left, 125);
  EXPECT_EQ(box.textRect.right, 250);
  box.SetBoxWidth(30);
  EXPECT_EQ(box.buttonRect.right, 130);
  EXPECT_EQ(box.textRect.left, 137);  // 30 * 1.25 = 37.5, truncated
  EXPECT_TRUE(box.ContainsPoint({129, 29}));
}

TEST(VlxGUIProgressBar, ValueClampsAndLaysOutOnlyWhenItChanges) {
  VlxGUIProgressBar bar(nullptr);
  bar.SetRange(0, 100);
  bar.SetLocation(10, 0);
  bar.SetSize(200, 20);
  struct Case {
    int set, stored, barRight;
  } cases[] = {{150, 100, 210}, {-5, 0, 10}, {25, 25, 60}, {50, 50, 110}};
  for (const Case& c : cases) {
    bar.SetValue(c.set);
    EXPECT_EQ(bar.value, c.stored) << c.set;
    EXPECT_EQ(bar.barRect.right, c.barRight) << c.set;
  }
  // The same value again does not lay the bar out again.
  bar.barRect.right = -1;
  bar.SetValue(50);
  EXPECT_EQ(bar.barRect.right, -1);
  // A range that keeps the value does not either.
  bar.SetRange(0, 200);
  EXPECT_EQ(bar.barRect.right, -1);
  // 60 is the nearest value inside the new range.
  bar.SetRange(60, 80);  // the value moves up to 60
  EXPECT_EQ(bar.value, 60);
}

TEST(VlxGUIProgressBar, EmptyRangeGivesAnEmptyBarInsteadOfDividingByZero) {
  VlxGUIProgressBar bar(nullptr);
  // With min equal to max the span is zero, so the bar has zero width at its left edge.
  bar.SetRange(5, 5);
  bar.SetLocation(10, 0);
  bar.SetSize(200, 20);
  EXPECT_EQ(bar.value, 5);
  EXPECT_EQ(bar.barRect.left, 10);
  EXPECT_EQ(bar.barRect.right, 10);
}

TEST(VlxGUIStatic, TextCopiesAndCutCopies) {
  VlxGUIStatic label(nullptr);
  EXPECT_FALSE(label.ContainsPoint({0, 0}));
  char buffer[6] = "zzzzz";
  // Returns 0 even with no text, and the buffer is emptied.
  EXPECT_EQ(label.GetTextCopy(buffer, sizeof buffer), 0);  // no text: empty
  EXPECT_STREQ(buffer, "");
  ASSERT_EQ(label.SetText("Generation"), 0);
  EXPECT_EQ(label.GetTextCopy(buffer, sizeof buffer), 0);
  // A buffer of 6 holds 5 characters plus the terminator.
  EXPECT_STREQ(buffer, "Gener");
  EXPECT_EQ(label.GetTextCopy(nullptr, 4), E_INVALIDARG);
  EXPECT_EQ(label.GetTextCopy(buffer, 0), E_INVALIDARG);
  label.SetText(nullptr);
  // Null clears the text pointer instead of storing an empty string.
  EXPECT_EQ(label.text, nullptr);
}

TEST(VlxGUIScrollBar, ThumbLengthAndPlaceFollowPageAndPosition) {
  VlxGUIScrollBar bar(nullptr);
  bar.SetLocation(0, 0);
  // An arrow of the bar's width, 16, at each end leaves a track from 16 to 216.
  bar.SetSize(16, 232);  // arrows 16 high: a 200-pixel track
  ASSERT_EQ(bar.trackRect.top, 16);
  ASSERT_EQ(bar.trackRect.bottom, 216);
  bar.pageSize = 10;
  bar.SetTrackRange(0, 100);
  EXPECT_TRUE(bar.thumbShown);
  // The thumb takes the page's share of the track: 200 · 10 / 100 = 20 pixels.
  EXPECT_EQ(bar.thumbRect.bottom - bar.thumbRect.top, 20);
  bar.Scroll(45);
  EXPECT_EQ(bar.position, 45);
  // The thumb moves over the 180 pixels left beside it while the position runs over 90 steps (100
  // - 10). So 45 puts its top at 16 + 90 = 106.
  EXPECT_EQ(bar.thumbRect.top, 16 + 45 * 180 / 90);
  bar.Scroll(1000);  // capped at end - page
  EXPECT_EQ(bar.position, 90);
  bar.pageSize = 1;
  bar.SetTrackRange(0, 1000);
  // 1/1000 of 200 pixels is less than one pixel, so the thumb is raised to 8.
  EXPECT_EQ(bar.thumbRect.bottom - bar.thumbRect.top, 8);  // the minimum
  bar.pageSize = 2000;
  // A page larger than the range hides the thumb and pulls the position back to 0. Cap and
  // UpdateThumbRect are called directly here, in the same order UpdateScrollBars uses.
  bar.Cap();
  bar.UpdateThumbRect();
  EXPECT_FALSE(bar.thumbShown);
  EXPECT_EQ(bar.position, 0);
  EXPECT_EQ(bar.thumbRect.bottom, bar.thumbRect.top);
  bar.pageSize = 10;
  bar.SetTrackRange(0, 100);
  // The position is capped at 100 - 10 = 90.
  bar.ShowItem(500);  // beyond the end: shows the last item
  EXPECT_EQ(bar.position, 90);
  bar.ShowItem(3);
  // An item before the current position becomes the first one shown.
  EXPECT_EQ(bar.position, 3);
}

}  // namespace
