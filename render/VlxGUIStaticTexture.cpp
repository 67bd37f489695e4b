/*
 * Draws element 0's skin rectangle over the bounding box, fading its texture and font colours
 * towards the normal state whether the control is enabled or not.
 */
#include "render/VlxGUIStaticTexture.h"

#include "render/VlxGUIDialog.h"

VlxGUIStaticTexture::VlxGUIStaticTexture(VlxGUIDialog* owner) : VlxGUIControl(owner) {
  type = VLX_GUI_STATIC_TEXTURE;
}

// Hidden or without a dialog, nothing is drawn and the colours do not fade.
void VlxGUIStaticTexture::Render(VlxBaseVideoManager*, float elapsedSeconds) {
  if (!visible || !dialog) return;
  VlxGUIElement* e = GetElement(0);
  if (!e) return;
  e->textureColor.Blend(VLX_GUI_STATE_NORMAL, elapsedSeconds, 0.8f);
  e->fontColor.Blend(VLX_GUI_STATE_NORMAL, elapsedSeconds, 0.8f);
  dialog->DrawSprite(e, &boundingBox);
}
