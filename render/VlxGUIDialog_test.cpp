// Message routing, events, focus, hot keys, radio groups and scrolling of
// the dialog, driven by synthetic window messages (no device needed).
#include "render/VlxGUIDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIProgressBar.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxGUITestDialog.h"

using gui_test::Event;
using gui_test::Record;

namespace {

// Exposes the scroll-bar update that drawing runs.
class TestDialog : public VlxGUIDialog {
 public:
  using VlxGUIDialog::UpdateScrollBars;
};

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<TestDialog>();
    ASSERT_EQ(dialog->Init(&manager), 0);
    dialog->x = 50;
    dialog->y = 40;
    dialog->width = 400;
    dialog->height = 300;
    dialog->LayoutScrollBars();
    dialog->SetCallback(Record, &events);
  }
  void TearDown() override { dialog.reset(); }

  bool Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return dialog->MsgProc(nullptr, message, wParam, lParam);
  }
  // A click at dialog point (x, y): button down and up.
  void Click(int x, int y) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, At(dialog->x + x, dialog->y + y));
    Send(WM_LBUTTONUP, 0, At(dialog->x + x, dialog->y + y));
  }

  VlxGUIManager manager{nullptr};
  std::unique_ptr<TestDialog> dialog;
  std::vector<Event> events;
};

TEST_F(DialogTest, DefaultSkinGivesEachControlItsElements) {
  VlxGUIButton* button = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "OK", 10, 10, 80, 24, 0, false, &button), 0);
  ASSERT_EQ(button->elements.GetCount(), 2u);
  EXPECT_EQ(button->elements[0]->textureRect.right, 136);
  EXPECT_EQ(button->elements[1]->textureRect.left, 136);
  EXPECT_EQ(button->elements[0]->textureColor.states[VLX_GUI_STATE_NORMAL], 0x96FFFFFFu);
  EXPECT_EQ(button->elements[0]->fontColor.states[VLX_GUI_STATE_MOUSEOVER], 0xFF000000u);
  EXPECT_EQ(button->elements[1]->textureColor.states[VLX_GUI_STATE_PRESSED], 0x3C000000u);
  EXPECT_EQ(button->elements[1]->textFormat, 5u);
  // Edit boxes of both kinds, scroll bars and list boxes have their sets.
  struct Count {
    std::uint32_t type, elements;
  } counts[] = {{VLX_GUI_STATIC, 1},   {VLX_GUI_CHECKBOX, 2}, {VLX_GUI_RADIOBUTTON, 2}, {VLX_GUI_COMBOBOX, 4},
                {VLX_GUI_SLIDER, 2},   {VLX_GUI_EDITBOX, 9},  {VLX_GUI_EDITBOX_SECOND, 10}, {VLX_GUI_LISTBOX, 2},
                {VLX_GUI_SCROLLBAR, 4}, {VLX_GUI_PROGRESSBAR, 0}};
  for (const Count& c : counts) {
    std::uint32_t n = 0;
    while (dialog->GetDefaultElement(c.type, n)) ++n;
    EXPECT_EQ(n, c.elements) << "type " << c.type;
  }
  // The slider inherits the combo box's last font (white, top left).
  EXPECT_EQ(dialog->GetDefaultElement(VLX_GUI_SLIDER, 0)->fontColor.states[0], 0xFFFFFFFFu);
  EXPECT_EQ(dialog->GetDefaultElement(VLX_GUI_SLIDER, 0)->textFormat, 0u);
  // The built-in bars got the scroll-bar elements at Init.
  EXPECT_EQ(dialog->verticalScrollBar->elements.GetCount(), 4u);
  // Texture slot 0 is the no-texture marker until a skin names a texture.
  const VlxGUITextureNode* slot0 = dialog->GetTexture(0);
  ASSERT_NE(slot0, nullptr);
  EXPECT_EQ(slot0->resourceId, kVlxGUINoTextureId);
  EXPECT_EQ(slot0->texture, nullptr);
  EXPECT_EQ(manager.CreateTexture(dialog->textureIndices[0]), E_FAIL);
}

