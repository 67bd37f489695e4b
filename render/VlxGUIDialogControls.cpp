// The dialog's creation operations for buttons, check boxes, radio
// buttons, statics and progress bars.
#include <new>

#include "platform/win32/ResultCodes.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIProgressBar.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxGUIStaticColor.h"
#include "render/VlxGUIStaticTexture.h"

namespace {

// Makes a control of type T for `dialog` and hands it out through `out`.
template <class T>
T* Make(VlxGUIDialog* dialog, T** out) {
  // The control is handed out through `out` before the dialog has adopted it, so a caller's
  // pointer is set even when adoption later fails; Refused exists to undo that. A null result from
  // the nothrow new is what the callers turn into E_OUTOFMEMORY.
  T* control = new (std::nothrow) T(dialog);
  if (out) *out = control;
  return control;
}

// Clears *out when the dialog refused (and deleted) the control.
template <class T>
HRESULT Refused(HRESULT hr, T** out) {
  // AdoptControl has already deleted the control by the time this runs, so *out would otherwise be
  // left holding a pointer to freed memory.
  if (out) *out = nullptr;
  return hr;
}

// Location before size, for every creation operation below.
void Place(VlxGUIControl* c, int x, int y, int w, int h) {
  c->SetLocation(x, y);
  c->SetSize(w, h);
}

}  // namespace

HRESULT VlxGUIDialog::AddStatic(int id, const char* text, int x, int y, int w, int h, bool isDefault,
                                VlxGUIStatic** out) {
  // Adoption (InitControl with the type's default elements, append, dialog and id) comes before
  // every setting that follows, so the text, place and flags are applied to a control that already
  // belongs to the dialog.
  VlxGUIStatic* c = Make(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return Refused(hr, out);
  c->SetText(text);
  Place(c, x, y, w, h);
  c->isDefault = isDefault;
  return 0;
}

HRESULT VlxGUIDialog::AddButton(int id, const char* text, int x, int y, int w, int h, std::uint32_t hotkey, bool,
                                VlxGUIButton** out) {
  VlxGUIButton* c = Make(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return Refused(hr, out);
  c->SetCaption(text);
  Place(c, x, y, w, h);
  c->hotkey = hotkey;
  return 0;
}

HRESULT VlxGUIDialog::AddCheckBox(int id, const char* text, int x, int y, int w, int h, bool checked,
                                  std::uint32_t hotkey, bool isDefault, VlxGUICheckBox** out) {
  VlxGUICheckBox* c = Make(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return Refused(hr, out);
  c->SetCaption(text);
  Place(c, x, y, w, h);
  c->hotkey = hotkey;
  c->isDefault = isDefault;
  c->SetCheckedInternal(checked, false);
  return 0;
}

HRESULT VlxGUIDialog::AddRadioButton(int id, std::uint32_t group, const char* text, int x, int y, int w, int h,
                                     bool checked, std::uint32_t hotkey, bool isDefault, VlxGUIRadioButton** out) {
  // The group is set before the checked state is applied, so the state is given to a button that
  // already knows its group.
  VlxGUIRadioButton* c = Make(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return Refused(hr, out);
  c->SetCaption(text);
  c->group = group;
  Place(c, x, y, w, h);
  c->hotkey = hotkey;
  c->SetCheckedInternal(checked, true, false);
  c->isDefault = isDefault;
  c->SetCheckedInternal(checked, true, false);
  return 0;
}

HRESULT VlxGUIDialog::AddStaticColor(int id, std::uint32_t color, int x, int y, int w, int h, bool isDefault,
                                     VlxGUIStaticColor** out) {
  VlxGUIStaticColor* c = Make(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return Refused(hr, out);
  Place(c, x, y, w, h);
  c->isDefault = isDefault;
  c->SetColor(color);
  return 0;
}

HRESULT VlxGUIDialog::AddStaticTexture(int id, int x, int y, int w, int h, const RECT* textureRect, bool isDefault,
                                       VlxGUIStaticTexture** out) {
  VlxGUIStaticTexture* c = Make(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return Refused(hr, out);
  Place(c, x, y, w, h);
  c->isDefault = isDefault;
  // A one-off element rather than a default one: it samples the rectangle of texture slot 0 given
  // by the caller, with an opaque white tint that leaves the texture's colours as they are.
  VlxGUIElement element{};
  element.SetTexture(0, textureRect, 0xFFFFFFFFu);
  // SetElement's result is the operation's result, but by this point the control is already in the
  // dialog and stays there whatever it returns.
  return c->SetElement(0, &element);
}

HRESULT VlxGUIDialog::AddProgressBar(int id, int x, int y, int w, int h, int minimum, int maximum, int value,
                                     bool isDefault, VlxGUIProgressBar** out) {
  VlxGUIProgressBar* c = Make(this, out);
  if (!c) return E_OUTOFMEMORY;
  if (HRESULT hr = AdoptControl(c, id); FAILED(hr)) return Refused(hr, out);
  // The range is set before the value, so SetValue works against the new minimum and maximum
  // rather than the defaults.
  c->SetRange(minimum, maximum);
  Place(c, x, y, w, h);
  c->isDefault = isDefault;
  c->SetValue(value);
  // Runs last because it depends on the size and the value set just above.
  c->UpdateRects();
  return 0;
}
