/*
 * Sets up the dialog skins: the base binds texture 0 before installing the skin, and the message
 * dialog then lays its font, white captions and static defaults over that.
 */
#include "ui/GUIDialogNewDesign.h"

#include "ui/GUI.h"
#include "ui/GUISkin.h"

void GUIDialogNewDesign::InitDefaultElements() {
  if (m_gui && m_gui->GetTexture()) SetTexture(0, m_gui->GetTexture());
  InstallGUISkin(this);
}

void GUIMessageDialog::InitDefaultElements() {
  GUIDialogNewDesign::InitDefaultElements();
  SetFont(0, "Arial", 16, 400);
  captionElement.textureColor.Init(0xFFFFFFFFu);
  captionElement.SetFont(0, 0xFFFFFFFFu, 17);
  VlxGUIElement e{};
  e.SetFont(0, 0xFFFFFFFFu, 17);
  e.fontColor.states[VLX_GUI_STATE_DISABLED] = 0xC8C8C8C8u;
  SetDefaultElement(VLX_GUI_STATIC, 0, &e);
}
