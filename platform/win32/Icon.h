// Window icons. The program's icon is a resource lying beside it
// (platform/win32/Resource.h): "Resources/<id>.bmp", a bitmap file of 32
// bits a pixel whose alpha mask keeps the transparency. A window whose
// class names an icon shows it in the desktop's title bar and task list.
#pragma once

#include "platform/win32/BaseTypes.h"

// The icon resource `name` (a number from MAKEINTRESOURCE or a name) of
// the program, made once and kept for the process's life (never freed, as
// Windows keeps shared icons). Null when there is no such bitmap or it
// cannot be read.
HICON LoadIconA(HINSTANCE instance, const char* name);

// The icon's size in pixels; false for a null icon.
bool GetIconSize(HICON icon, int* width, int* height);

// The icon the window shows (its class's); null for none or no window.
HICON GetWindowIcon(HWND hwnd);
