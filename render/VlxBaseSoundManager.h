// The interface a sound manager implements; the framework ships none.
#pragma once

#include "framework/VlxBaseObject.h"

class VlxBaseSoundManager : public VlxBaseObject {
 public:
  ~VlxBaseSoundManager() override = default;

  virtual int Init() = 0;
  virtual int Shutdown() = 0;
};
