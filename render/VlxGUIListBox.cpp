/*
 * Keeps a list of heap-allocated text items with a single or multiple selection, shown through a
 * child scroll bar whose track range follows the item count and whose page follows the font's line
 * height. Keyboard and mouse handlers move `selected` and `anchor`, set each item's selected flag
 * in multiple-selection mode, and report changes to the dialog as events. A mouse drag captures
 * the window, and the release applies the anchor item's state to the dragged range. While
 * dragging, Render previews that range and re-derives the page when the font's height changes.
 */
#include "render/VlxGUIListBox.h"

#include <algorithm>
#include <new>

#include "framework/VlxUtf8Cut.h"
#include "platform/win32/Input.h"
#include "platform/win32/Rect.h"
#include "platform/win32/ResultCodes.h"
#include "platform/win32/SystemParameters.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

namespace {

// Returns null on allocation failure instead of throwing; the text is copied into the item's fixed
// buffer, cut by Utf8CopyCut to its size.
VlxGUIListBoxItem* NewItem(const char* text, std::uint64_t data) {
  auto* item = new (std::nothrow) VlxGUIListBoxItem{};
  if (!item) return nullptr;
  Utf8CopyCut(item->text, sizeof item->text, text);
  item->data = data;
  return item;
}

}  // namespace

VlxGUIListBox::VlxGUIListBox(VlxGUIDialog* owner) : VlxGUIControl(owner), scrollBar(owner) {
  type = VLX_GUI_LISTBOX;
}

// The list box owns its items, so RemoveAllItems frees every one here.
VlxGUIListBox::~VlxGUIListBox() { RemoveAllItems(); }

// The child scroll bar is initialised through the dialog; without a dialog this reports success
// (0).
HRESULT VlxGUIListBox::OnInit() { return dialog ? dialog->InitControl(&scrollBar) : 0; }

// Returns 0 when element 0, the dialog, the font node or a positive height is missing; callers
// take 0 as unknown and leave the page as it is.
int VlxGUIListBox::ItemLineHeight() {
  const VlxGUIElement* element = GetElement(0);
  if (!element || !dialog) return 0;
  // The font that draws the items (the dialog's slot), so rows and text agree.
  const VlxGUIFontNode* node = dialog->GetFont(element->fontIndex);
  return node && node->height > 0 ? node->height : 0;
}

// Example: a text area 84 pixels tall with 14-pixel lines gives a page of 6 rows, after which the
// scroll bar caps its position and moves its thumb. m_pageLineHeight records the height the page
// was computed for, so Render can tell when it changed. height must not be 0.
void VlxGUIListBox::ApplyLineHeight(int height) {
  m_pageLineHeight = height;
  scrollBar.pageSize = (textRect.bottom - textRect.top) / height;
  scrollBar.Cap();
  scrollBar.UpdateThumbRect();
}

void VlxGUIListBox::UpdateRects() {
  VlxGUIControl::UpdateRects();
  // The scroll bar takes the rightmost scrollBarWidth pixels over the full height. The selection
  // band is the rest, inset by border on every side, and the text is inset further by margin on
  // the left and right only.
  selectionRect = boundingBox;
  selectionRect.right -= scrollBarWidth;
  InflateRect(&selectionRect, -border, -border);
  textRect = selectionRect;
  InflateRect(&textRect, -margin, 0);
  scrollBar.SetLocation(boundingBox.right - scrollBarWidth, boundingBox.top);
  scrollBar.SetSize(scrollBarWidth, height);
  // Only a known line height sets the page here; otherwise Render sets it once the font exists.
  if (const int h = ItemLineHeight(); h > 0) {
    ApplyLineHeight(h);
    scrollBar.ShowItem(selected);
  }
}

void VlxGUIListBox::Notify(std::uint32_t event) {
  if (dialog) dialog->SendEvent(event, true, this);
}

// Keeps selected within -1..count-1 and anchor within 0..count-1; on an empty list last is -1, so
// selected becomes -1 and anchor 0.
void VlxGUIListBox::ClampIndexes() {
  const int last = static_cast<int>(items.GetCount()) - 1;
  if (selected > last) selected = last;
  if (selected < -1) selected = -1;
  anchor = std::max(0, std::min(anchor, last));
}

// Returns the new index or E_OUTOFMEMORY. If the array cannot grow, the item is deleted so nothing
// leaks, and the track range becomes 0..count only on success.
int VlxGUIListBox::AddItem(const char* text, std::uint64_t data) {
  VlxGUIListBoxItem* item = NewItem(text, data);
  if (!item) return E_OUTOFMEMORY;
  int index;
  try {
    index = static_cast<int>(items.Add(item));
  } catch (const std::bad_alloc&) {
    delete item;
    return E_OUTOFMEMORY;
  }
  scrollBar.SetTrackRange(0, static_cast<int>(items.GetCount()));
  return index;
}

