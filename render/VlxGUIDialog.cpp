/*
 * Implements the dialog that holds controls, routes window messages to them and keeps their shared
 * skin. All controls sit in one list, and its order decides who wins a hit test (later controls
 * win), the order of focus cycling and which hotkey matches first. The constructor places the
 * dialog's own two scroll bars at the front, and every removal skips them. The focused control is
 * one static pointer shared by all dialogs, so each dialog checks that the focus belongs to it
 * before acting. Fonts and textures live in the manager; the dialog keeps per-slot indices into it
 * and copies default elements into each control as the control is initialised.
 */
#include "render/VlxGUIDialog.h"

#include <algorithm>
#include <new>

#include "platform/win32/Input.h"
#include "platform/win32/ResultCodes.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUIScrollBar.h"

// There is one focus for all dialogs. Every method here compares the control's dialog pointer
// before acting on it, and removal or destruction clears it.
VlxGUIControl* VlxGUIDialog::s_focusControl = nullptr;

namespace {

// Appends without letting an allocation failure escape.
template <class T>
bool TryAdd(VlxArray<T>* array, const T& value) {
  try {
    array->Add(value);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool IsEditBoxType(const VlxGUIControl* c) {
  // Both edit box types count, so hotkeys stay off while either kind has the focus.
  return c && (c->type == VLX_GUI_EDITBOX || c->type == VLX_GUI_EDITBOX_SECOND);
}

}  // namespace

VlxGUIDialog::VlxGUIDialog() {
  // Builds the two built-in bars, vertical first, hidden until UpdateScrollBars finds content
  // larger than the view. A bar that cannot be allocated or appended is skipped, and its pointer
  // stays null; the scroll helpers here test for null.
  for (int i = 0; i < 2; ++i) {
    VlxGUIScrollBar* bar = new (std::nothrow) VlxGUIScrollBar(this);
    if (!bar) continue;
    bar->vertical = i == 0 ? 1 : 0;
    // Init runs InitControl on both bars again after InitDefaultElements.
    InitControl(bar);
    if (!TryAdd<VlxGUIControl*>(&controls, bar)) {
      delete bar;
      continue;
    }
    bar->dialog = this;
    bar->SetVisible(false);
    (i == 0 ? verticalScrollBar : horizontalScrollBar) = bar;
  }
}

VlxGUIDialog::~VlxGUIDialog() {
  // RemoveAllControls deletes every control except the two bars, which are then deleted through
  // the dialog's own pointers.
  RemoveAllControls();
  // The shared focus pointer must not outlive a control of this dialog.
  if (s_focusControl && s_focusControl->dialog == this) s_focusControl = nullptr;
  delete verticalScrollBar;
  delete horizontalScrollBar;
  verticalScrollBar = horizontalScrollBar = nullptr;
  controls.Clear();
  for (std::uint32_t i = 0; i < defaultElements.GetCount(); ++i) delete defaultElements[i];
  defaultElements.Clear();
  textureIndices.Clear();
  fontIndices.Clear();
  // The manager walks its registered dialogs when the focus cycles: it
  // must never reach a destroyed one.
  if (m_registered && manager) manager->UnregisterDialog(this);
}

bool VlxGUIDialog::ContainsPoint(POINT point) {
  // Half-open in the dialog's own position: with x 10 and width 100, x 10 to 109 is inside.
  return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
}

HRESULT VlxGUIDialog::Init(VlxGUIManager* guiManager, bool registerDialog) {
  // Moving to another manager first leaves the old manager's list, so the old manager stops
  // walking this dialog.
  if (m_registered && manager && manager != guiManager) {
    manager->UnregisterDialog(this);
    m_registered = false;
  }
  manager = guiManager;
  if (registerDialog && manager) {
    manager->RegisterDialog(this);
    m_registered = true;
  }
  // Slot 0 is bound to the manager's built-in texture, with the resource id passed as a
  // pointer-sized integer in the usual Win32 form.
  SetTextureFromResource(0, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(kVlxGUINoTextureId)),
                         VlxGUINoTextureModule());
  InitDefaultElements();
  // The bars go through InitControl again now that InitDefaultElements has filled the defaults.
  // Only the horizontal bar's result is returned.
  InitControl(verticalScrollBar);
  return InitControl(horizontalScrollBar);
}

// --- controls ---

HRESULT VlxGUIDialog::InitControl(VlxGUIControl* control) {
  // Copies each default registered for the control's type into the matching element index, growing
  // the control's list as needed, then lets the control finish in OnInit. The first failure stops
  // the run and is returned.
  if (!control) return E_INVALIDARG;
  for (std::uint32_t i = 0; i < defaultElements.GetCount(); ++i) {
    VlxGUIElementHolder* holder = defaultElements[i];
    if (holder->controlType != control->type) continue;
    const HRESULT hr = control->SetElement(holder->elementIndex, &holder->element);
    if (FAILED(hr)) return hr;
  }
  const HRESULT hr = control->OnInit();
  // Success codes other than 0 collapse to 0.
  return FAILED(hr) ? hr : 0;
}

// On failure the control is neither added nor deleted, so the caller still owns it.
HRESULT VlxGUIDialog::AddControl(VlxGUIControl* control) {
  const HRESULT hr = InitControl(control);
  if (FAILED(hr)) return hr;
  if (!TryAdd(&controls, control)) return E_OUTOFMEMORY;
  control->dialog = this;
  return 0;
}

// Unlike AddControl, takes ownership at once. A control that fails to initialise or to be appended
// is deleted, so the caller must not touch it after a failure.
HRESULT VlxGUIDialog::AdoptControl(VlxGUIControl* control, int id) {
  HRESULT hr = InitControl(control);
  if (SUCCEEDED(hr) && !TryAdd(&controls, control)) hr = E_OUTOFMEMORY;
  if (FAILED(hr)) {
    delete control;
    return hr;
  }
  control->dialog = this;
  control->id = id;
  return 0;
}

VlxGUIControl* VlxGUIDialog::GetControl(int id) {
  // Linear search in list order; with duplicate ids the earliest control wins.
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    if (controls[i] && controls[i]->id == id) return controls[i];
  }
  return nullptr;
}

