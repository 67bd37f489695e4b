// Holds an application's render lock for the object's life, taken and left
// through the application's own calls (which know how to give the device up
// while waiting).
#pragma once

#include "appframe/VlxBaseApplication.h"

class RenderLockHold {
 public:
  explicit RenderLockHold(VlxBaseApplication& application) : m_application(application) {
    m_application.EnterRenderLock();
  }
  ~RenderLockHold() { m_application.LeaveRenderLock(); }
  RenderLockHold(const RenderLockHold&) = delete;
  RenderLockHold& operator=(const RenderLockHold&) = delete;

 private:
  VlxBaseApplication& m_application;
};