int VlxGUIListBox::InsertItem(int index, const char* text, std::uint64_t data) {
  // index may equal the count, which appends; anything outside 0..count returns E_INVALIDARG
  // before allocating.
  if (index < 0 || index > static_cast<int>(items.GetCount())) return E_INVALIDARG;
  VlxGUIListBoxItem* item = NewItem(text, data);
  if (!item) return E_OUTOFMEMORY;
  int before;
  try {
    before = static_cast<int>(items.InsertAt(static_cast<std::uint32_t>(index), item));
  } catch (const std::bad_alloc&) {
    delete item;
    return E_OUTOFMEMORY;
  }
  scrollBar.SetTrackRange(0, static_cast<int>(items.GetCount()));
  return before;
}

void VlxGUIListBox::RemoveItem(int index) {
  // Invalid indexes are ignored. After the delete, selected and anchor are clamped, and a
  // selection event is sent even when the removed item was not selected.
  if (!ValidIndex(index)) return;
  delete items[static_cast<std::uint32_t>(index)];
  items.RemoveAt(static_cast<std::uint32_t>(index));
  scrollBar.SetTrackRange(0, static_cast<int>(items.GetCount()));
  ClampIndexes();
  Notify(VLX_GUI_EVENT_LISTBOX_SELECTION);
}

void VlxGUIListBox::RemoveAllItems() {
  for (std::uint32_t i = 0; i < items.GetCount(); ++i) delete items[i];
  items.Clear();
  // Unlike RemoveItem this sends no event, and it ends any drag, so Render stops previewing a
  // range.
  scrollBar.SetTrackRange(0, 1);
  // Indexes into the old list would name items that are gone.
  ClampIndexes();
  dragging = false;
}

VlxGUIListBoxItem* VlxGUIListBox::GetItem(int index) {
  return ValidIndex(index) ? items[static_cast<std::uint32_t>(index)] : nullptr;
}

int VlxGUIListBox::GetSelectedIndex(int previous) {
  // In single-selection mode this returns selected whatever previous is. In multiple mode it scans
  // forward from previous+1, so starting at -1 and passing each result back lists every selected
  // item, with -1 ending the scan.
  if (previous < -1) return -1;
  if (!(style & VLX_GUI_LISTBOX_MULTISELECTION)) return selected;
  for (int i = previous + 1; i < static_cast<int>(items.GetCount()); ++i)
    if (items[static_cast<std::uint32_t>(i)]->selected) return i;
  return -1;
}

void VlxGUIListBox::SelectItem(int index) {
  // Does nothing on an empty list. The index is clamped, so 25 in a 20-item list selects 19. In
  // multiple mode this only adds to the selection and never clears other rows, and an event is
  // sent even when nothing changed.
  if (items.GetCount() == 0) return;
  const int old = selected;
  selected = std::max(0, std::min(index, static_cast<int>(items.GetCount()) - 1));
  if (selected != old) {
    if (style & VLX_GUI_LISTBOX_MULTISELECTION) items[static_cast<std::uint32_t>(selected)]->selected = true;
    anchor = selected;
    scrollBar.ShowItem(selected);
  }
  Notify(VLX_GUI_EVENT_LISTBOX_SELECTION);
}

int VlxGUIListBox::HitRow(POINT point) const {
  // Returns -1 while the line height is unknown. Example: textRect.top 16, 14-pixel lines and
  // position 3 turn y 50 into 34/14 = 2, plus 3, which is row 5.
  if (lineHeight == 0) return -1;
  return (point.y - textRect.top) / lineHeight + scrollBar.position;
}

bool VlxGUIListBox::RowVisible(int row) const {
  // True only for rows that are both in the list and on the current page.
  return scrollBar.position <= row && row < static_cast<int>(items.GetCount()) &&
         row < scrollBar.position + scrollBar.pageSize;
}

bool VlxGUIListBox::MsgProc(UINT message, WPARAM, LPARAM lParam) {
  // Losing capture to another window ends a drag; the message is never consumed.
  if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != VlxGUIManager::GetWindow()) dragging = false;
  return false;
}