TEST_F(DialogTest, ButtonClickRaisesOneEventAndReleaseOutsideNone) {
  VlxGUIButton* button = nullptr;
  ASSERT_EQ(dialog->AddButton(7, "Go", 10, 10, 80, 24, 0, false, &button), 0);
  Click(20, 20);
  EXPECT_EQ(events, (std::vector<Event>{{VLX_GUI_EVENT_BUTTON_CLICKED, 7}}));
  // Without keyboard input the release gives the focus up.
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);
  EXPECT_FALSE(button->pressed);

  events.clear();
  EXPECT_TRUE(Send(WM_LBUTTONDOWN, MK_LBUTTON, At(dialog->x + 20, dialog->y + 20)));
  EXPECT_TRUE(button->pressed);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), button);
  // Released outside: the focused button still takes it, without an event.
  EXPECT_TRUE(Send(WM_LBUTTONUP, 0, At(dialog->x + 300, dialog->y + 200)));
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(button->pressed);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);

  // With keyboard input the focus stays after the click.
  dialog->keyboardInput = true;
  Click(20, 20);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), button);
}

TEST_F(DialogTest, SpaceClicksTheFocusedButtonOnlyWhenEnabledAndVisible) {
  VlxGUIButton* button = nullptr;
  ASSERT_EQ(dialog->AddButton(3, "Space", 10, 10, 80, 24, 0, false, &button), 0);
  dialog->RequestFocus(button);
  ASSERT_EQ(VlxGUIDialog::GetFocusControl(), button);
  EXPECT_TRUE(Send(WM_KEYDOWN, VK_SPACE));
  EXPECT_TRUE(Send(WM_KEYUP, VK_SPACE));
  EXPECT_EQ(events, (std::vector<Event>{{VLX_GUI_EVENT_BUTTON_CLICKED, 3}}));
  // A key up without its key down clicks nothing but is still taken.
  EXPECT_TRUE(Send(WM_KEYUP, VK_SPACE));
  EXPECT_EQ(events.size(), 1u);

  events.clear();
  for (bool hide : {false, true}) {
    button->enabled = hide;
    button->visible = !hide;
    EXPECT_FALSE(button->HandleKeyboard(WM_KEYDOWN, VK_SPACE, 0));
    EXPECT_FALSE(button->HandleKeyboard(WM_KEYUP, VK_SPACE, 0));
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(DialogTest, HotKeysClickToggleAndCheckButFocusedEditBlocksThem) {
  VlxGUIButton* button = nullptr;
  VlxGUICheckBox* box = nullptr;
  VlxGUIRadioButton* radio = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "B", 10, 10, 80, 24, 'B', false, &button), 0);
  ASSERT_EQ(dialog->AddCheckBox(2, "C", 10, 40, 80, 20, false, 'C', false, &box), 0);
  ASSERT_EQ(dialog->AddRadioButton(3, 9, "R", 10, 70, 80, 20, false, 'R', false, &radio), 0);
  EXPECT_TRUE(Send(WM_KEYDOWN, 'B'));
  EXPECT_TRUE(Send(WM_KEYDOWN, 'C'));
  EXPECT_TRUE(Send(WM_KEYDOWN, 'R'));
  EXPECT_FALSE(Send(WM_KEYDOWN, 'Q'));
  EXPECT_FALSE(Send(WM_KEYUP, 'B'));  // only key-down messages match hot keys
  EXPECT_EQ(events, (std::vector<Event>{{VLX_GUI_EVENT_BUTTON_CLICKED, 1},
                                        {VLX_GUI_EVENT_CHECKBOX_CHANGED, 2},
                                        {VLX_GUI_EVENT_RADIOBUTTON_CHANGED, 3}}));
  EXPECT_TRUE(box->checked);
  EXPECT_TRUE(radio->checked);
  // Without keyboard input a hot key does not move the focus; with it, it does.
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);
  dialog->keyboardInput = true;
  Send(WM_KEYDOWN, 'C');
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), box);
  EXPECT_FALSE(box->checked);

  // A focused control of the second edit-box kind blocks hot keys.
  VlxGUIControl* edit = new VlxGUIButton(dialog.get());
  edit->type = VLX_GUI_EDITBOX_SECOND;
  ASSERT_EQ(dialog->AddControl(edit), 0);
  dialog->RequestFocus(edit);
  ASSERT_EQ(VlxGUIDialog::GetFocusControl(), edit);
  events.clear();
  EXPECT_FALSE(Send(WM_KEYDOWN, 'B'));
  EXPECT_TRUE(events.empty());
}

