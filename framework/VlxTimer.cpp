/*
 * Turns the advance of the millisecond multimedia counter into seconds: each Tick stores a step
 * and adds it to the running total.
 */
#include "framework/VlxTimer.h"

#include "platform/win32/Time.h"

VlxTimer::VlxTimer() : m_lastTime(timeGetTime()) {}

int VlxTimer::Tick() {
  const DWORD now = timeGetTime();
  m_step = static_cast<float>(static_cast<DWORD>(now - m_lastTime)) / 1000.0f;
  m_lastTime = now;
  m_total += m_step;
  return 0;
}

float VlxTimer::Restart() {
  m_total = 0.0f;
  Tick();
  return m_step;
}

VlxTimer& GetFrameTimer() {
  static VlxTimer timer;
  return timer;
}

DWORD VlxGetTimerMilliseconds() { return timeGetTime(); }