bool VlxGUIListBox::HandleKeyboard(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!enabled || !visible) return false;
  // The scroll bar sees keys first. The page keys move by one less than the page, e.g. 5 rows for
  // a page of 6.
  if (scrollBar.HandleKeyboard(message, wParam, lParam)) return true;
  if (message != WM_KEYDOWN) return false;
  const int count = static_cast<int>(items.GetCount());
  int next;
  switch (wParam) {
    case VK_SPACE:
      Notify(VLX_GUI_EVENT_LISTBOX_ITEM_DBLCLK);
      return true;
    case VK_UP:
      next = selected - 1;
      break;
    case VK_DOWN:
      next = selected + 1;
      break;
    case VK_NEXT:
      next = selected + (scrollBar.pageSize - 1);
      break;
    case VK_PRIOR:
      next = selected - (scrollBar.pageSize - 1);
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = count - 1;
      break;
    default:
      return false;
  }
  // Navigation keys are consumed even on an empty list, or when the clamped target is the current
  // row, but then nothing changes and no event is sent.
  if (count == 0) return true;
  next = std::max(0, std::min(next, count - 1));
  if (next == selected) return true;
  selected = next;
  // In multiple mode every flag is cleared first. With Shift, the whole range between anchor and
  // the new row is selected: anchor 2 plus Shift+Down to 5 selects 2..5. Without Shift, only the
  // new row is selected and it becomes the anchor.
  if (style & VLX_GUI_LISTBOX_MULTISELECTION) {
    for (int i = 0; i < count; ++i) items[static_cast<std::uint32_t>(i)]->selected = false;
    if (GetKeyState(VK_SHIFT) < 0) {
      // anchor stays: the range grows or shrinks from it.
      anchor = std::max(0, std::min(anchor, count - 1));
      for (int i = std::min(selected, anchor); i <= std::max(selected, anchor); ++i)
        items[static_cast<std::uint32_t>(i)]->selected = true;
    } else {
      items[static_cast<std::uint32_t>(selected)]->selected = true;
      anchor = selected;
    }
  } else {
    anchor = selected;
  }
  scrollBar.ShowItem(selected);
  Notify(VLX_GUI_EVENT_LISTBOX_SELECTION);
  return true;
}

bool VlxGUIListBox::HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) {
  if (!enabled || !visible) return false;
  // A left click takes focus before the scroll bar can consume it.
  if (message == WM_LBUTTONDOWN && !hasFocus && dialog) dialog->RequestFocus(this);
  if (scrollBar.HandleMouse(message, point, wParam, lParam)) return true;
  const int count = static_cast<int>(items.GetCount());
  const bool multiple = (style & VLX_GUI_LISTBOX_MULTISELECTION) != 0;
  switch (message) {
    case WM_MOUSEWHEEL: {
      UINT lines = 0;
      SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      // Example: one notch up (delta 120) with 3 wheel lines scrolls by -3 rows; deltas smaller
      // than WHEEL_DELTA scroll by 0.
      scrollBar.Scroll(GET_WHEEL_DELTA_WPARAM(wParam) / -WHEEL_DELTA * static_cast<int>(lines));
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Clicks outside the selection band pass on; a click below the last item is consumed but
      // changes nothing.
      if (count == 0 || !PtInRect(&selectionRect, point)) return false;
      const int row = HitRow(point);
      if (!RowVisible(row)) return true;
      // Capture keeps the mouse moves and the release coming to this window while dragging.
      SetCapture(VlxGUIManager::GetWindow());
      dragging = true;
      // A double click sends only its event; the selection made by the preceding single click
      // stays.
      if (message == WM_LBUTTONDBLCLK) {
        Notify(VLX_GUI_EVENT_LISTBOX_ITEM_DBLCLK);
        return true;
      }
      selected = row;
      // Shift keeps the old anchor so the range extends from it.
      if (!(wParam & MK_SHIFT)) anchor = row;
      anchor = std::max(0, std::min(anchor, count - 1));
      if (multiple) {
        const bool shift = (wParam & MK_SHIFT) != 0;
        const bool control = (wParam & MK_CONTROL) != 0;
        auto item = [&](int i) { return items[static_cast<std::uint32_t>(i)]; };
        // Ctrl toggles the clicked row. Shift selects exactly anchor..row. Ctrl+Shift gives the
        // rows between anchor and row the anchor's state, selects the clicked row and puts
        // selected back on the anchor. A plain click selects only the clicked row.
        if (control && !shift) {
          item(row)->selected = !item(row)->selected;
        } else if (shift && !control) {
          const int lo = std::min(anchor, row);
          const int hi = std::max(anchor, row);
          for (int i = 0; i < count; ++i) item(i)->selected = lo <= i && i <= hi;
        } else if (shift && control) {
          const bool state = item(anchor)->selected;
          for (int i = std::min(anchor, row) + 1; i < std::max(anchor, row); ++i) item(i)->selected = state;
          item(row)->selected = true;
          selected = anchor;
        } else {
          for (int i = 0; i < count; ++i) item(i)->selected = false;
          item(row)->selected = true;
        }
      }
      Notify(VLX_GUI_EVENT_LISTBOX_SELECTION);
      return true;
    }
    case WM_LBUTTONUP: {
      // Used: the dialog would otherwise hand the release to the control
      // under the mouse as well, which is this list box again (one click,
      // two 0x703).
      ReleaseCapture();
      dragging = false;
      if (selected != -1) {
        ClampIndexes();
        if (ValidIndex(selected)) {
          // The drag's range takes the state of the item it started from.
          const bool state = items[static_cast<std::uint32_t>(anchor)]->selected;
          for (int i = std::min(anchor, selected) + 1; i < std::max(anchor, selected); ++i)
            items[static_cast<std::uint32_t>(i)]->selected = state;
          // The end row takes the anchor's state too, so a drag from an unselected anchor clears
          // the range; e.g. selected anchor 2 and release on 5 selects 3, 4 and 5.
          items[static_cast<std::uint32_t>(selected)]->selected = state;
          if (selected != anchor) Notify(VLX_GUI_EVENT_LISTBOX_SELECTION);
        }
        // The end event is sent on each release while selected is not -1, even if nothing changed.
        Notify(VLX_GUI_EVENT_LISTBOX_SELECTION_END);
      }
      return true;
    }
    case WM_MOUSEMOVE: {
      if (!dragging) return false;
      // Dragging above or below the page scrolls one row per move and puts selected on the new
      // edge row. Example: position 3, page 6, 20 items, dragging below scrolls to 4 and selects
      // min(20, 10) - 1 = 9. A point on the page but below the last item is consumed without
      // change.
      const int row = HitRow(point);
      if (RowVisible(row)) {
        selected = row;
      } else if (row < scrollBar.position) {
        scrollBar.Scroll(-1);
        selected = scrollBar.position;
      } else if (row >= scrollBar.position + scrollBar.pageSize) {
        scrollBar.Scroll(1);
        selected = std::min(count, scrollBar.position + scrollBar.pageSize) - 1;
      } else {
        return true;
      }
      Notify(VLX_GUI_EVENT_LISTBOX_SELECTION);
      // Used, for the reason of the release above: a second delivery would
      // scroll twice at the edges.
      return true;
    }
    default:
      return false;
  }
}

