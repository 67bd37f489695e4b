// Events: manual-reset (stay signalled until ResetEvent) or auto-reset
// (one successful wait takes the signal).
#pragma once

#include "platform/win32/Handle.h"

// A new event; name must be null (named events are not shared across
// processes here; a name fails with ERROR_INVALID_PARAMETER). Null when
// it cannot be created. Close it with CloseHandle.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
