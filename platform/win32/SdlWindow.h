// Internal to the platform layer (includes SDL): the SDL side of windows,
// for the OpenGL device and the other stand-ins that draw into windows.
#pragma once

#include <SDL.h>

#include "platform/win32/BaseTypes.h"

// Initialises SDL's video subsystem once per process and makes the
// calling thread the user-interface thread. Call it before setting SDL_GL
// attributes that must hold for windows created later. False when SDL has
// no video driver (SDL_GetError tells why).
bool EnsureSdlVideo();

// Whether a window's own pixels (SDL_GetWindowSurface) are the display's
// image itself (X11, the headless driver) rather than a texture SDL draws
// through an OpenGL renderer of its own (Wayland). Only the former may be
// filled in place of drawing into the window with OpenGL.
bool WindowPixelsAreNative();

// The SDL window of hwnd; null for a window that does not exist or the
// desktop. Windows are created with SDL_WINDOW_OPENGL when the driver
// offers OpenGL.
SDL_Window* GetSdlWindow(HWND hwnd);
// The window whose SDL window has this id; null when none.
HWND GetHwndFromSdlWindowId(Uint32 windowId);