VlxGUIControl* VlxGUIDialog::GetControlOfType(int id, std::uint32_t type) {
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    if (controls[i] && controls[i]->id == id && controls[i]->type == type) return controls[i];
  }
  return nullptr;
}

namespace {
// Wraps around inside the control's own dialog. With four controls, forward from index 3 gives 0
// and backward from 0 gives 3. A lone control is its own neighbour.
VlxGUIControl* Neighbour(VlxGUIControl* control, bool forward) {
  if (!control || !control->dialog) return nullptr;
  VlxArray<VlxGUIControl*>& list = control->dialog->controls;
  const std::uint32_t n = list.GetCount();
  for (std::uint32_t i = 0; i < n; ++i) {
    if (list[i] == control) return list[forward ? (i + 1) % n : (i + n - 1) % n];
  }
  return nullptr;
}
}  // namespace

VlxGUIControl* VlxGUIDialog::GetNextControl(VlxGUIControl* control) { return Neighbour(control, true); }

VlxGUIControl* VlxGUIDialog::GetPrevControl(VlxGUIControl* control) { return Neighbour(control, false); }

// Removes only the first control with the id, and never matches a built-in bar. The focus is
// cleared whichever control holds it, and the removed control loses its dialog pointer.
void VlxGUIDialog::RemoveControlById(int id, bool deleteControl) {
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    VlxGUIControl* c = controls[i];
    if (!c || c->id != id || IsBuiltInScrollBar(c)) continue;
    ClearFocus();
    if (mouseOverControl == c) mouseOverControl = nullptr;
    c->dialog = nullptr;
    controls.RemoveAt(i);
    if (deleteControl) delete c;
    return;
  }
}

