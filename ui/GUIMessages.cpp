// Messages and notices: the modal message box every user-level failure is
// shown in, and the fading notices of the information message.
#include "framework/VlxErrorLog.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUI.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIInformationMessage.h"

// The box has no place for a title: the text alone is shown, and the
// title goes to the log so nothing the caller said is lost.
void GUI::ShowMessage(const char* title, const char* text) {
  VLX_LOG(4, "GUI::ShowMessage: %s: %s", title ? title : "", text ? text : "");
  if (processingDialog) processingDialog->visible = false;
  if (!messageBox) return;
  if (auto* s = static_cast<VlxGUIStatic*>(messageBox->GetControlOfType(299, VLX_GUI_STATIC))) s->SetText(text);
  messageBox->visible = true;
}

void GUI::ShowInformation(const char* text, float seconds, int actionControl) {
  if (informationMessage) informationMessage->Add(text, static_cast<int>(seconds), actionControl);
}