TEST_F(DialogTest, ClickingACheckedRadioButtonClearsTheGroupFirst) {
  VlxGUIRadioButton *a = nullptr, *b = nullptr, *other = nullptr;
  ASSERT_EQ(dialog->AddRadioButton(11, 1, "A", 10, 10, 100, 20, true, 0, false, &a), 0);
  ASSERT_EQ(dialog->AddRadioButton(12, 1, "B", 10, 40, 100, 20, false, 0, false, &b), 0);
  ASSERT_EQ(dialog->AddRadioButton(21, 2, "X", 10, 70, 100, 20, true, 0, false, &other), 0);
  // Programmatic changes are not user-triggered: none reached the callback.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(dialog->GetCheckedRadioButtonId(1), 11);

  dialog->nonUserEvents = true;
  Click(20, 15);  // on A, already checked
  EXPECT_TRUE(a->checked);
  EXPECT_FALSE(b->checked);
  EXPECT_TRUE(other->checked);  // another group is not touched
  EXPECT_EQ(events, (std::vector<Event>{{VLX_GUI_EVENT_RADIOBUTTON_CHANGED, 11},
                                        {VLX_GUI_EVENT_RADIOBUTTON_CHANGED, 12},
                                        {VLX_GUI_EVENT_RADIOBUTTON_CHANGED, 11}}));

  // Without the non-user flag only the user's own event arrives.
  dialog->nonUserEvents = false;
  events.clear();
  Click(20, 45);  // on B
  EXPECT_EQ(events, (std::vector<Event>{{VLX_GUI_EVENT_RADIOBUTTON_CHANGED, 12}}));
  EXPECT_FALSE(a->checked);
  EXPECT_TRUE(b->checked);
  EXPECT_EQ(dialog->GetCheckedRadioButton(1), b);

  // Space on the focused radio button checks it the same way.
  events.clear();
  dialog->RequestFocus(a);
  Send(WM_KEYDOWN, VK_SPACE);
  Send(WM_KEYUP, VK_SPACE);
  EXPECT_TRUE(a->checked);
  EXPECT_FALSE(b->checked);
  EXPECT_EQ(events, (std::vector<Event>{{VLX_GUI_EVENT_RADIOBUTTON_CHANGED, 11}}));
}

TEST_F(DialogTest, CheckBoxTogglesOnClickAndProgramChangesStillReport) {
  VlxGUICheckBox* box = nullptr;
  dialog->nonUserEvents = true;
  ASSERT_EQ(dialog->AddCheckBox(5, "Box", 10, 10, 120, 20, true, 0, false, &box), 0);
  EXPECT_EQ(events, (std::vector<Event>{{VLX_GUI_EVENT_CHECKBOX_CHANGED, 5}}));
  EXPECT_TRUE(box->GetChecked());
  events.clear();
  box->SetCheckedInternal(true, false);  // same state: still reported
  EXPECT_EQ(events.size(), 1u);
  Click(15, 15);
  EXPECT_FALSE(box->checked);
  // The check box keeps the focus after the click, even without keyboard input.
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), box);
  dialog->nonUserEvents = false;
  events.clear();
  box->SetCheckedInternal(false, false);
  EXPECT_TRUE(events.empty());
}

