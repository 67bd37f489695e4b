// Frames are drawn only when the picture can change. Input makes the frame
// loop draw; between inputs, whatever changes the picture on its own (a
// panel sliding, a colour fading, a notice, a blinking caret, the work
// area's preview animation) asks here, each frame it draws, for the next
// frame it needs. A frame in which nobody asks is the last one until the
// next input or the earliest time asked for. Main thread only.
#pragma once

#include <limits>

// The next frame is wanted as soon as it can be drawn: something is still
// moving.
void VlxRequestFrame();

// A frame is wanted once the frame timer's total (GetFrameTimer().GetTime())
// reaches `time` seconds: something changes then (a caret blinks).
void VlxRequestFrameAt(double time);

struct VlxFrameRequests {
  bool now = false;  // VlxRequestFrame was called
  // Seconds of frame-timer time from `time` (the argument of
  // VlxTakeFrameRequests) until the earliest VlxRequestFrameAt; infinity
  // when there was none, 0 when it is already due.
  double after = std::numeric_limits<double>::infinity();
};

// The requests made since the last call, measured from frame-timer time
// `time`; clears them.
VlxFrameRequests VlxTakeFrameRequests(double time);

// Whether VlxRequestFrame was called since the last VlxTakeFrameRequests
// (the frame being drawn still moves something).
bool VlxIsFrameRequested();
