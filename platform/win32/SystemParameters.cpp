/*
 * Gives fixed values: a 530 ms caret blink time, and 3 lines per wheel notch.
 */
#include "platform/win32/SystemParameters.h"

UINT GetCaretBlinkTime() { return 530; }

BOOL SystemParametersInfoA(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWHEELSCROLLLINES || !param) return FALSE;
  *static_cast<UINT*>(param) = 3;
  return TRUE;
}