void VlxGUIDialog::RemoveControl(VlxGUIControl* control, bool deleteControl) {
  // The built-in bars stay: the dialog keeps its own pointers to them.
  if (!control || IsBuiltInScrollBar(control)) return;
  // Matches by pointer; the focus is cleared whichever control holds it.
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    if (controls[i] != control) continue;
    ClearFocus();
    if (mouseOverControl == control) mouseOverControl = nullptr;
    controls.RemoveAt(i);
    if (deleteControl) delete control;
    return;
  }
}

void VlxGUIDialog::RemoveControls(const std::function<bool(const VlxGUIControl*)>& gone, bool deleteControls) {
  // Compacts the list in one pass and keeps the survivors in order: from [bar, bar, A, B, C] with
  // B gone, the slots fill as bar, bar, A, C and the tail is trimmed. Null entries and the bars
  // always stay. The focus is cleared once, at the first removal.
  const std::uint32_t count = controls.GetCount();
  std::uint32_t kept = 0;
  bool focusCleared = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    VlxGUIControl* c = controls[i];
    if (!c || IsBuiltInScrollBar(c) || !gone(c)) {
      controls[kept++] = c;
      continue;
    }
    if (!focusCleared) ClearFocus(), focusCleared = true;
    if (mouseOverControl == c) mouseOverControl = nullptr;
    if (deleteControls) delete c;
  }
  // From the end, where a removal moves nothing.
  while (controls.GetCount() > kept) controls.RemoveAt(controls.GetCount() - 1);
}

void VlxGUIDialog::RemoveAllControls() {
  // Unlike the other removals, drops the focus without calling OnFocusOut.
  if (s_focusControl && s_focusControl->dialog == this) s_focusControl = nullptr;
  mouseOverControl = nullptr;
  VlxArray<VlxGUIControl*> kept;
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    VlxGUIControl* c = controls[i];
    if (IsBuiltInScrollBar(c)) {
      TryAdd(&kept, c);  // at most two small appends
    } else {
      delete c;
    }
  }
  // The new list holds only the bars, in their old order.
  controls = kept;
}

HRESULT VlxGUIDialog::SetDefaultElement(std::uint32_t controlType, std::uint32_t elementIndex,
                                        const VlxGUIElement* element) {
  // There is one default per control type and element index: a second call for the same pair
  // overwrites the first instead of adding another.
  if (!element) return E_INVALIDARG;
  if (VlxGUIElement* existing = GetDefaultElement(controlType, elementIndex)) {
    *existing = *element;
    return 0;
  }
  // The holder keeps its own copy of the element.
  VlxGUIElementHolder* holder = new (std::nothrow) VlxGUIElementHolder{controlType, elementIndex, *element};
  if (!holder) return E_OUTOFMEMORY;
  if (!TryAdd(&defaultElements, holder)) {
    delete holder;
    return E_OUTOFMEMORY;
  }
  return 0;
}

VlxGUIElement* VlxGUIDialog::GetDefaultElement(std::uint32_t controlType, std::uint32_t elementIndex) {
  for (std::uint32_t i = 0; i < defaultElements.GetCount(); ++i) {
    VlxGUIElementHolder* h = defaultElements[i];
    if (h->controlType == controlType && h->elementIndex == elementIndex) return &h->element;
  }
  return nullptr;
}

// --- radio groups ---

void VlxGUIDialog::ClearRadioButtonGroup(std::uint32_t group) {
  // By index: an event handler may change the list while we walk it.
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    VlxGUIControl* c = controls[i];
    if (!c || c->type != VLX_GUI_RADIOBUTTON) continue;
    VlxGUIRadioButton* radio = static_cast<VlxGUIRadioButton*>(c);
    // Goes through the internal setter, so no checked event is raised from here.
    if (radio->group == group) radio->SetCheckedInternal(false, false, false);
  }
}

VlxGUIRadioButton* VlxGUIDialog::GetCheckedRadioButton(std::uint32_t group) {
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    VlxGUIControl* c = controls[i];
    if (!c || c->type != VLX_GUI_RADIOBUTTON) continue;
    VlxGUIRadioButton* radio = static_cast<VlxGUIRadioButton*>(c);
    if (radio->group == group && radio->checked) return radio;
  }
  return nullptr;
}

