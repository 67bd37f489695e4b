// The program's own controls on their own: highlights that pass clicks on,
// thumbnails that toggle once per click, lists that scroll towards a drag,
// and the queue of fading notices.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUIStatic.h"
#include "ui/DoubleStaticColorWithRedirect.h"
#include "ui/GUI.h"
#include "ui/GUIImageButton.h"
#include "ui/GUIInformationMessage.h"
#include "ui/MoveImageDialog.h"

namespace {

struct Events {
  std::vector<std::pair<std::uint32_t, int>> seen;
  static void Record(std::uint32_t event, int id, VlxGUIControl*, void* context) {
    static_cast<Events*>(context)->seen.push_back({event, id});
  }
};

DoubleStaticColorWithRedirect* AddHighlight(VlxGUIDialog* d, VlxGUIControl* target) {
  auto* h = new DoubleStaticColorWithRedirect(d);
  h->SetLocation(0, 0);
  h->SetSize(370, 22);
  h->SetRedirect(target);
  EXPECT_EQ(d->AddControl(h), 0);
  return h;
}

TEST(Highlight, PassesAClickToItsButtonOrCheckBoxAndNothingElse) {
  VlxGUIDialog d;
  Events events;
  d.SetCallback(&Events::Record, &events);
  VlxGUIButton* button = nullptr;
  VlxGUICheckBox* box = nullptr;
  VlxGUIRadioButton* radio = nullptr;
  d.AddButton(256, "", 351, 7, 10, 10, 0, false, &button);
  d.AddCheckBox(40, "", 355, 7, 10, 10, false, 0, false, &box);
  d.AddRadioButton(43, 6, "", 65, 0, 200, 21, false, 0, false, &radio);
  const POINT p{5, 5};
  EXPECT_FALSE(AddHighlight(&d, button)->HandleMouse(WM_LBUTTONDOWN, p, 0, 0));
  AddHighlight(&d, box)->HandleMouse(WM_LBUTTONDOWN, p, 0, 0);
  EXPECT_TRUE(box->GetChecked());
  // Radio targets, a missing target and other messages do nothing.
  AddHighlight(&d, radio)->HandleMouse(WM_LBUTTONDOWN, p, 0, 0);
  AddHighlight(&d, nullptr)->HandleMouse(WM_LBUTTONDOWN, p, 0, 0);
  AddHighlight(&d, button)->HandleMouse(WM_LBUTTONUP, p, 0, 0);
  EXPECT_FALSE(radio->GetChecked());
  ASSERT_EQ(events.seen.size(), 2u);
  EXPECT_EQ(events.seen[0], std::make_pair(std::uint32_t{0x101}, 256));
  EXPECT_EQ(events.seen[1], std::make_pair(std::uint32_t{0x401}, 40));
  // A disabled target is not clicked.
  button->SetEnabled(false);
  AddHighlight(&d, button)->HandleMouse(WM_LBUTTONDOWN, p, 0, 0);
  EXPECT_EQ(events.seen.size(), 2u);
}

TEST(Highlight, WithAHiddenTargetIsNeitherHitNorClicked) {
  VlxGUIDialog d;
  Events events;
  d.SetCallback(&Events::Record, &events);
  VlxGUIButton* abort = nullptr;
  d.AddButton(260, "", 0, 450, 138, 23, 0, false, &abort);
  DoubleStaticColorWithRedirect* h = AddHighlight(&d, abort);
  EXPECT_TRUE(h->ContainsPoint(POINT{10, 10}));
  abort->SetVisible(false);
  EXPECT_FALSE(h->ContainsPoint(POINT{10, 10}));
  h->HandleMouse(WM_LBUTTONDOWN, POINT{10, 10}, 0, 0);
  EXPECT_TRUE(events.seen.empty());
  // Without a target it is hit (it lights up) but passes nothing on.
  EXPECT_TRUE(AddHighlight(&d, nullptr)->ContainsPoint(POINT{10, 10}));
}

struct Thumbnails : ::testing::Test {
  Thumbnails() : gui(nullptr, nullptr, nullptr), list(&gui) {
    list.width = 220;
    list.height = 70;
    thumb = new GUIImageButton(&gui, &list);
    thumb->id = 0x8000;
    thumb->SetLocation(10, 10);
    thumb->SetSize(35, 35);
    EXPECT_EQ(list.AddControl(thumb), 0);
    list.SetCallback(&Events::Record, &events);
  }
  GUI gui;
  MoveImageDialog list;
  GUIImageButton* thumb;
  Events events;
};

TEST_F(Thumbnails, APressAndReleaseInsideTogglesOnceAndStartsADrag) {
  EXPECT_TRUE(thumb->HandleMouse(WM_LBUTTONDOWN, POINT{20, 20}, 0, 0));
  EXPECT_EQ(gui.GetDragSource(), thumb);
  EXPECT_TRUE(thumb->HandleMouse(WM_LBUTTONUP, POINT{21, 22}, 0, 0));
  EXPECT_TRUE(thumb->GetChecked());
  ASSERT_EQ(events.seen.size(), 1u);
  EXPECT_EQ(events.seen[0].first, 0x401u);
  // Released outside: the state stays.
  thumb->HandleMouse(WM_LBUTTONDOWN, POINT{20, 20}, 0, 0);
  thumb->HandleMouse(WM_LBUTTONUP, POINT{100, 20}, 0, 0);
  EXPECT_TRUE(thumb->GetChecked());
  EXPECT_EQ(events.seen.size(), 1u);
  // Outside or while disabled a press is not taken.
  EXPECT_FALSE(thumb->HandleMouse(WM_LBUTTONDOWN, POINT{100, 20}, 0, 0));
  thumb->SetEnabled(false);
  EXPECT_FALSE(thumb->HandleMouse(WM_LBUTTONDOWN, POINT{20, 20}, 0, 0));
}

TEST_F(Thumbnails, DraggingPastTheRightEdgeScrollsRightWithinTheTrack) {
  VlxGUIScrollBar* bar = list.horizontalScrollBar;
  bar->SetTrackRange(0, 300);
  bar->pageSize = 220;
  bar->position = 0;
  // No drag: nothing moves.
  list.dragX = 400;
  list.AutoScroll(0.05f);
  EXPECT_EQ(bar->position, 0);
  gui.SetDragSource(thumb);
  int last = 0;
  for (int frame = 0; frame < 20; ++frame) {
    list.AutoScroll(0.001f);  // a short frame still moves one pixel
    EXPECT_GE(bar->position, last + (last < 80 ? 1 : 0));
    EXPECT_LE(bar->position, 300 - 220);
    last = bar->position;
  }
  for (int frame = 0; frame < 50; ++frame) list.AutoScroll(0.05f);
  EXPECT_EQ(bar->position, 80);
}

struct Notices : ::testing::Test {
  Notices() : gui(nullptr, nullptr, nullptr), message(&gui) {
    message.AddStatic(544, "", 0, 0, 450, 75);
    message.AddButton(545, "", 0, 0, 450, 75);
    message.hiddenRect = {415, 1024, 865, 1099};
    message.shownRect = {415, 904, 865, 979};
  }
  const char* Text() { return static_cast<VlxGUIStatic*>(message.GetControlOfType(544, VLX_GUI_STATIC))->text; }
  GUI gui;
  GUIInformationMessage message;
};

TEST_F(Notices, ShowOneAfterTheOtherEachOnlyOnceThePreviousHasFadedOut) {
  message.Add("first", 1, 0);
  message.Add("second", 1, 22);
  message.Update(0.1f);
  EXPECT_STREQ(Text(), "first");
  EXPECT_FALSE(message.GetControlOfType(545, VLX_GUI_BUTTON)->GetVisible());  // no action
  for (int i = 0; i < 5; ++i) message.Update(0.1f);
  EXPECT_FLOAT_EQ(message.visibility, 1.0f);
  EXPECT_EQ(message.y, 904);
  // Past its second it fades; the second waits until it is fully gone.
  for (int i = 0; i < 5; ++i) message.Update(0.1f);
  EXPECT_STREQ(Text(), "first");
  for (int i = 0; i < 4 && message.visibility > 0.0f; ++i) message.Update(0.1f);
  EXPECT_LE(message.visibility, 0.001f);
  EXPECT_EQ(message.y, 1024);
  message.Update(0.1f);
  EXPECT_STREQ(Text(), "second");
  EXPECT_TRUE(message.GetControlOfType(545, VLX_GUI_BUTTON)->GetVisible());
  EXPECT_EQ(message.actionId, 22);
}

// A notice that names a long Cyrillic path (a print failure names the
// result's whole title) is cut between characters, never inside one.
TEST_F(Notices, ALongTextIsCutBetweenCharacters) {
  std::string text;
  while (text.size() < 700) text += "ВременныеФайлы";  // two bytes a letter
  message.Add(text.c_str(), 1, 0);
  message.Update(0.1f);
  const std::string shown = Text();
  EXPECT_EQ(shown.size(), 510u) << "511 bytes would split a letter";
  EXPECT_EQ(shown, text.substr(0, shown.size()));
}

}  // namespace
