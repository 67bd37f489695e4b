// Putting a ready picture into a window, for windows that show a fixed
// image (the splash) and paint nothing else; what UpdateLayeredWindow does
// for a layered window.
#pragma once

#include "platform/win32/BaseTypes.h"

// Copies width x height pixels (B, G, R, x in memory, rows `pitch` bytes
// apart, top row first) to the window's top-left corner and shows them.
// The window must have been created with WS_EX_LAYERED at its final size.
// Waits (briefly) until the display has mapped the window, since pixels
// put in before would be lost. FALSE when the window does not exist or the
// display gives it no pixels.
BOOL PaintWindowPixels(HWND hwnd, const void* pixels, int width, int height, int pitch);