int VlxGUIDialog::GetCheckedRadioButtonId(std::uint32_t group) {
  VlxGUIRadioButton* radio = GetCheckedRadioButton(group);
  // Also returns 0 when no button in the group is checked.
  return radio ? radio->id : 0;
}

// --- events and focus ---

void VlxGUIDialog::SetCallback(VlxGUIEventCallback newCallback, void* context) {
  callback = newCallback;
  callbackContext = context;
}

void VlxGUIDialog::SendEvent(std::uint32_t event, bool userTriggered, VlxGUIControl* control) {
  // An event the user did not cause reaches the callback only while nonUserEvents is set; a null
  // control reports id 0.
  if (!callback || !(userTriggered || nonUserEvents)) return;
  callback(event, control ? control->id : 0, control, callbackContext);
}

void VlxGUIDialog::RequestFocus(VlxGUIControl* control) {
  // Ignores a control that already has the focus or cannot take it. Otherwise the old focus, in
  // any dialog, gets OnFocusOut before the new control gets OnFocusIn.
  if (!control || s_focusControl == control || !control->CanHaveFocus()) return;
  if (s_focusControl) s_focusControl->OnFocusOut();
  control->OnFocusIn();
  s_focusControl = control;
}

void VlxGUIDialog::ClearFocus() {
  if (s_focusControl) {
    s_focusControl->OnFocusOut();
    s_focusControl = nullptr;
  }
  // Mouse capture is released even when no control had the focus.
  ReleaseCapture();
}

void VlxGUIDialog::FocusDefaultControl() {
  // The first control in list order marked isDefault takes the focus, without asking CanHaveFocus.
  // Nothing changes when no control is marked.
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    VlxGUIControl* c = controls[i];
    if (!c || !c->isDefault) continue;
    ClearFocus();
    s_focusControl = c;
    c->OnFocusIn();
    return;
  }
}

void VlxGUIDialog::Refresh() {
  // Drops hover and focus with their notifications before each control resets its own flags and
  // colours, then focuses the default control again when keyboard input is on.
  if (s_focusControl) s_focusControl->OnFocusOut();
  if (mouseOverControl) mouseOverControl->OnMouseLeave();
  s_focusControl = nullptr;
  mouseOverControl = nullptr;
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    if (controls[i]) controls[i]->Refresh();
  }
  if (keyboardInput) FocusDefaultControl();
}

bool VlxGUIDialog::OnCycleFocus(bool forward) {
  VlxGUIControl* const focus = s_focusControl;
  // Returns false when the focus belongs to another dialog, so that dialog can do the cycling.
  // From a focused control the walk stays inside that control's dialog.
  if (focus && focus->dialog != this) return false;
  VlxGUIControl* candidate = nullptr;
  if (focus) {
    candidate = forward ? GetNextControl(focus) : GetPrevControl(focus);
  } else {
    // Without a focus the walk starts in the first (last) registered dialog
    // that has controls; a dialog without manager starts in itself.
    VlxGUIDialog* start = nullptr;
    if (manager && manager->dialogs.GetCount() != 0) {
      const std::uint32_t n = manager->dialogs.GetCount();
      for (std::uint32_t k = 0; k < n; ++k) {
        VlxGUIDialog* d = manager->dialogs[forward ? k : n - 1 - k];
        if (d && d->controls.GetCount() != 0) {
          start = d;
          break;
        }
      }
    } else if (controls.GetCount() != 0) {
      start = this;
    }
    if (!start) return true;
    candidate = forward ? start->controls[0] : start->controls[start->controls.GetCount() - 1];
  }
  VlxGUIControl* const first = candidate;
  // Skips controls whose dialog has keyboard input off and controls that cannot take the focus.
  // Arriving back at the old focus means no other control qualified, which still counts as
  // handled.
  for (int examined = 0; candidate && examined < 65535; ++examined) {
    if (candidate == focus) return true;
    VlxGUIDialog* d = candidate->dialog;
    if (d && d->keyboardInput && candidate->CanHaveFocus()) {
      if (s_focusControl) s_focusControl->OnFocusOut();
      s_focusControl = candidate;
      candidate->OnFocusIn();
      return true;
    }
    candidate = forward ? GetNextControl(candidate) : GetPrevControl(candidate);
    // A whole lap without a control that can take the focus: give up
    // instead of walking the same controls again.
    if (candidate == first) break;
  }
  return false;
}

