/*
 * Implements the base control, which does nothing on input and draws nothing. It keeps boundingBox
 * in step with x, y, width and height, and uses that box for a hit test that leaves out the right
 * and bottom edges. It owns a list of heap elements that SetElement grows and fills and that the
 * destructor deletes. VlxGUIControlState turns the control's flags and a pressed flag into a
 * single element state.
 */
#include "render/VlxGUIControl.h"

#include <cstring>
#include <new>

#include "platform/win32/Rect.h"
#include "platform/win32/ResultCodes.h"

VlxGUIControl::VlxGUIControl(VlxGUIDialog* owner) : dialog(owner) {}

VlxGUIControl::~VlxGUIControl() {
  // SetElement allocated each element with new, so each one is deleted before the list is emptied.
  for (std::uint32_t i = 0; i < elements.GetCount(); ++i) delete elements[i];
  elements.Clear();
}

void VlxGUIControl::UpdateRects() { SetRect(&boundingBox, x, y, x + width, y + height); }

void VlxGUIControl::Refresh() {
  mouseOver = false;
  hasFocus = false;
  for (std::uint32_t i = 0; i < elements.GetCount(); ++i) {
    if (elements[i]) elements[i]->Refresh();
  }
}

void VlxGUIControl::Render(VlxBaseVideoManager*, float) {}

bool VlxGUIControl::ContainsPoint(POINT point) { return PtInRect(&boundingBox, point) != FALSE; }

bool VlxGUIControl::MsgProc(UINT, WPARAM, LPARAM) { return false; }

bool VlxGUIControl::HandleKeyboard(UINT, WPARAM, LPARAM) { return false; }

bool VlxGUIControl::HandleMouse(UINT, POINT, WPARAM, LPARAM) { return false; }

HRESULT VlxGUIControl::SetCaption(const char* text) {
  if (!text) {
    caption[0] = '\0';
    return 0;
  }
  // strnlen stops at 511, so a 700-character text keeps its first 511 characters and caption[511]
  // takes the terminator.
  const std::size_t n = strnlen(text, kCaptionSize - 1);
  std::memcpy(caption, text, n);
  caption[n] = '\0';
  return 0;
}

HRESULT VlxGUIControl::SetElement(std::uint32_t index, const VlxGUIElement* element) {
  if (!element) return E_INVALIDARG;
  // Grows one element at a time. Index 3 on an empty list appends four elements, and 0 to 2 stay
  // zero-filled. An index below the count appends nothing.
  while (index >= elements.GetCount()) {
    VlxGUIElement* added = new (std::nothrow) VlxGUIElement{};
    if (!added) return E_OUTOFMEMORY;
    try {
      elements.Add(added);
    } catch (const std::bad_alloc&) {
      delete added;
      return E_OUTOFMEMORY;
    }
  }
  *elements[index] = *element;
  return 0;
}

VlxGUIElement* VlxGUIControl::GetElement(std::uint32_t index) {
  return index < elements.GetCount() ? elements[index] : nullptr;
}

void VlxGUIControl::SetLocation(int newX, int newY) {
  x = newX;
  y = newY;
  UpdateRects();
}

void VlxGUIControl::SetSize(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  UpdateRects();
}

// The checks run in this fixed order, so an invisible control reports hidden even while it is
// pressed or focused.
std::uint32_t VlxGUIControlState(const VlxGUIControl& control, bool pressed) {
  if (!control.visible) return VLX_GUI_STATE_HIDDEN;
  if (!control.enabled) return VLX_GUI_STATE_DISABLED;
  if (pressed) return VLX_GUI_STATE_PRESSED;
  if (control.mouseOver) return VLX_GUI_STATE_MOUSEOVER;
  if (control.hasFocus) return VLX_GUI_STATE_FOCUS;
  return VLX_GUI_STATE_NORMAL;
}
