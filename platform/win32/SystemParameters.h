// System-wide user settings the user interface reads.
#pragma once

#include "platform/win32/BaseTypes.h"

// Half a caret blink cycle in milliseconds (530, the Windows default).
UINT GetCaretBlinkTime();

constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;

// SPI_GETWHEELSCROLLLINES writes the lines one wheel notch scrolls (3) to
// the UINT at `param`. Other actions, or a null param: FALSE.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* param, UINT winIni);