void VlxGUIDialog::OnMouseMove(POINT point) {
  VlxGUIControl* c = GetControlAtPoint(point);
  // Enter and leave fire only when the hovered control changes; a null hit just ends the hover.
  if (c == mouseOverControl) return;
  if (mouseOverControl) mouseOverControl->OnMouseLeave();
  mouseOverControl = c;
  if (c) c->OnMouseEnter();
}

int VlxGUIDialog::GetHorizontalScroll() const { return horizontalScrollBar ? horizontalScrollBar->position : 0; }

int VlxGUIDialog::GetVerticalScroll() const { return verticalScrollBar ? verticalScrollBar->position : 0; }

VlxGUIControl* VlxGUIDialog::GetControlAtPoint(POINT point) {
  const int hpos = GetHorizontalScroll();
  const int vpos = GetVerticalScroll();
  // Walks from the end, so the control added last wins where controls overlap. Content controls
  // are tested in content coordinates, but only inside the window the scroll positions show. The
  // built-in bars are tested in view coordinates, so the scroll offset is taken back out for them.
  for (std::uint32_t i = controls.GetCount(); i-- > 0;) {
    VlxGUIControl* c = controls[i];
    if (!c) continue;
    POINT p = point;
    if (IsBuiltInScrollBar(c)) {
      if (scrollBarsOff) continue;
      p.x -= hpos;
      p.y -= vpos;
    } else if (!(hpos < point.x && point.x <= hpos + width && vpos < point.y && point.y <= vpos + height)) {
      continue;
    }
    // Disabled and hidden controls are skipped, which lets a control below them answer.
    if (c->ContainsPoint(p) && c->enabled && c->visible) return c;
  }
  return nullptr;
}

