// A manager of one of the application's generic slots: the third and
// fifth slots, the scene manager and the update manager. The application
// hands each its collaborators with SetParam, then starts and stops it.
#pragma once

#include "framework/VlxBaseObject.h"
#include "platform/win32/ResultCodes.h"

class VlxBaseManager : public VlxBaseObject {
 public:
  // Once while the application is created; a negative result stops it.
  virtual HRESULT Init() = 0;
  // Once while the application shuts its managers down.
  virtual HRESULT Shutdown() = 0;
  // A collaborator for the manager: what each kind means is the manager's
  // own (the scene and update managers take 1 and 2). Others are ignored.
  virtual void SetParam(int kind, void* value) {
    (void)kind;
    (void)value;
  }
};
