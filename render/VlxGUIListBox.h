// A scrolling list of text lines, each with a 64-bit user value, with single
// or multiple selection (Ctrl toggles, Shift extends, dragging selects a
// range) and a vertical scroll bar at its right edge. Reports 0x701 (item
// activated: Space or a double click), 0x702 (selection changed) and 0x703
// (left button released after a selection) through its dialog.
// Elements: 0 the background and normal item text, 1 the highlight and
// selected item text.
//
// Every index the list box keeps (selected, anchor) stays inside the list:
// removing items clamps them, and operations given an index outside it
// change nothing.
#pragma once

#include <cstdint>

#include "framework/VlxArray.h"
#include "render/VlxGUIControl.h"
#include "render/VlxGUIScrollBar.h"

// Style bit: several items can be selected.
constexpr std::uint32_t VLX_GUI_LISTBOX_MULTISELECTION = 1;

struct VlxGUIListBoxItem {
  static constexpr int kTextSize = 256;
  char text[kTextSize];  // UTF-8, at most 255 bytes, cut on a character boundary
  std::uint64_t data;
  RECT rect;  // empty; kept for the record's layout
  bool selected;
};

class VlxGUIListBox : public VlxGUIControl {
 public:
  // Type 8, empty, single selection, nothing selected.
  explicit VlxGUIListBox(VlxGUIDialog* dialog);
  ~VlxGUIListBox() override;

  // The list area (without the scroll bar, inside the border), the text
  // area (inside the margin), the scroll bar at the right edge, and the
  // page from the item font's line height.
  void UpdateRects() override;
  // Gives the embedded scroll bar the dialog's scroll-bar elements.
  HRESULT OnInit() override;
  // Background, the rows from the scroll position that fit, the scroll bar.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  bool CanHaveFocus() override { return visible && enabled; }
  // Ends a drag when another window takes the mouse capture.
  bool MsgProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Space activates; Up, Down, Page Up, Page Down, Home and End move the
  // selection (Shift extends it in multiple selection).
  bool HandleKeyboard(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Clicks, double clicks, dragging, release and the wheel. The release
  // and the moves of a drag count as used, so that the dialog does not
  // hand them to this list box a second time as the control under the
  // mouse.
  bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) override;

  // Appends an item (text cut to 255 bytes; null is empty). Its index, or
  // E_OUTOFMEMORY when it cannot be made. No event.
  int AddItem(const char* text, std::uint64_t data);
  // Inserts an item at `index` (0..count). The count before the insertion;
  // E_INVALIDARG for an index outside 0..count; E_OUTOFMEMORY.
  int InsertItem(int index, const char* text, std::uint64_t data);
  // Deletes the item at `index` (nothing outside 0..count - 1), clamps the
  // selected and anchor indexes into the shorter list, then 0x702.
  void RemoveItem(int index);
  // Deletes every item: nothing is selected, the anchor is 0. No event.
  void RemoveAllItems();
  // The item, or null outside 0..count - 1.
  VlxGUIListBoxItem* GetItem(int index);
  // -1 for previous < -1. Single selection: the selected index. Multiple:
  // the first selected item after `previous`, or -1; starting from -1 and
  // passing each result back lists every selected item.
  int GetSelectedIndex(int previous = -1);
  // Selects `index` clamped into the list (in multiple selection adding
  // it), makes it the anchor and scrolls it into view; 0x702 even when it
  // was selected already. Nothing on an empty list.
  void SelectItem(int index);
  void SetStyle(std::uint32_t newStyle) { style = newStyle; }

  RECT textRect = {0, 0, 0, 0};
  RECT selectionRect = {0, 0, 0, 0};
  VlxGUIScrollBar scrollBar;  // position = first visible item, page = visible lines
  int scrollBarWidth = 16;
  int border = 6;
  int margin = 5;
  int lineHeight = 0;  // 0 until the item font is known
  std::uint32_t style = 0;
  int selected = -1;  // in multiple selection the item under the keyboard focus
  int anchor = 0;     // the fixed end of a Shift range
  bool dragging = false;
  VlxArray<VlxGUIListBoxItem*> items;  // owned

 private:
  // The line height of the font that draws the items (0 when unknown).
  int ItemLineHeight();
  // The page from the text area and `height` (> 0); position capped.
  void ApplyLineHeight(int height);
  // The row under a point, -1 without a line height.
  int HitRow(POINT point) const;
  bool RowVisible(int row) const;
  // Clamps selected and anchor into the list.
  void ClampIndexes();
  bool ValidIndex(int i) const { return i >= 0 && i < static_cast<int>(items.GetCount()); }
  void Notify(std::uint32_t event);

  int m_pageLineHeight = 0;  // the line height the page was last computed with
};