TEST_F(DialogTest, MouseOverFollowsTheMouseAndStaticsAreNeverUnderIt) {
  VlxGUIButton* button = nullptr;
  VlxGUIStatic* label = nullptr;
  ASSERT_EQ(dialog->AddStatic(1, "label", 10, 50, 100, 20, false, &label), 0);
  ASSERT_EQ(dialog->AddButton(2, "B", 10, 10, 80, 24, 0, false, &button), 0);
  Send(WM_MOUSEMOVE, 0, At(dialog->x + 20, dialog->y + 20));
  EXPECT_TRUE(button->mouseOver);
  EXPECT_EQ(dialog->mouseOverControl, button);
  Send(WM_MOUSEMOVE, 0, At(dialog->x + 20, dialog->y + 55));
  EXPECT_FALSE(button->mouseOver);
  EXPECT_EQ(dialog->mouseOverControl, nullptr);
  EXPECT_FALSE(label->mouseOver);
  Send(WM_MOUSEMOVE, 0, At(dialog->x + 20, dialog->y + 20));
  Send(WM_SIZE, 0, 0);  // the mouse leaves every control
  EXPECT_FALSE(button->mouseOver);
  // Mouse input off: mouse messages are not handled.
  dialog->mouseInput = false;
  EXPECT_FALSE(Send(WM_LBUTTONDOWN, MK_LBUTTON, At(dialog->x + 20, dialog->y + 20)));
  EXPECT_FALSE(button->pressed);
}

TEST_F(DialogTest, HiddenDialogIgnoresEveryMessage) {
  VlxGUIButton* button = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "B", 10, 10, 80, 24, 'B', false, &button), 0);
  dialog->visible = false;
  EXPECT_FALSE(Send(WM_LBUTTONDOWN, MK_LBUTTON, At(dialog->x + 20, dialog->y + 20)));
  EXPECT_FALSE(Send(WM_KEYDOWN, 'B'));
  EXPECT_FALSE(button->pressed);
  EXPECT_TRUE(events.empty());
}

TEST_F(DialogTest, ClickOnEmptySpaceTakesTheFocusAway) {
  VlxGUIButton* button = nullptr;
  dialog->keyboardInput = true;
  ASSERT_EQ(dialog->AddButton(1, "B", 10, 10, 80, 24, 0, false, &button), 0);
  Click(20, 20);
  ASSERT_EQ(VlxGUIDialog::GetFocusControl(), button);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, At(dialog->x + 300, dialog->y + 250));
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);
  EXPECT_FALSE(button->hasFocus);
}

TEST_F(DialogTest, FocusCyclingWalksFocusableControlsAndEndsWhenThereAreNone) {
  dialog->keyboardInput = true;
  VlxGUIButton *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "A", 10, 10, 80, 24, 0, false, &a), 0);
  ASSERT_EQ(dialog->AddButton(2, "B", 10, 40, 80, 24, 0, false, &b), 0);
  ASSERT_EQ(dialog->AddButton(3, "C", 10, 70, 80, 24, 0, false, &c), 0);
  b->enabled = false;
  // No focus: the walk starts at the first control of the first registered
  // dialog (the scroll bars never take it).
  EXPECT_TRUE(dialog->OnCycleFocus(true));
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), a);
  EXPECT_TRUE(dialog->OnCycleFocus(true));
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), c);  // B is disabled
  EXPECT_TRUE(dialog->OnCycleFocus(true));
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), a);  // wrapped past the scroll bars
  EXPECT_TRUE(dialog->OnCycleFocus(false));
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), c);
  EXPECT_TRUE(a->hasFocus == false && c->hasFocus);

  // Nothing can take the focus: the walk ends (false) instead of circling.
  dialog->ClearFocus();
  a->visible = false;
  c->enabled = false;
  EXPECT_FALSE(dialog->OnCycleFocus(true));
  EXPECT_FALSE(dialog->OnCycleFocus(false));
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);

  // A focus in another dialog: this dialog does not move it.
  TestDialog second;
  ASSERT_EQ(second.Init(&manager), 0);
  second.keyboardInput = true;
  VlxGUIButton* d = nullptr;
  ASSERT_EQ(second.AddButton(4, "D", 0, 0, 10, 10, 0, false, &d), 0);
  second.RequestFocus(d);
  EXPECT_FALSE(dialog->OnCycleFocus(true));
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), d);
}

