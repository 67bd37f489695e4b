/*
 * Makes the windowless application the current one while it lives; its Destroy shuts the managers
 * down and always answers 0.
 */
#include "appframe/VlxApplicationConsole.h"

VlxApplicationConsole::VlxApplicationConsole(const char* name) : VlxBaseApplication(name) {
  SetCurrentApplication(this);
}

VlxApplicationConsole::~VlxApplicationConsole() {
  if (GetCurrentApplication() == this) SetCurrentApplication(nullptr);
}

HRESULT VlxApplicationConsole::Destroy() {
  VlxBaseApplication::Destroy();
  return 0;
}
