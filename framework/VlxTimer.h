// Seconds measured with the multimedia timer. The process-wide frame
// timer is ticked once per frame by the main loop; controls read its total
// for blinking and animation, the work area its step for motion.
#pragma once

#include "platform/win32/BaseTypes.h"

class VlxTimer {
 public:
  VlxTimer();

  // step := seconds since the last tick (an unsigned 32-bit difference, so
  // correct across the wrap of the millisecond counter); total += step.
  // Returns 0.
  int Tick();
  // Clears the total, then ticks; returns the step.
  float Restart();

  // Seconds accumulated since construction or the last Restart.
  float GetTime() const { return m_total; }
  // Seconds of the last tick.
  float GetElapsed() const { return m_step; }

 private:
  DWORD m_lastTime;
  float m_total = 0.0f;
  float m_step = 0.0f;
};

// The process-wide frame timer, made on first use.
VlxTimer& GetFrameTimer();

// The multimedia timer's current value in milliseconds.
DWORD VlxGetTimerMilliseconds();