bool VlxGUIDialog::MsgProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!visible) return false;

  // Tab and the arrows move between the dialog's edit boxes.
  if (message == WM_KEYDOWN && keyboardInput && s_focusControl && s_focusControl->dialog == this &&
      s_focusControl->type == VLX_GUI_EDITBOX &&
      (wParam == VK_TAB || wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN)) {
    // With Tab, holding Shift moves backwards, since GetKeyState reports a held key as negative.
    // Of the arrows, right and down move forward.
    const bool forward = wParam == VK_TAB ? GetKeyState(VK_SHIFT) >= 0 : (wParam == VK_RIGHT || wParam == VK_DOWN);
    // The old box's selection is collapsed before it loses the focus.
    static_cast<VlxGUIEditBox*>(s_focusControl)->CollapseSelection();
    // The walk is bounded: when no other edit box can take the focus it
    // ends where it stopped making progress instead of looping for ever.
    bool result = true;
    VlxGUIControl* const from = s_focusControl;
    // Makes at most count + 1 cycles. The loop stops on an edit box, on a failure, when the focus
    // does not move, or back at the starting box.
    for (std::uint32_t step = 0; step <= controls.GetCount(); ++step) {
      VlxGUIControl* before = s_focusControl;
      result = OnCycleFocus(forward);
      if (!result || !s_focusControl || s_focusControl == before || s_focusControl->type == VLX_GUI_EDITBOX) break;
      if (s_focusControl == from) break;
    }
    // Only Tab selects the whole text of the new box; the arrows leave it as it is.
    if (wParam == VK_TAB && s_focusControl && s_focusControl->type == VLX_GUI_EDITBOX)
      static_cast<VlxGUIEditBox*>(s_focusControl)->SelectWholeText();
    return result;
  }

  VlxGUIControl* const focus = s_focusControl;
  // This dialog's focused control sees each message first, and only while it is enabled.
  const bool ownFocus = focus && focus->dialog == this && focus->enabled;
  if (ownFocus && focus->MsgProc(message, wParam, lParam)) return true;

  switch (message) {
    case WM_MOVE:
    case WM_SIZE:
      // Moving or resizing the window picks the hovered control again at a point above and left of
      // the origin.
      OnMouseMove({-1, -1});
      return false;
    case WM_ACTIVATEAPP:
      if (ownFocus) {
        // wParam is nonzero when the application is activated, so the focused control gains or
        // drops its focus look without the focus moving.
        if (wParam) {
          focus->OnFocusIn();
        } else {
          focus->OnFocusOut();
        }
      }
      return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      // The control may have lost the focus inside its MsgProc.
      if (s_focusControl == focus && ownFocus && focus->HandleKeyboard(message, wParam, lParam)) return true;
      // Hotkeys match only on key-down, and not while an edit box of either type has the focus, so
      // typing into it cannot fire them. The first control in list order with that key wins.
      if (message != WM_KEYDOWN) return false;
      if (IsEditBoxType(s_focusControl)) return false;
      for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
        VlxGUIControl* c = controls[i];
        if (c && c->hotkey != 0 && c->hotkey == wParam) {
          c->OnHotkey();
          return true;
        }
      }
      return false;
    }
    default:
      break;
  }

  // Only messages in the mouse range get past here, and only while mouse input is on.
  if (message < WM_MOUSEMOVE || message > WM_XBUTTONDBLCLK || !mouseInput) return false;
  // Client coordinates become dialog coordinates by subtracting the dialog's position.
  POINT point{GET_X_LPARAM(lParam) - x, GET_Y_LPARAM(lParam) - y};
  if (message == WM_LBUTTONUP) {
    // Both bars see every left-button release, wherever the pointer is, before the caption and
    // scroll offsets are applied.
    if (verticalScrollBar) verticalScrollBar->HandleMouse(message, point, wParam, lParam);
    if (horizontalScrollBar) horizontalScrollBar->HandleMouse(message, point, wParam, lParam);
  }
  // The point is then moved below the caption and shifted by the scroll positions into content
  // coordinates. With a vertical position of 40, a click 10 pixels into the content lands at y 50.
  if (captionShown) point.y -= captionHeight;
  const int hpos = GetHorizontalScroll();
  const int vpos = GetVerticalScroll();
  point.x += hpos;
  point.y += vpos;

  // The focused control sees the mouse first, even outside its own box.
  if (s_focusControl && s_focusControl->dialog == this && s_focusControl->enabled &&
      s_focusControl->HandleMouse(message, point, wParam, lParam))
    return true;

  VlxGUIControl* hit = GetControlAtPoint(point);
  if (hit && hit->enabled) {
    POINT p = point;
    // The bars take view coordinates, as in GetControlAtPoint.
    if (IsBuiltInScrollBar(hit)) {
      p.x -= hpos;
      p.y -= vpos;
    }
    if (hit->HandleMouse(message, p, wParam, lParam)) return true;
  } else if (message == WM_LBUTTONDOWN && s_focusControl && s_focusControl->dialog == this) {
    // A click on empty dialog space takes the focus away.
    s_focusControl->OnFocusOut();
    s_focusControl = nullptr;
  }
  // The hover is updated only for moves that no control used.
  if (message == WM_MOUSEMOVE) OnMouseMove(point);
  return false;
}

// --- appearance and resources ---

void VlxGUIDialog::SetBackgroundColors(std::uint32_t topLeft, std::uint32_t topRight, std::uint32_t bottomLeft,
                                       std::uint32_t bottomRight) {
  backgroundColors[0] = topLeft;
  backgroundColors[1] = topRight;
  backgroundColors[2] = bottomLeft;
  backgroundColors[3] = bottomRight;
}

