// What the application object asks of the undo history. The history
// implements it; the application holds it through it.
#pragma once

#include "platform/win32/BaseTypes.h"

class AppHistory {
 public:
  virtual ~AppHistory() = default;
  virtual HRESULT Undo() = 0;
  virtual HRESULT Redo() = 0;
  // Forgets every step and clears the modified flag.
  virtual void Clear() = 0;
};
