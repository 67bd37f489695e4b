/*
 * Fills the box with six equal bands, each a vertical gradient between neighbouring stops of
 * kStops; a hidden control or one without a dialog draws nothing.
 */
#include "ui/GUIColorChangeBackground0.h"

#include "render/VlxGUIDialog.h"

void GUIColorChangeBackground0::Render(VlxBaseVideoManager*, float) {
  if (!visible || !dialog) return;
  static constexpr std::uint32_t kStops[7] = {0xFFFF0000u, 0xFFFF00FFu, 0xFF0000FFu, 0xFF00FFFFu,
                                              0xFF00FF00u, 0xFFFFFF00u, 0xFFFF0000u};
  const float top = static_cast<float>(boundingBox.top);
  const float h = static_cast<float>(boundingBox.bottom - boundingBox.top);
  for (int i = 0; i < 6; ++i) {
    // Edges are computed in float and then truncated, so neighbouring bands share an edge: a box
    // from 0 to 100 splits at 0, 16, 33, 50, 66, 83 and 100.
    const RECT band{boundingBox.left, static_cast<LONG>(top + static_cast<float>(i) * h / 6.0f), boundingBox.right,
                    static_cast<LONG>(top + static_cast<float>(i + 1) * h / 6.0f)};
    const std::uint32_t colors[4] = {kStops[i], kStops[i], kStops[i + 1], kStops[i + 1]};
    dialog->DrawRect(&band, colors, true, nullptr);
  }
}
