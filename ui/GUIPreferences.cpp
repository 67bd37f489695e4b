// The preferences dialog: filled from the application's preference flags,
// crash-report mode and update type, and applied by its OK button.
#include "model/ConvertInfo.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"

using namespace gui_controls;

// Control ids 547 to 554 follow the order of the flags array, so flag i lands on box 547 + i. The
// report mode and the update type each pick one of three radios: report mode 1 checks 557 and
// update type 0 checks 561. Values outside 0 to 2 leave the radios as they were.
void GUI::FillPreferences() {
  VlxGUIDialog* d = preferencesDialog;
  if (!d || !m_application) return;
  const GUIApplication::Preferences p = m_application->GetPreferences();
  const int flags[8] = {p.floatingMenu,         p.showTransparentBackground, p.invertShiftWhenScale,
                        p.addLayerNamesToReplacingFiles, p.setCanvasByFirstFile, p.antialiasingEnable,
                        p.multimonitor,         p.useSeparateDPI};
  for (int i = 0; i < 8; ++i) SetChecked(d, 547 + i, flags[i] != 0);
  const int mode = m_application->GetReportsSendMode();
  if (mode >= 0 && mode <= 2) CheckRadio(d, 556 + mode);
  const int type = m_application->GetUpdateType();
  if (type >= 0 && type <= 2) CheckRadio(d, 561 + type);
}

void GUI::ApplyPreferences() {
  VlxGUIDialog* d = preferencesDialog;
  if (!d || !m_application) return;
  // Starts from the stored preferences, so fields the dialog does not show keep their values.
  // p.multimonitor is never assigned here, so the running set-up stays in p.
  GUIApplication::Preferences p = m_application->GetPreferences();
  p.floatingMenu = IsChecked(d, 547);
  p.showTransparentBackground = IsChecked(d, 548);
  p.invertShiftWhenScale = IsChecked(d, 549);
  p.addLayerNamesToReplacingFiles = IsChecked(d, 550);
  p.setCanvasByFirstFile = IsChecked(d, 551);
  p.antialiasingEnable = IsChecked(d, 552);
  const int oldSeparate = p.useSeparateDPI;
  p.useSeparateDPI = IsChecked(d, 554);
  bool warned = false;
  // The running program keeps its monitor set-up: the setting is written
  // for the next start only.
  const int multimonitor = IsChecked(d, 553);
  if (multimonitor != p.multimonitor) {
    m_application->WriteMultimonitorSetting(multimonitor);
    ShowMessage(Text("message_text_error"), Text("gui_preferences_need_restart_warning"));
    warned = true;
  }
  m_application->SetPreferences(p);
  // The warned flag keeps this second restart message from showing when the multimonitor change
  // already showed one. Turning separate resolutions on seeds ResolutionAlong from Resolution.
  if (p.useSeparateDPI != oldSeparate) {
    if (p.useSeparateDPI)
      if (ConvertInfo* model = m_application->GetConvertInfo()) model->ResolutionAlong = model->Resolution;
    if (!warned) ShowMessage(Text("message_text_error"), Text("gui_preferences_need_restart_warning"));
  }
  for (int i = 0; i < 3; ++i)
    if (IsChecked(d, 556 + i)) m_application->SetReportsSendMode(i);
  // Reads the update type before the loop below replaces it. The wait text therefore appears only
  // when the old type was 2 and radio 563 is now cleared.
  if (m_application->GetUpdateType() == 2 && !IsChecked(d, 563))
    if (VlxGUIStatic* status = Static(updatesDialog, 626))
      status->SetText(Text("gui_updates_updates_wait_after_change_preferences"));
  for (int i = 0; i < 3; ++i)
    if (IsChecked(d, 561 + i)) m_application->SetUpdateType(i);
  m_application->SaveSettings();
}
