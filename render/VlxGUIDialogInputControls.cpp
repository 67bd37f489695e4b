// The dialog's creation operations for combo boxes, sliders, edit boxes and
// list boxes.
#include <new>

#include "platform/win32/ResultCodes.h"
#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUIListBox.h"
#include "render/VlxGUISlider.h"

namespace {

// Makes the control for `dialog` and hands it out through `out`; a refused
// control (deleted by the dialog) is handed out as null.
template <class T>
T* MakeControl(VlxGUIDialog* dialog, T** out) {
  // Each Add operation allocates its control with a non-throwing new, gives it to AdoptControl
  // under the caller's id, and only after adoption succeeds places it and sets its own fields. A
  // failed allocation returns E_OUTOFMEMORY and a failed adoption returns that adoption's code.
  // The out pointer is written at allocation, before adoption, so RefuseControl must clear it on
  // the failure path.
  T* control = new (std::nothrow) T(dialog);
  if (out) *out = control;
  return control;
}

template <class T>
HRESULT RefuseControl(HRESULT hr, T** out) {
  // Clears the pointer written by MakeControl so a caller never keeps a refused control.
  if (out) *out = nullptr;
  return hr;
}

void PlaceControl(VlxGUIControl* c, int x, int y, int w, int h) {
  c->SetLocation(x, y);
  c->SetSize(w, h);
}

}  // namespace

HRESULT VlxGUIDialog::AddComboBox(int id, int x, int y, int w, int h, std::uint32_t hotkeyCode, bool isDefault,
                                  VlxGUIComboBox** out) {
  VlxGUIComboBox* c = MakeControl(this, out);
  if (!c) return E_OUTOFMEMORY;
  // Placement and settings come only after adoption succeeds, so a refused control is never
  // configured.
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return RefuseControl(hr, out);
  PlaceControl(c, x, y, w, h);
  c->hotkey = hotkeyCode;
  c->isDefault = isDefault;
  return 0;
}

HRESULT VlxGUIDialog::AddSlider(int id, int x, int y, int w, int h, int minimum, int maximum, int value,
                                bool isDefault, VlxGUISlider** out) {
  VlxGUISlider* c = MakeControl(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return RefuseControl(hr, out);
  PlaceControl(c, x, y, w, h);
  c->isDefault = isDefault;
  c->SetRange(minimum, maximum);
  c->SetValueInternal(value, value, false);
  // Rects are recomputed last, once placement, range and value are all set.
  c->UpdateRects();
  return 0;
}

HRESULT VlxGUIDialog::AddEditBox(int id, const char* text, int x, int y, int w, int h, bool isDefault,
                                 VlxGUIEditBox** out) {
  VlxGUIEditBox* c = MakeControl(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return RefuseControl(hr, out);
  PlaceControl(c, x, y, w, h);
  c->isDefault = isDefault;
  // A null text leaves the edit box's text as it was.
  if (text) c->SetText(text, false);
  return 0;
}

HRESULT VlxGUIDialog::AddListBox(int id, int x, int y, int w, int h, std::uint32_t style, VlxGUIListBox** out) {
  VlxGUIListBox* c = MakeControl(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return RefuseControl(hr, out);
  PlaceControl(c, x, y, w, h);
  c->SetStyle(style);
  return 0;
}

void VlxGUIDialog::RemoveAllComboBoxItems(int id) {
  // When GetControlOfType returns null, the call does nothing.
  if (auto* combo = static_cast<VlxGUIComboBox*>(GetControlOfType(id, VLX_GUI_COMBOBOX))) combo->RemoveAllItems();
}
