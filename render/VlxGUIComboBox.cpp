/*
 * Implements the drop-down list control: item storage, layout, input and drawing. Items are heap
 * objects owned through the items array and freed on removal and destruction. UpdateRects places
 * the field, button, list and scroll bar. Render both draws and records each item's line rectangle
 * and visible flag, which the mouse handler later hit-tests, so picking an item needs a frame
 * drawn after the list opens. Most selection changes store the old index in previousSelected and
 * report 0x201 through Notify, user-triggered for keys and clicks and not for program calls; the
 * hot key does not touch previousSelected.
 */
#include "render/VlxGUIComboBox.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/VlxUtf8Cut.h"
#include "platform/win32/Input.h"
#include "platform/win32/Rect.h"
#include "platform/win32/ResultCodes.h"
#include "platform/win32/SystemParameters.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

// The embedded scroll bar shares the owner dialog but gets its elements only later, in OnInit.
VlxGUIComboBox::VlxGUIComboBox(VlxGUIDialog* owner) : VlxGUIButton(owner), scrollBar(owner) {
  type = VLX_GUI_COMBOBOX;
}

// Frees every owned item through RemoveAllItems.
VlxGUIComboBox::~VlxGUIComboBox() { RemoveAllItems(); }

// Without a dialog there is nothing to initialise and 0 is returned; otherwise the dialog's result
// for the scroll bar is passed on.
HRESULT VlxGUIComboBox::OnInit() { return dialog ? dialog->InitControl(&scrollBar) : 0; }

void VlxGUIComboBox::Notify(bool userTriggered) {
  if (dialog) dialog->SendEvent(VLX_GUI_EVENT_COMBOBOX_SELECTION_CHANGED, userTriggered, this);
}

// Reads the height of the dialog font slot named by element 2, the list element. Returns 0 when
// the element, dialog or font is missing or the height is not positive; callers treat 0 as "skip",
// so ApplyLineHeight never divides by zero.
int VlxGUIComboBox::ListLineHeight() {
  const VlxGUIElement* element = GetElement(2);
  if (!element || !dialog) return 0;
  // The font that draws the list (the dialog's slot), so lines and text agree.
  const VlxGUIFontNode* node = dialog->GetFont(element->fontIndex);
  return node && node->height > 0 ? node->height : 0;
}

// Caches the height so that Render re-applies it only on a change. The page is the number of whole
// lines that fit the list's text area. For a 30-pixel box that area spans 47..157, which is 110
// pixels, so a 14-pixel font gives 110 / 14 = 7 lines. Cap runs before the thumb is rebuilt, so a
// position past the new page end is pulled back first.
void VlxGUIComboBox::ApplyLineHeight(int height) {
  m_pageLineHeight = height;
  scrollBar.pageSize = (dropDownTextRect.bottom - dropDownTextRect.top) / height;
  scrollBar.Cap();
  scrollBar.UpdateThumbRect();
}

void VlxGUIComboBox::UpdateRects() {
  VlxGUIButton::UpdateRects();
  const RECT& b = boundingBox;
  const int h = b.bottom - b.top;
  // For a 200 x 24 box at the origin, h = 24, so the button spans 176..200 and the field spans
  // 0..176.
  SetRect(&buttonRect, b.right - h, b.top, b.right, b.bottom);
  SetRect(&textRect, b.left, b.top, b.right - h, b.bottom);

  dropDownRect = textRect;
  // The list overlaps the field's bottom tenth. The float product is truncated, so 21.6 becomes 21
  // and the list spans 21..45 before it grows by 100 to end at 145.
  OffsetRect(&dropDownRect, 0, static_cast<int>(static_cast<float>(h) * 0.9f));
  dropDownRect.bottom += dropDownHeight;
  if (dropDownWidth > 0) dropDownRect.right = textRect.left + dropDownWidth;
  // With a scroll bar, the list gives up the bar's width on its right (176 - 16 = 160), and the
  // bar is then placed at that new edge.
  if (!dropDownFullWidth) dropDownRect.right -= scrollBarWidth;

  // The vertical margins and the scroll bar follow the drop-down height
  // field (what is added below the first line), not the whole rectangle.
  const int listWidth = dropDownRect.right - dropDownRect.left;
  // For the 160-wide list and the 100-pixel height field, the tenths are 16 and 10, which gives a
  // text area of 16..144 by 31..135.
  const int tenthWide = static_cast<int>(static_cast<float>(listWidth) * 0.1f);
  const int tenthHigh = static_cast<int>(static_cast<float>(dropDownHeight) * 0.1f);
  dropDownTextRect = dropDownRect;
  dropDownTextRect.left += textMarginLeft == -1 ? tenthWide : textMarginLeft;
  dropDownTextRect.right -= textMarginRight == -1 ? tenthWide : textMarginRight;
  dropDownTextRect.top += tenthHigh;
  dropDownTextRect.bottom -= tenthHigh;

  // The bar sits 2 pixels below the list's top and is 2 pixels shorter than the height field, for
  // example at (160, 23) and 16 x 98.
  scrollBar.SetLocation(dropDownRect.right, dropDownRect.top + 2);
  scrollBar.SetSize(scrollBarWidth, dropDownHeight - 2);
  // Until the list font is known, the page size is left alone and Render applies it once a height
  // appears. ShowItem then scrolls so the selection is in view.
  if (const int lineHeight = ListLineHeight(); lineHeight > 0) {
    ApplyLineHeight(lineHeight);
    scrollBar.ShowItem(selected);
  }
}

