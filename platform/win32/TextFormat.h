// Text layout flags of DrawText and the font request values of CreateFont,
// shared by every text drawer of the platform layer (the D3DX font today).
#pragma once

#include "platform/win32/BaseTypes.h"

// DrawText format flags.
constexpr DWORD DT_TOP = 0x0;
constexpr DWORD DT_LEFT = 0x0;
constexpr DWORD DT_CENTER = 0x1;
constexpr DWORD DT_RIGHT = 0x2;
constexpr DWORD DT_VCENTER = 0x4;
constexpr DWORD DT_BOTTOM = 0x8;
constexpr DWORD DT_WORDBREAK = 0x10;
constexpr DWORD DT_SINGLELINE = 0x20;
constexpr DWORD DT_EXPANDTABS = 0x40;
constexpr DWORD DT_NOCLIP = 0x100;
constexpr DWORD DT_CALCRECT = 0x400;

// Font weights.
constexpr UINT FW_DONTCARE = 0;
constexpr UINT FW_THIN = 100;
constexpr UINT FW_LIGHT = 300;
constexpr UINT FW_NORMAL = 400;
constexpr UINT FW_MEDIUM = 500;
constexpr UINT FW_SEMIBOLD = 600;
constexpr UINT FW_BOLD = 700;
constexpr UINT FW_HEAVY = 900;

// Character sets.
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD SYMBOL_CHARSET = 2;
constexpr DWORD RUSSIAN_CHARSET = 204;

// Output precision, quality.
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD OUT_TT_PRECIS = 4;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DRAFT_QUALITY = 1;
constexpr DWORD PROOF_QUALITY = 2;
constexpr DWORD NONANTIALIASED_QUALITY = 3;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD CLEARTYPE_QUALITY = 5;

// Pitch (low two bits) and family (high nibble).
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FIXED_PITCH = 1;
constexpr DWORD VARIABLE_PITCH = 2;
constexpr DWORD FF_DONTCARE = 0x00;
constexpr DWORD FF_ROMAN = 0x10;
constexpr DWORD FF_SWISS = 0x20;
constexpr DWORD FF_MODERN = 0x30;
constexpr DWORD FF_SCRIPT = 0x40;
constexpr DWORD FF_DECORATIVE = 0x50;
