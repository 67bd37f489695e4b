// Keyboard state, mouse capture, cursor position and cursors.
#pragma once

#include "platform/win32/WindowMessages.h"

// State of a virtual key as of the messages this thread has retrieved:
// high bit (negative result) when down, low bit toggled by each press.
SHORT GetKeyState(int virtualKey);
// Current physical state: high bit when down now.
SHORT GetAsyncKeyState(int virtualKey);

// Mouse input keeps going to hwnd while a button is held outside it.
// Returns the previous capture window.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Cursor position in screen coordinates.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// Standard cursors (the resource names Windows uses).
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);
inline const char* const IDC_IBEAM = reinterpret_cast<const char*>(32513);
inline const char* const IDC_WAIT = reinterpret_cast<const char*>(32514);
inline const char* const IDC_CROSS = reinterpret_cast<const char*>(32515);
inline const char* const IDC_SIZENWSE = reinterpret_cast<const char*>(32642);
inline const char* const IDC_SIZENESW = reinterpret_cast<const char*>(32643);
inline const char* const IDC_SIZEWE = reinterpret_cast<const char*>(32644);
inline const char* const IDC_SIZENS = reinterpret_cast<const char*>(32645);
inline const char* const IDC_SIZEALL = reinterpret_cast<const char*>(32646);
inline const char* const IDC_NO = reinterpret_cast<const char*>(32648);
inline const char* const IDC_HAND = reinterpret_cast<const char*>(32649);

// With a null instance and an IDC_ name a shared standard cursor; other
// names (and any name with an instance) are cursors of the program's
// resources: the cursor file
// "Resources/<id or name>.cur" beside the program (platform/win32/
// Resource.h). Null when there is none or it cannot be read. Cursors are
// shared and live until the process ends.
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
// Makes cursor the mouse cursor (null hides it); returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
// Display counter: the cursor shows while it is 0 or more. Returns it.
int ShowCursor(BOOL show);
