// The colour editor's saturation and value square: white at the top left,
// the chosen hue at the top right, black along the bottom, drawn with its
// own effect (Effects/GUICustoms.fx), which it owns.
#pragma once

#include <cstdint>

#include "render/VlxGUIControl.h"

class _VlxEffect;

class GUIColorChangeBackground1 : public VlxGUIControl {
 public:
  // Its own control kind, apart from the toolkit's.
  static constexpr std::uint32_t kType = 14;

  // Takes over the reference of `effect` (may be null: then the GUI's
  // effect draws the square).
  GUIColorChangeBackground1(VlxGUIDialog* dialog, _VlxEffect* effect);
  ~GUIColorChangeBackground1() override;

  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  void SetColor(std::uint32_t argb) { m_color = argb; }
  std::uint32_t GetColor() const { return m_color; }
  // Device loss and reset of the effect.
  void OnLostDevice();
  void OnResetDevice();
  _VlxEffect* GetEffect() const { return m_effect; }

 private:
  _VlxEffect* m_effect;
  std::uint32_t m_color = 0xFF0000FFu;
};