// Closing here sends no event, even if arrow keys moved the selection while the list was open.
void VlxGUIComboBox::OnFocusOut() {
  VlxGUIButton::OnFocusOut();
  opened = false;
}

// Element 1, the button, keeps its colour, and a missing element is skipped.
void VlxGUIComboBox::SetTextColor(std::uint32_t color) {
  for (std::uint32_t i : {0u, 2u})
    if (VlxGUIElement* e = GetElement(i)) e->fontColor.states[VLX_GUI_STATE_NORMAL] = color;
}

// Each of these setters re-runs UpdateRects at once, so the list and scroll bar follow the new
// value immediately.
void VlxGUIComboBox::SetDropDownFullWidth(int flag) {
  dropDownFullWidth = flag;
  UpdateRects();
}

void VlxGUIComboBox::SetDropDownWidth(int pixels) {
  dropDownWidth = pixels;
  UpdateRects();
}

void VlxGUIComboBox::SetTextMarginLeft(int pixels) {
  textMarginLeft = pixels;
  UpdateRects();
}

void VlxGUIComboBox::SetTextMarginRight(int pixels) {
  textMarginRight = pixels;
  UpdateRects();
}

// The item is allocated without throwing, so a failed allocation becomes E_FAIL. If growing the
// array throws, the item is freed so nothing leaks.
HRESULT VlxGUIComboBox::AddItem(const char* text, void* data) {
  if (!text) return E_INVALIDARG;
  auto* item = new (std::nothrow) VlxGUIComboBoxItem{};
  if (!item) return E_FAIL;
  Utf8CopyCut(item->text, sizeof item->text, text);
  item->data = data;
  try {
    items.Add(item);
  } catch (const std::bad_alloc&) {
    delete item;
    return E_FAIL;
  }
  // The scroll range is kept at 0..count, so its position can name any item as the first visible
  // line.
  scrollBar.SetTrackRange(0, static_cast<int>(items.GetCount()));
  // Only the first item selects itself. previousSelected takes the old value (-1 for a fresh box),
  // and the event is not user-triggered.
  if (items.GetCount() == 1) {
    previousSelected = selected;
    selected = 0;
    focused = 0;
    Notify(false);
  }
  return S_OK;
}

void VlxGUIComboBox::RemoveItem(int index) {
  if (!ValidIndex(index)) return;
  // The item is deleted before its slot is removed, while the pointer can still be reached by
  // index.
  delete items[static_cast<std::uint32_t>(index)];
  items.RemoveAt(static_cast<std::uint32_t>(index));
  const int count = static_cast<int>(items.GetCount());
  scrollBar.SetTrackRange(0, count);
  // Clamping keeps the indexes valid. With 5 items and item 4 selected, removing item 4 leaves 3;
  // removing the only item leaves -1. previousSelected is untouched and no event is sent.
  if (selected >= count) selected = count - 1;
  if (focused >= count) focused = count - 1;
}

void VlxGUIComboBox::RemoveAllItems() {
  for (std::uint32_t i = 0; i < items.GetCount(); ++i) delete items[i];
  items.Clear();
  // The range falls back to 0..1. previousSelected keeps the old selection so an undo step can
  // restore it.
  scrollBar.SetTrackRange(0, 1);
  previousSelected = selected;
  selected = -1;
  focused = -1;
}

