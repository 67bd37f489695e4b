// Progress and abort query from the engine to the application during a
// generation; called on the main thread inside the engine's run.
#pragma once

#include "platform/win32/BaseTypes.h"

class NovarConvertCallback {
 public:
  virtual ~NovarConvertCallback() = default;
  // Draws one frame with the progress (0..1); the result of the scene that
  // it opens again.
  virtual HRESULT OnConvertProgress(float fraction) = 0;
  // Nonzero once the user asked to stop; the engine ends after its step.
  virtual int IsGenerationAborted() = 0;
};
