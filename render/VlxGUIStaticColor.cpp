/*
 * Fills the bounding box with the control's one ARGB colour through the dialog while it is
 * visible.
 */
#include "render/VlxGUIStaticColor.h"

#include "render/VlxGUIDialog.h"

VlxGUIStaticColor::VlxGUIStaticColor(VlxGUIDialog* owner) : VlxGUIControl(owner) { type = VLX_GUI_STATIC_COLOR; }

void VlxGUIStaticColor::Render(VlxBaseVideoManager*, float) {
  if (visible && dialog) dialog->DrawSolidRect(&boundingBox, color);
}
