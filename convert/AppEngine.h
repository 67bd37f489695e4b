// What the application object asks of the conversion engine. The engine
// implements it; the application holds it through it.
#pragma once

#include "platform/win32/BaseTypes.h"

class NovarConvertCallback;

class AppEngine {
 public:
  virtual ~AppEngine() = default;
  virtual void AddCallback(NovarConvertCallback* callback) = 0;
  virtual HRESULT Init() = 0;
  // Runs one whole generation; negative codes are failures.
  virtual HRESULT ProcessNewVariant() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};