TEST_F(DialogTest, RemovingControlsClearsFocusAndHoverButKeepsTheScrollBars) {
  VlxGUIButton *a = nullptr, *b = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "A", 10, 10, 80, 24, 0, false, &a), 0);
  ASSERT_EQ(dialog->AddButton(2, "B", 10, 40, 80, 24, 0, false, &b), 0);
  dialog->RequestFocus(a);
  Send(WM_MOUSEMOVE, 0, At(dialog->x + 20, dialog->y + 45));
  ASSERT_EQ(dialog->mouseOverControl, b);
  dialog->RemoveControlById(2);
  EXPECT_EQ(dialog->mouseOverControl, nullptr);
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);  // any removal clears the focus
  EXPECT_EQ(dialog->GetControl(2), nullptr);
  dialog->RemoveControlById(99);  // none: nothing happens
  const std::uint32_t before = dialog->controls.GetCount();
  dialog->RemoveControl(dialog->verticalScrollBar);
  EXPECT_EQ(dialog->controls.GetCount(), before);
  dialog->RequestFocus(a);
  dialog->RemoveAllControls();
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);
  ASSERT_EQ(dialog->controls.GetCount(), 2u);
  EXPECT_EQ(dialog->controls[0], dialog->verticalScrollBar);
  EXPECT_EQ(dialog->controls[1], dialog->horizontalScrollBar);
}

TEST_F(DialogTest, ScrollBarsAppearWhenTheContentDoesNotFitAndShiftHitTesting) {
  dialog->height = 100;
  dialog->extraContentHeight = 10;
  dialog->LayoutScrollBars();
  VlxGUIButton* low = nullptr;
  ASSERT_EQ(dialog->AddButton(1, "Low", 10, 120, 80, 30, 0, false, &low), 0);
  dialog->UpdateScrollBars();
  VlxGUIScrollBar* v = dialog->verticalScrollBar;
  EXPECT_TRUE(v->visible);
  EXPECT_EQ(v->start, 0);
  EXPECT_EQ(v->end, 160);
  EXPECT_EQ(v->GetPageSize(), 100);
  EXPECT_FALSE(dialog->horizontalScrollBar->visible);
  // Scrolled by 50, the button's top (120) is at dialog pixel 70.
  v->position = 50;
  v->Cap();
  v->UpdateThumbRect();
  Send(WM_MOUSEMOVE, 0, At(dialog->x + 20, dialog->y + 75));
  EXPECT_EQ(dialog->mouseOverControl, low);
  // A point exactly at the scroll position hits no ordinary control.
  VlxGUIButton* top = nullptr;
  ASSERT_EQ(dialog->AddButton(2, "Top", 0, 50, 80, 30, 0, false, &top), 0);
  EXPECT_EQ(dialog->GetControlAtPoint({0, 55}), nullptr);
  EXPECT_EQ(dialog->GetControlAtPoint({1, 55}), top);
  // The content fits again: the bar hides and the position goes back to 0.
  dialog->RemoveControlById(1);
  dialog->RemoveControlById(2);
  dialog->UpdateScrollBars();
  EXPECT_FALSE(v->visible);
  EXPECT_EQ(v->position, 0);
}

TEST_F(DialogTest, ProgressBarCreationClampsTheValue) {
  VlxGUIProgressBar* bar = nullptr;
  ASSERT_EQ(dialog->AddProgressBar(1, 10, 10, 200, 20, 0, 100, 130, false, &bar), 0);
  EXPECT_EQ(bar->value, 100);
  EXPECT_EQ(bar->barRect.right, 210);
  EXPECT_FALSE(bar->CanHaveFocus());
}

TEST(VlxGUIManagerLife, DestroyedDialogsLeaveTheManagerAndTheManagerLeavesItsDialogs) {
  auto manager = std::make_unique<VlxGUIManager>(nullptr);
  auto a = std::make_unique<VlxGUIDialog>();
  auto b = std::make_unique<VlxGUIDialog>();
  auto c = std::make_unique<VlxGUIDialog>();
  ASSERT_EQ(a->Init(manager.get()), 0);
  ASSERT_EQ(b->Init(manager.get()), 0);
  ASSERT_EQ(c->Init(manager.get(), false), 0);
  EXPECT_TRUE(manager->RegisterDialog(a.get()));  // already there: not twice
  ASSERT_EQ(manager->dialogs.GetCount(), 2u);
  a.reset();
  ASSERT_EQ(manager->dialogs.GetCount(), 1u);
  EXPECT_EQ(manager->dialogs[0], b.get());
  // The focus walk without a focus goes through the registered dialogs:
  // it must not reach the destroyed one (ASan would stop here).
  b->keyboardInput = true;
  VlxGUIButton* button = nullptr;
  ASSERT_EQ(b->AddButton(1, "B", 0, 0, 10, 10, 0, false, &button), 0);
  EXPECT_TRUE(c->OnCycleFocus(true));
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), button);
  // The manager goes first: the dialogs forget it.
  manager.reset();
  EXPECT_EQ(b->manager, nullptr);
  EXPECT_FALSE(b->IsRegistered());
  b.reset();
  EXPECT_EQ(VlxGUIDialog::GetFocusControl(), nullptr);
}

