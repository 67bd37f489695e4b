// Small helpers of the panels' code: controls of a dialog by id and kind,
// language texts, numbers read from edit boxes. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/VlxStringTable.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUIListBox.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUISlider.h"
#include "render/VlxGUIStatic.h"

namespace gui_controls {

template <class T>
T* Find(VlxGUIDialog* dialog, int id, std::uint32_t type) {
  return dialog ? static_cast<T*>(dialog->GetControlOfType(id, type)) : nullptr;
}
inline VlxGUIButton* Button(VlxGUIDialog* d, int id) { return Find<VlxGUIButton>(d, id, VLX_GUI_BUTTON); }
inline VlxGUICheckBox* Check(VlxGUIDialog* d, int id) { return Find<VlxGUICheckBox>(d, id, VLX_GUI_CHECKBOX); }
inline VlxGUIRadioButton* Radio(VlxGUIDialog* d, int id) {
  return Find<VlxGUIRadioButton>(d, id, VLX_GUI_RADIOBUTTON);
}
inline VlxGUIEditBox* Edit(VlxGUIDialog* d, int id) { return Find<VlxGUIEditBox>(d, id, VLX_GUI_EDITBOX); }
inline VlxGUIComboBox* Combo(VlxGUIDialog* d, int id) { return Find<VlxGUIComboBox>(d, id, VLX_GUI_COMBOBOX); }
inline VlxGUISlider* Slider(VlxGUIDialog* d, int id) { return Find<VlxGUISlider>(d, id, VLX_GUI_SLIDER); }
inline VlxGUIStatic* Static(VlxGUIDialog* d, int id) { return Find<VlxGUIStatic>(d, id, VLX_GUI_STATIC); }
inline VlxGUIListBox* List(VlxGUIDialog* d, int id) { return Find<VlxGUIListBox>(d, id, VLX_GUI_LISTBOX); }

inline bool IsChecked(VlxGUIDialog* d, int id) {
  VlxGUICheckBox* box = Check(d, id);
  if (!box) box = Radio(d, id);
  return box && box->checked;
}
// Checks a radio, clearing its group, not as a user action.
inline void CheckRadio(VlxGUIDialog* d, int id) {
  if (VlxGUIRadioButton* r = Radio(d, id)) r->SetCheckedInternal(true, true, false);
}
// Sets a box without an event reaching the dispatcher.
inline void SetChecked(VlxGUIDialog* d, int id, bool checked) {
  if (VlxGUICheckBox* b = Check(d, id)) b->SetCheckedInternal(checked, false);
}
inline void Enable(VlxGUIDialog* d, int id, bool enabled) {
  if (VlxGUIControl* c = d ? d->GetControl(id) : nullptr) c->SetEnabled(enabled);
}
inline void Show(VlxGUIControl* c, bool visible) {
  if (c) c->SetVisible(visible);
}
// To press: the control's hot-key action, which reports at once.
inline void Press(VlxGUIControl* c) {
  if (c) c->OnHotkey();
}
inline void SetEditText(VlxGUIDialog* d, int id, const char* text) {
  if (VlxGUIEditBox* e = Edit(d, id)) e->SetText(text);
}
inline const char* EditText(VlxGUIDialog* d, int id) {
  VlxGUIEditBox* e = Edit(d, id);
  return e ? e->GetText() : "";
}

// The text of a language identifier ("" without a table).
inline const char* Text(const char* id) {
  const VlxStringTable* t = GetStringTable();
  return t ? t->Find(id) : "";
}
// A decimal number (sign, digits, point) at the start of the text; 0 when
// it does not start with one.
inline double ReadDecimal(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }
inline long ReadInteger(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }
// `value` printed with `format` (one double conversion) into `out`, then
// trailing zeros cut and a trailing point after them: 30 shows "30", 2.5
// shows "2.5". Texts without a point are left as they are.
inline void PrintTrimmed(char* out, std::size_t size, const char* format, double value) {
  std::snprintf(out, size, format, value);
  if (!std::strchr(out, '.')) return;
  std::size_t n = std::strlen(out);
  while (n > 0 && out[n - 1] == '0') out[--n] = 0;
  if (n > 0 && out[n - 1] == '.') out[--n] = 0;
}

}  // namespace gui_controls
