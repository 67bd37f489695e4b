/*
 * Draws the square as one four-colour rectangle, through its own effect when it has one. It passes
 * device loss and reset on to that effect and releases the effect when destroyed.
 */
#include "ui/GUIColorChangeBackground1.h"

#include "render/VlxEffect.h"
#include "render/VlxGUIDialog.h"

GUIColorChangeBackground1::GUIColorChangeBackground1(VlxGUIDialog* dialog, _VlxEffect* effect)
    : VlxGUIControl(dialog), m_effect(effect) {
  type = kType;
}

GUIColorChangeBackground1::~GUIColorChangeBackground1() {
  if (m_effect) m_effect->Release();
}

void GUIColorChangeBackground1::Render(VlxBaseVideoManager*, float) {
  if (!visible || !dialog) return;
  // Only the top-right corner follows SetColor; both bottom corners stay black whatever the hue.
  const std::uint32_t colors[4] = {0xFFFFFFFFu, m_color, 0xFF000000u, 0xFF000000u};
  // The dialog picks the technique only for the GUI's own effect.
  if (m_effect) m_effect->SetTechnique("RenderSceneDifferentColors");
  dialog->DrawRect(&boundingBox, colors, true, m_effect);
}

void GUIColorChangeBackground1::OnLostDevice() {
  if (m_effect) m_effect->OnLostDevice();
}

void GUIColorChangeBackground1::OnResetDevice() {
  if (m_effect) m_effect->OnResetDevice();
}