TEST(VlxGUIManagerNodes, FontsAndTexturesAreSharedByKey) {
  VlxGUIManager manager(nullptr);
  const int arial = manager.AddFont("Arial", 14, 400);
  EXPECT_EQ(manager.AddFont("arial", 14, 400), arial);
  const int bold = manager.AddFont("Arial", 14, 700);
  EXPECT_NE(bold, arial);
  // A stored face that starts with the requested one is reused.
  const int black = manager.AddFont("Arial Black", 20, 400);
  EXPECT_EQ(manager.AddFont("Arial", 20, 400), black);
  EXPECT_NE(manager.AddFont("Arial Black", 14, 400), arial);  // not the other way round
  const int skin = manager.AddTextureFromFile("Textures/Skin.png");
  EXPECT_EQ(manager.AddTextureFromFile("textures/skin.PNG"), skin);
  const int byId = manager.AddTextureFromResource(reinterpret_cast<const char*>(std::uintptr_t{101}), nullptr);
  EXPECT_EQ(manager.AddTextureFromResource(reinterpret_cast<const char*>(std::uintptr_t{101}), nullptr), byId);
  EXPECT_NE(manager.AddTextureFromResource("SKIN", nullptr), byId);
  EXPECT_EQ(manager.AddTextureFromResource("skin", nullptr), manager.AddTextureFromResource("SKIN", nullptr));
  EXPECT_NE(skin, byId);
}

// A panel of thousands of thumbnails hands each texture in, and again at
// every rebuild: each texture keeps one node of its own.
TEST(VlxGUIManagerNodes, EveryHandedInTextureKeepsItsOwnNode) {
  VlxGUIManager manager(nullptr);
  const int skin = manager.AddTextureFromFile("Textures/Skin.png");
  std::vector<int> nodes;
  std::vector<std::uintptr_t> fakes;
  for (std::uintptr_t i = 0; i < 20000; ++i) fakes.push_back(0x10000 + 64 * ((i * 7919) % 20000));
  for (std::uintptr_t t : fakes) nodes.push_back(manager.AddTexture(reinterpret_cast<IDirect3DTexture9*>(t)));
  const std::uint32_t count = manager.textures.GetCount();
  EXPECT_EQ(count, 20001u);
  for (std::size_t i = fakes.size(); i-- > 0;) {
    const int again = manager.AddTexture(reinterpret_cast<IDirect3DTexture9*>(fakes[i]));
    ASSERT_EQ(again, nodes[i]) << i;
    ASSERT_EQ(manager.GetTextureNode(again)->externalTexture, reinterpret_cast<IDirect3DTexture9*>(fakes[i]));
  }
  EXPECT_EQ(manager.textures.GetCount(), count) << "a texture handed in again is not added again";
  EXPECT_EQ(manager.AddTextureFromFile("Textures/Skin.png"), skin);
  EXPECT_NE(manager.AddTexture(nullptr), manager.AddTexture(nullptr)) << "no texture is never shared";
}

TEST(VlxGUIManagerMouse, LastMousePositionIsKeptSigned) {
  VlxGUIManager manager(nullptr);
  EXPECT_FALSE(manager.MsgProc(nullptr, WM_MOUSEMOVE, 0, At(-5, 70)));
  EXPECT_FALSE(manager.MsgProc(nullptr, WM_LBUTTONDOWN, 0, At(300, 300)));  // only moves count
  int x = 0, y = 0;
  manager.GetMousePosition(&x, &y);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 70);
  manager.GetMousePosition(nullptr, &y);
  manager.GetMousePosition(nullptr, nullptr);
}

}  // namespace
