/*
 * Converts between packed ARGB and four floats in red, green, blue, alpha order, and eases an
 * element's current colour toward the colour stored for a GUI state. Blend moves each channel a
 * fraction of the way that depends on elapsed time rather than frame count. It keeps requesting
 * frames until the rounded ARGB equals the target.
 */
#include "render/VlxGUIBlendColor.h"
#include "framework/VlxFrameRequests.h"

#include <cmath>

namespace {
constexpr float kByteScale = 0.003921569f;  // 1/255 in single precision

std::uint32_t ChannelToByte(float c) {
  if (!(c > 0.0f)) return 0;  // also NaN
  if (c >= 1.0f) return 255;
  // Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
}
}  // namespace

void VlxGUIColorToFloats(std::uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) * kByteScale;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) * kByteScale;
  out[2] = static_cast<float>(argb & 0xFF) * kByteScale;
  out[3] = static_cast<float>((argb >> 24) & 0xFF) * kByteScale;
}

// Every state gets the default first, then disabled and hidden overwrite their own slots.
void VlxGUIBlendColor::Init(std::uint32_t defaultColor, std::uint32_t disabledColor, std::uint32_t hiddenColor) {
  for (std::uint32_t& s : states) s = defaultColor;
  states[VLX_GUI_STATE_DISABLED] = disabledColor;
  states[VLX_GUI_STATE_HIDDEN] = hiddenColor;
  // Current starts at the hidden colour, so a new element fades in from it on its first Blend
  // calls.
  VlxGUIColorToFloats(hiddenColor, current);
}

void VlxGUIBlendColor::Blend(std::uint32_t state, float elapsedSeconds, float rate) {
  if (state >= VLX_GUI_STATE_COUNT) return;
  float target[4];
  VlxGUIColorToFloats(states[state], target);
  // At rate 0.7 and one 1/30 s frame, k = 1 - 0.7 = 0.3, so a channel at 0 aiming at 1 reaches
  // 0.3. A second frame brings it to 0.51, the same as one 1/15 s step (1 - 0.49).
  const float k = 1.0f - std::pow(rate, 30.0f * elapsedSeconds);
  for (int i = 0; i < 4; ++i) current[i] = current[i] + (target[i] - current[i]) * k;
  // The fade goes on while the drawn colour is not yet the target's.
  if (GetCurrentArgb() != states[state]) VlxRequestFrame();
}

void VlxGUIBlendColor::SetCurrent(std::uint32_t state) {
  if (state >= VLX_GUI_STATE_COUNT) return;
  VlxGUIColorToFloats(states[state], current);
}

std::uint32_t VlxGUIBlendColor::GetCurrentArgb() const {
  return (ChannelToByte(current[3]) << 24) | (ChannelToByte(current[0]) << 16) | (ChannelToByte(current[1]) << 8) |
         ChannelToByte(current[2]);
}