void VlxGUIListBox::Render(VlxBaseVideoManager* video, float elapsedSeconds) {
  if (!visible || !dialog) return;
  VlxGUIElement* normal = GetElement(0);
  VlxGUIElement* highlight = GetElement(1);
  // Both elements fade toward their normal colour each frame at rate 0.7; the background then
  // fills the whole box.
  for (VlxGUIElement* e : {normal, highlight}) {
    if (!e) continue;
    e->textureColor.Blend(VLX_GUI_STATE_NORMAL, elapsedSeconds, 0.7f);
    e->fontColor.Blend(VLX_GUI_STATE_NORMAL, elapsedSeconds, 0.7f);
  }
  if (normal) dialog->DrawSprite(normal, &boundingBox);

  const int count = static_cast<int>(items.GetCount());
  if (count > 0 && normal && highlight) {
    lineHeight = ItemLineHeight();
    // The page follows the line height whenever that changes (the font is
    // known only once the dialog has one).
    if (lineHeight > 0 && lineHeight != m_pageLineHeight) ApplyLineHeight(lineHeight);
    const bool multiple = (style & VLX_GUI_LISTBOX_MULTISELECTION) != 0;
    // Read once before the loop: while dragging, every row between anchor and selected shows the
    // anchor item's state.
    const bool anchorState = ValidIndex(anchor) && items[static_cast<std::uint32_t>(anchor)]->selected;
    RECT row = {textRect.left, textRect.top, textRect.right, textRect.top + lineHeight};
    // Rows are drawn from the scroll position while the whole row fits above textRect's bottom, so
    // a partial last line is not drawn; a zero line height draws nothing.
    for (int i = std::max(0, scrollBar.position); lineHeight > 0 && i < count && row.bottom <= textRect.bottom; ++i) {
      const VlxGUIListBoxItem* item = items[static_cast<std::uint32_t>(i)];
      bool lit;
      if (!multiple) {
        lit = i == selected;
      } else if (dragging && ((anchor < i && i <= selected) || (selected <= i && i < anchor))) {
        // What the button's release will apply.
        lit = anchorState;
      } else {
        lit = item->selected;
      }
      if (lit) {
        // A lit row's band spans the full selection width, wider than the text by margin on each
        // side, and its text uses the highlight element.
        const RECT band = {selectionRect.left, row.top, selectionRect.right, row.bottom};
        dialog->DrawSprite(highlight, &band);
        dialog->DrawText(item->text, highlight, &row);
      } else {
        dialog->DrawText(item->text, normal, &row);
      }
      OffsetRect(&row, 0, lineHeight);
    }
  }
  // The scroll bar draws last, over the list.
  scrollBar.Render(video, elapsedSeconds);
}
