// Conversions between the program's byte text and UTF-16. The "ANSI" code
// page of this program is UTF-8, so CP_ACP and CP_UTF8 convert alike.
#pragma once

#include "platform/win32/Handle.h"  // ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar flag: fail on bytes that are not UTF-8 instead of
// turning them into U+FFFD.
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// Converts `srcBytes` bytes of UTF-8 (-1: up to and including the NUL)
// into UTF-16 units. With dstUnits 0 only the number of units needed is
// returned; otherwise the units written. Invalid sequences become U+FFFD
// (or fail with MB_ERR_INVALID_CHARS). 0 on failure with the last error
// set: ERROR_INVALID_PARAMETER (unknown code page, null source, a
// destination the size asks for that is null), ERROR_INSUFFICIENT_BUFFER
// (nothing useful is promised in dst then), ERROR_NO_UNICODE_TRANSLATION.
// A source of 0 bytes fails with ERROR_INVALID_PARAMETER, as on Windows.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcBytes, WCHAR* dst, int dstUnits);

// Converts `srcUnits` UTF-16 units (-1: up to and including the NUL) into
// UTF-8 bytes; the size rules are those of MultiByteToWideChar. Unpaired
// surrogates become U+FFFD. defaultChar must be null and usedDefaultChar
// null for UTF-8, as on Windows (ERROR_INVALID_PARAMETER otherwise).
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcUnits, char* dst, int dstBytes,
                        const char* defaultChar, BOOL* usedDefaultChar);