int VlxGUIComboBox::FindItem(const char* text, int start) const {
  // A negative start is refused before indexing, and a start at or past the end simply finds
  // nothing.
  if (!text || start < 0) return -1;
  for (int i = start; i < static_cast<int>(items.GetCount()); ++i)
    if (std::strcmp(items[static_cast<std::uint32_t>(i)]->text, text) == 0) return i;
  return -1;
}

VlxGUIComboBoxItem* VlxGUIComboBox::GetSelectedItem() {
  return ValidIndex(selected) ? items[static_cast<std::uint32_t>(selected)] : nullptr;
}

void* VlxGUIComboBox::GetSelectedData() {
  const VlxGUIComboBoxItem* item = GetSelectedItem();
  return item ? item->data : nullptr;
}

void* VlxGUIComboBox::GetItemData(int index) {
  return ValidIndex(index) ? items[static_cast<std::uint32_t>(index)]->data : nullptr;
}

void* VlxGUIComboBox::GetItemDataByText(const char* text) { return GetItemData(FindItem(text, 0)); }

HRESULT VlxGUIComboBox::SetSelectedByIndex(int index) {
  // Casting to unsigned folds both range checks into one: -1 becomes the largest value and fails
  // just like an index equal to the count.
  if (static_cast<std::uint32_t>(index) >= items.GetCount()) return E_INVALIDARG;
  // There is no check for an unchanged index, so re-selecting the current item still overwrites
  // previousSelected and reports.
  previousSelected = selected;
  selected = focused = index;
  Notify(false);
  return S_OK;
}

HRESULT VlxGUIComboBox::SetSelectedByText(const char* text) {
  if (!text) return E_INVALIDARG;
  const int index = FindItem(text, 0);
  return index < 0 ? E_FAIL : SetSelectedByIndex(index);
}

HRESULT VlxGUIComboBox::SetSelectedByData(void* data) {
  // The first item whose data pointer compares equal wins.
  for (std::uint32_t i = 0; i < items.GetCount(); ++i)
    if (items[i]->data == data) return SetSelectedByIndex(static_cast<int>(i));
  return E_FAIL;
}

// There is no range check here; each caller passes an index it has already bounded by the item
// count.
void VlxGUIComboBox::SelectByUser(int index) {
  previousSelected = selected;
  selected = focused = index;
  Notify(true);
}

void VlxGUIComboBox::CloseAndMaybeDropFocus() {
  opened = false;
  // With keyboard input the control keeps the focus so the arrows keep working; without it the
  // focus is given up.
  if (dialog && !dialog->keyboardInput) dialog->ClearFocus();
}

bool VlxGUIComboBox::HandleKeyboard(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!enabled || !visible) return false;
  // Keys reach the list's scroll bar first. A full-width list has no bar, so the bar is skipped.
  if (!dropDownFullWidth && scrollBar.HandleKeyboard(message, wParam, lParam)) return true;
  if (message != WM_KEYDOWN) return false;
  const int count = static_cast<int>(items.GetCount());
  switch (wParam) {
    case VK_RETURN:
      // Enter on a closed list is left for others. When the list is open, Enter commits the
      // highlighted item only if it differs from the selection, so a plain close reports nothing.
      if (!opened) return false;
      if (focused != selected && ValidIndex(focused)) {
        previousSelected = selected;
        selected = focused;
        Notify(true);
      }
      CloseAndMaybeDropFocus();
      return true;
    case VK_F4:
      // Auto-repeat of a held key does not flap the list.
      if (lParam & KF_REPEAT_BIT) return true;
      // Closing with F4 always reports, user-triggered, even with an unchanged selection, since
      // arrow moves made while open were not reported.
      opened = !opened;
      if (!opened) {
        Notify(true);
        if (dialog && !dialog->keyboardInput) dialog->ClearFocus();
      }
      return true;
    case VK_LEFT:
    case VK_UP:
      // At the top, or with nothing focused, the key is consumed without change. Otherwise min
      // pulls an index past the end back before stepping up.
      if (focused <= 0) return true;
      focused = std::min(focused, count) - 1;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      // At the last item, or on an empty list, the key is consumed without change. From -1 the
      // first step lands on item 0.
      if (focused + 1 >= count) return true;
      focused = focused < 0 ? 0 : focused + 1;
      break;
    default:
      return false;
  }
  // The selection follows the highlight on every arrow step. A closed list reports each step; an
  // open list sends nothing here.
  previousSelected = selected;
  selected = focused;
  if (!opened) Notify(true);
  return true;
}

