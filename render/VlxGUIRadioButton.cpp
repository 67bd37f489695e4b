/*
 * A check box in a numbered group. Checking it by hotkey, by click, or through SetCheckedInternal
 * with clearGroup first asks the dialog to uncheck the group, then sends a radio-button-changed
 * event.
 */
#include "render/VlxGUIRadioButton.h"

#include "render/VlxGUIDialog.h"

VlxGUIRadioButton::VlxGUIRadioButton(VlxGUIDialog* owner) : VlxGUICheckBox(owner) { type = VLX_GUI_RADIOBUTTON; }

void VlxGUIRadioButton::SetCheckedInternal(bool value, bool clearGroup, bool userTriggered) {
  if (value && clearGroup && dialog) dialog->ClearRadioButtonGroup(group);
  checked = value;
  if (dialog) dialog->SendEvent(VLX_GUI_EVENT_RADIOBUTTON_CHANGED, userTriggered, this);
}

void VlxGUIRadioButton::ClickByUser() {
  if (dialog) dialog->ClearRadioButtonGroup(group);
  checked = !checked;  // unchecked by the clearing: this checks it
  if (dialog) dialog->SendEvent(VLX_GUI_EVENT_RADIOBUTTON_CHANGED, true, this);
}

void VlxGUIRadioButton::OnHotkey() {
  // Focus is requested only when the dialog takes keyboard input; the check happens either way.
  if (dialog && dialog->keyboardInput) dialog->RequestFocus(this);
  SetCheckedInternal(true, true, true);
}