HRESULT VlxGUIDialog::BindSlot(VlxArray<int>* table, std::uint32_t slot, int node) {
  // Pads the table with -1 up to the slot, then stores the manager's index. Slot 3 on an empty
  // table gives -1, -1, -1, node.
  while (table->GetCount() <= slot) {
    if (!TryAdd(table, -1)) return E_OUTOFMEMORY;
  }
  (*table)[slot] = node;
  return 0;
}

HRESULT VlxGUIDialog::SetFont(std::uint32_t slot, const char* face, int fontHeight, int weight) {
  // Without a manager nothing is bound, and E_FAIL is returned.
  if (!manager) return E_FAIL;
  return BindSlot(&fontIndices, slot, manager->AddFont(face, fontHeight, weight));
}

HRESULT VlxGUIDialog::SetTexture(std::uint32_t slot, IDirect3DTexture9* texture) {
  if (!manager) return E_FAIL;
  return BindSlot(&textureIndices, slot, manager->AddTexture(texture));
}

HRESULT VlxGUIDialog::SetTextureFromFile(std::uint32_t slot, const char* fileName) {
  if (!manager) return E_FAIL;
  return BindSlot(&textureIndices, slot, manager->AddTextureFromFile(fileName));
}

HRESULT VlxGUIDialog::SetTextureFromResource(std::uint32_t slot, const char* resource, HMODULE module) {
  if (!manager) return E_FAIL;
  return BindSlot(&textureIndices, slot, manager->AddTextureFromResource(resource, module));
}

VlxGUIFontNode* VlxGUIDialog::GetFont(std::uint32_t slot) {
  // A slot past the end of the table gives null.
  if (!manager || slot >= fontIndices.GetCount()) return nullptr;
  return manager->GetFontNode(fontIndices[slot]);
}

VlxGUITextureNode* VlxGUIDialog::GetTexture(std::uint32_t slot) {
  if (!manager || slot >= textureIndices.GetCount()) return nullptr;
  return manager->GetTextureNode(textureIndices[slot]);
}

// --- scrolling ---

void VlxGUIDialog::LayoutScrollBars() {
  // The vertical bar runs the full height along the right edge and the horizontal bar the full
  // width along the bottom, so the two meet over the corner.
  if (verticalScrollBar) {
    verticalScrollBar->SetLocation(width - verticalScrollBarWidth, 0);
    verticalScrollBar->SetSize(verticalScrollBarWidth, height);
  }
  if (horizontalScrollBar) {
    horizontalScrollBar->SetLocation(0, height - horizontalScrollBarHeight);
    horizontalScrollBar->SetSize(width, horizontalScrollBarHeight);
  }
}

void VlxGUIDialog::UpdateScrollBars() {
  int extentX = 0, extentY = 0;
  // The content extent is the farthest right and bottom edge of the visible content controls, plus
  // any extra space requested.
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    VlxGUIControl* c = controls[i];
    if (!c || IsBuiltInScrollBar(c) || !c->visible) continue;
    extentX = std::max(extentX, c->x + c->width);
    extentY = std::max(extentY, c->y + c->height);
  }
  struct Axis {
    VlxGUIScrollBar* bar;
    int size;
    int extent;
  } axes[2] = {{horizontalScrollBar, width, extentX + extraContentWidth},
               {verticalScrollBar, height, extentY + extraContentHeight}};
  for (const Axis& a : axes) {
    if (!a.bar) continue;
    // A bar shows only when the content outruns the view. A width of 300 with content reaching 450
    // shows the horizontal bar with track 0 to 450 and a page of 300. Otherwise the bar hides and
    // scrolls back to 0.
    if (a.size < a.extent) {
      a.bar->SetVisible(true);
      a.bar->SetTrackRange(0, a.extent);
      a.bar->pageSize = a.size;
    } else {
      a.bar->SetVisible(false);
      a.bar->position = 0;
    }
    // Runs on both paths so the position and the thumb match the new range and page.
    a.bar->Cap();
    a.bar->UpdateThumbRect();
  }
}