bool VlxGUIComboBox::HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) {
  if (!enabled || !visible) return false;
  // The scroll bar lives in the list: it takes the mouse only while the
  // list is open (and always hears the release that ends its drag).
  if (!dropDownFullWidth && (opened || message == WM_LBUTTONUP) &&
      scrollBar.HandleMouse(message, point, wParam, lParam))
    return true;
  const int count = static_cast<int>(items.GetCount());
  switch (message) {
    case WM_MOUSEMOVE:
      // Hovering uses the rectangles and flags from the last Render, and the last matching item
      // wins. Outside an open list the move is left for other controls.
      if (!opened || !PtInRect(&dropDownRect, point)) return false;
      for (int i = 0; i < count; ++i) {
        const VlxGUIComboBoxItem* item = items[static_cast<std::uint32_t>(i)];
        if (item->visible && PtInRect(&item->rect, point)) focused = i;
      }
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (ContainsPoint(point)) {
        pressed = true;
        // Capturing the mouse makes the matching release come to this window even if the button is
        // released outside it.
        SetCapture(VlxGUIManager::GetWindow());
        if (!hasFocus && dialog) {
          // If the dialog refuses the focus, the click is swallowed without toggling the list.
          dialog->RequestFocus(this);
          if (!hasFocus) return true;
        }
        opened = !opened;
        // Closing by clicking the field sends no event.
        if (!opened && dialog && !dialog->keyboardInput) dialog->ClearFocus();
        return true;
      }
      if (opened && PtInRect(&dropDownRect, point)) {
        for (int i = scrollBar.position < 0 ? 0 : scrollBar.position; i < count; ++i) {
          const VlxGUIComboBoxItem* item = items[static_cast<std::uint32_t>(i)];
          if (item->visible && PtInRect(&item->rect, point)) {
            SelectByUser(i);
            CloseAndMaybeDropFocus();
            return true;
          }
        }
        // A click inside the list that misses every line is consumed but picks nothing.
        return true;
      }
      // A click elsewhere cancels the open list: the highlight returns to the selection and an
      // event is still reported, user-triggered.
      if (opened) {
        focused = selected;
        Notify(true);
        opened = false;
      }
      pressed = false;
      if (dialog && !dialog->keyboardInput) dialog->ClearFocus();
      // Returning false lets the click reach whichever control it landed on.
      return false;
    case WM_LBUTTONUP:
      // A release anywhere ends the press: outside, the pressed look and
      // the mouse capture would otherwise stay until the next release.
      if (!pressed) return false;
      pressed = false;
      ReleaseCapture();
      return ContainsPoint(point);
    case WM_MOUSEWHEEL: {
      // This is integer division, so a delta smaller than one notch gives 0.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      if (opened) {
        UINT lines = 0;
        SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // A forward turn gives positive notches, so the sign flip scrolls toward the top; with
        // three lines per notch, one backward notch moves the position down by 3.
        scrollBar.Scroll(-(notches * static_cast<int>(lines)));
        return true;
      }
      // On a closed list each message moves the selection by one item whatever the notch count, up
      // for a forward turn and down otherwise, stopping at either end.
      if (notches > 0) {
        if (focused >= 1 && count > 0) SelectByUser(std::min(focused, count) - 1);
      } else if (focused + 1 < count) {
        SelectByUser(focused < 0 ? 0 : focused + 1);
      }
      return true;
    }
    default:
      return false;
  }
}

void VlxGUIComboBox::OnHotkey() {
  // An open list, no selection or an empty list ignores the hot key; previousSelected is never
  // updated here.
  if (opened || selected == -1 || items.GetCount() == 0) return;
  if (dialog && dialog->keyboardInput) dialog->RequestFocus(this);
  ++selected;
  // Wraps past the end, so with 3 items index 2 becomes 0.
  if (selected >= static_cast<int>(items.GetCount())) selected = 0;
  focused = selected;
  Notify(true);
}

