// A drop-down list: a field showing the selected item, a button at its
// right end and a list that opens below with a vertical scroll bar. Each
// item is a text with a pointer-sized user value. Every selection change
// reports 0x201 through the dialog (user-triggered for keys and the mouse,
// not for the program's own calls); the index before the last change stays
// readable for undo steps. Elements: 0 the field and its text, 1 the
// button, 2 the list and normal item text, 3 the highlighted item.
//
// The selected and focused indexes always name an item or are -1: removing
// items clamps them, and operations given an index outside the list
// change nothing.
#pragma once

#include <cstdint>

#include "framework/VlxArray.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUIScrollBar.h"

struct VlxGUIComboBoxItem {
  static constexpr int kTextSize = 256;
  char text[kTextSize];  // UTF-8, at most 255 bytes, cut on a character boundary
  void* data;
  RECT rect;     // the item's line in the open list, set while drawing
  bool visible;  // the line fitted into the list when last drawn
};

class VlxGUIComboBox : public VlxGUIButton {
 public:
  // Type 4, empty, closed, nothing selected; list 100 pixels high.
  explicit VlxGUIComboBox(VlxGUIDialog* dialog);
  ~VlxGUIComboBox() override;

  // Field, button, list and its text area, the scroll bar beside the list,
  // and the page from the list font's line height.
  void UpdateRects() override;
  // Gives the embedded scroll bar the dialog's scroll-bar elements.
  HRESULT OnInit() override;
  // The open list (with its scroll bar), the button and the field.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  bool CanHaveFocus() override { return visible && enabled; }
  // Loses the focus and closes the list (no event).
  void OnFocusOut() override;
  // Selects the next item, wrapping to the first (not while open or with
  // nothing selected).
  void OnHotkey() override;
  // Enter, F4 and the arrows.
  bool HandleKeyboard(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Opening and closing, picking an item, hovering, release and the wheel.
  bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) override;
  // The normal-state text colour of the field and the list.
  virtual void SetTextColor(std::uint32_t color);

  // Store the value, then UpdateRects. Widths and margins: -1 automatic.
  void SetDropDownFullWidth(int flag);
  void SetDropDownWidth(int pixels);
  void SetTextMarginLeft(int pixels);
  void SetTextMarginRight(int pixels);

  // Appends an item (text cut to 255 bytes). E_INVALIDARG for a null text,
  // E_FAIL when it cannot be made. The first item becomes the selection
  // (0x201, not user-triggered).
  HRESULT AddItem(const char* text, void* data);
  // Deletes the item at `index` (nothing outside 0..count - 1) and clamps
  // the selected and focused indexes into the shorter list. No event.
  void RemoveItem(int index);
  // Deletes every item; previous := selected, selected and focused -1.
  void RemoveAllItems();
  // The first item at or after `start` whose text equals `text` byte for
  // byte; -1 for null, a start outside the list, or no match.
  int FindItem(const char* text, int start = 0) const;
  bool ContainsItem(const char* text, int start = 0) const { return FindItem(text, start) != -1; }
  int GetSelectedIndex() const { return selected; }
  // The selected item, its data; null when nothing is selected.
  VlxGUIComboBoxItem* GetSelectedItem();
  void* GetSelectedData();
  // Null outside 0..count - 1.
  void* GetItemData(int index);
  void* GetItemDataByText(const char* text);
  // Select (previous := selected, selected := focused := the item) and
  // report 0x201, not user-triggered, also when it was selected already.
  // E_INVALIDARG: index outside the list, null text. E_FAIL: no such text
  // or data.
  HRESULT SetSelectedByIndex(int index);
  HRESULT SetSelectedByText(const char* text);
  HRESULT SetSelectedByData(void* data);

  int selected = -1;
  int focused = -1;  // the item highlighted in the open list
  int dropDownWidth = -1;  // -1: as wide as the field
  int dropDownHeight = 100;
  int textMarginLeft = -1;  // -1: 10 % of the list's width
  int textMarginRight = -1;
  VlxGUIScrollBar scrollBar;  // position = first visible item, page = visible lines
  int scrollBarWidth = 16;
  // Non-zero: the list keeps its width and has no scroll bar.
  int dropDownFullWidth = 0;
  bool opened = false;
  RECT textRect = {0, 0, 0, 0};
  RECT buttonRect = {0, 0, 0, 0};
  RECT dropDownRect = {0, 0, 0, 0};
  RECT dropDownTextRect = {0, 0, 0, 0};
  VlxArray<VlxGUIComboBoxItem*> items;  // owned
  int previousSelected = -1;  // the selection before the last change

 private:
  bool ValidIndex(int i) const { return i >= 0 && i < static_cast<int>(items.GetCount()); }
  // The line height of the list's font (0 when unknown).
  int ListLineHeight();
  void ApplyLineHeight(int height);
  // Selection change by the user: previous, selected and focused, 0x201.
  void SelectByUser(int index);
  void Notify(bool userTriggered);
  // Closes the list after a pick; without keyboard input the focus goes.
  void CloseAndMaybeDropFocus();

  int m_pageLineHeight = 0;
};
