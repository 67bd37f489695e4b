// A radio button: a check box in a group of the dialog; checking one
// unchecks the others of its group. Reports 0x301.
#pragma once

#include "render/VlxGUICheckBox.h"

class VlxGUIRadioButton : public VlxGUICheckBox {
 public:
  explicit VlxGUIRadioButton(VlxGUIDialog* dialog);
  ~VlxGUIRadioButton() override = default;

  // Takes the focus when the dialog has keyboard input; checks itself,
  // clearing the group first (user-triggered).
  void OnHotkey() override;
  using VlxGUICheckBox::SetCheckedInternal;
  // With both `value` and `clearGroup` the group is unchecked first (each
  // member sends 0x301, not user-triggered); then stores the state and
  // sends 0x301.
  virtual void SetCheckedInternal(bool value, bool clearGroup, bool userTriggered);

  std::uint32_t group = 0;  // the radio group within the dialog
  // Space up or a release inside: the group is cleared, then this one is
  // checked (user-triggered); the focus stays.
  void ClickByUser() override;
};