void VlxGUIComboBox::Render(VlxBaseVideoManager* video, float elapsedSeconds) {
  if (!dialog) return;
  // Picks up a font that arrived after the layout, refreshing the page only when the height
  // changed.
  if (const int h = ListLineHeight(); h > 0 && h != m_pageLineHeight) ApplyLineHeight(h);
  if (!dropDownFullWidth && opened) scrollBar.Render(video, elapsedSeconds);

  VlxGUIElement* list = GetElement(2);
  VlxGUIElement* lit = GetElement(3);
  if (list) {
    // The list is drawn even while closed and blends toward the hidden state, so it fades instead
    // of vanishing.
    const std::uint32_t listState = opened ? VLX_GUI_STATE_NORMAL : VLX_GUI_STATE_HIDDEN;
    list->textureColor.Blend(listState, elapsedSeconds, 0.7f);
    list->fontColor.Blend(listState, elapsedSeconds, 0.7f);
    dialog->DrawSprite(list, &dropDownRect);
  }
  if (list && lit) {
    // The highlight copies the list's current texture colours so the band fades along with the
    // list, while its text colour jumps straight to normal.
    for (int c = 0; c < 4; ++c) lit->textureColor.current[c] = list->textureColor.current[c];
    lit->fontColor.SetCurrent(VLX_GUI_STATE_NORMAL);
  }

  if (list && lit && dialog->GetFont(list->fontIndex)) {
    const int lineHeight = ListLineHeight();
    const int count = static_cast<int>(items.GetCount());
    int top = dropDownTextRect.top;
    bool fits = lineHeight > 0;
    // Lines are laid out from the scroll position down even while closed, which is what gives the
    // mouse handler its hit rectangles.
    for (int i = scrollBar.position < 0 ? 0 : scrollBar.position; i < count; ++i) {
      VlxGUIComboBoxItem* item = items[static_cast<std::uint32_t>(i)];
      // Once a line does not fit, neither do the ones after it.
      if (fits && top + lineHeight > dropDownTextRect.bottom) fits = false;
      item->visible = fits;
      if (!fits) continue;
      SetRect(&item->rect, dropDownTextRect.left, top, dropDownTextRect.right, top + lineHeight);
      top += lineHeight;
      if (opened && i == focused) {
        // The band spans the full list width and extends two pixels above and below the line.
        const RECT band = {dropDownRect.left, item->rect.top - 2, dropDownRect.right, item->rect.bottom + 2};
        dialog->DrawSprite(lit, &band);
        dialog->DrawText(item->text, lit, &item->rect);
      } else {
        dialog->DrawText(item->text, list, &item->rect);
      }
    }
  }

  std::uint32_t state = VLX_GUI_STATE_NORMAL;
  int dx = 0, dy = 0;
  float rate = 0.8f;
  // The state checks run in priority order: hidden, disabled, pressed, mouse over, focus. Pressed
  // shifts the button by (1, 2) with rate 0 so the colour changes at once; hovering shifts it by
  // (-1, -2).
  if (!visible) {
    state = VLX_GUI_STATE_HIDDEN;
  } else if (!enabled) {
    state = VLX_GUI_STATE_DISABLED;
  } else if (pressed) {
    state = VLX_GUI_STATE_PRESSED;
    dx = 1, dy = 2;
    rate = 0.0f;
  } else if (mouseOver) {
    state = VLX_GUI_STATE_MOUSEOVER;
    dx = -1, dy = -2;
  } else if (hasFocus) {
    state = VLX_GUI_STATE_FOCUS;
  }
  if (VlxGUIElement* button = GetElement(1)) {
    RECT r = buttonRect;
    OffsetRect(&r, dx, dy);
    button->textureColor.Blend(state, elapsedSeconds, rate);
    dialog->DrawSprite(button, &r);
  }
  if (VlxGUIElement* field = GetElement(0)) {
    // While the list is open, the field keeps the pressed look whatever the control state.
    const std::uint32_t fieldState = opened ? VLX_GUI_STATE_PRESSED : state;
    field->textureColor.Blend(fieldState, elapsedSeconds, rate);
    field->fontColor.Blend(fieldState, elapsedSeconds, rate);
    dialog->DrawSprite(field, &textRect);
    // Only a valid selection is drawn, so an empty box shows a blank field.
    if (ValidIndex(selected)) dialog->DrawText(items[static_cast<std::uint32_t>(selected)]->text, field, &textRect);
  }
}
