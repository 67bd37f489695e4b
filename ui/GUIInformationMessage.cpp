/*
 * Information notices are queued by Add and shown one at a time by Update, which advances with the
 * elapsed seconds. A queued notice starts only when none is active and the previous one has faded
 * to about zero. Its seconds then count down while visibility rises or falls by 3 per second, and
 * the box is placed between hiddenRect and shownRect in proportion.
 */
#include "ui/GUIInformationMessage.h"

#include <cstring>

#include "framework/VlxFrameRequests.h"
#include "framework/VlxUtf8Cut.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUIStatic.h"

void GUIInformationMessage::Add(const char* text, int seconds, int action) {
  Message m{};
  // A long text (a result's title names its whole path) is cut between
  // characters, never inside one.
  Utf8CopyCut(m.text, sizeof m.text, text);
  m.seconds = seconds;
  m.actionId = action;
  queue.Add(m);
}

void GUIInformationMessage::Update(float elapsed) {
  if (!active && queue.GetCount() > 0 && visibility <= 0.001f) {
    const Message m = queue.RemoveAt(0);
    active = 1;
    remaining = static_cast<float>(m.seconds);
    if (auto* text = static_cast<VlxGUIStatic*>(GetControlOfType(544, VLX_GUI_STATIC))) text->SetText(m.text);
    actionId = m.actionId;
    if (VlxGUIControl* button = GetControlOfType(545, VLX_GUI_BUTTON)) button->SetVisible(m.actionId != 0);
  }
  if (active) {
    remaining -= elapsed;
    visibility += 3.0f * elapsed;
    if (remaining < 0.0f) active = 0;
  } else {
    visibility -= 3.0f * elapsed;
  }
  if (visibility < 0.0f) {
    visibility = 0.0f;
    active = 0;
  } else if (visibility >= 1.0f) {
    visibility = 1.0f;
  }
  // A notice counts down its time on screen in frame steps.
  if (active || visibility > 0.0f || queue.GetCount() > 0) VlxRequestFrame();
  const float v = visibility;
  // For example, visibility 0.5 between a hidden left edge of 0 and a shown one of 100 gives x 50.
  // Width and height are the mixed right and bottom less x and y.
  auto mix = [v](LONG hidden, LONG shown) {
    return static_cast<int>(static_cast<float>(hidden) * (1.0f - v) + static_cast<float>(shown) * v);
  };
  x = mix(hiddenRect.left, shownRect.left);
  y = mix(hiddenRect.top, shownRect.top);
  width = mix(hiddenRect.right, shownRect.right) - x;
  height = mix(hiddenRect.bottom, shownRect.bottom) - y;
  LayoutScrollBars();
}
