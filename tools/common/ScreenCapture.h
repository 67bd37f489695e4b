// Shared by the tools that draw the interface into a window and save what
// they drew: the back buffer read back, a PNG writer, and an enciphered
// asset read from beside the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/BaseTypes.h"

class IDirect3DDevice9;
class VlxVideoManagerDirectGraphics;

// The back buffer (width x height) as ARGB values, row by row; zeros where
// it cannot be read.
std::vector<std::uint32_t> ReadBackBuffer(IDirect3DDevice9* device, int width, int height);
// An opaque RGB PNG of ARGB pixels. False when the file cannot be written.
bool WritePng(const char* path, const std::vector<std::uint32_t>& argb, int width, int height);
// The deciphered bytes of <program folder>/<name>; empty when missing or
// undecipherable.
std::string ReadAssetBesideProgram(const char* name);
// A started video manager drawing into `window` with an A8R8G8B8 back
// buffer of width x height; null when no device can be made.
VlxVideoManagerDirectGraphics* StartVideo(HWND window, int width, int height);
