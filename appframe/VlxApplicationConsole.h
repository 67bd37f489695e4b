// The application skeleton without windows: the base Create, Destroy and
// Frame, run by the base main loop.
#pragma once

#include "appframe/VlxBaseApplication.h"

class VlxApplicationConsole : public VlxBaseApplication {
 public:
  // Becomes the process-wide current application (GetCurrentApplication).
  explicit VlxApplicationConsole(const char* name);
  ~VlxApplicationConsole() override;

  // Shuts the managers down; returns 0 whatever that gives.
  HRESULT Destroy() override;
  HRESULT OnCreate() override { return 0; }
  HRESULT OnDestroy() override { return 0; }
};
