// Opening a file or address with the desktop's chosen program, through
// xdg-open started with an argument vector (never a shell).
#pragma once

#include "platform/win32/BaseTypes.h"

constexpr int SE_ERR_NOASSOC = 31;

// operation "open" (or null) opens `file` with xdg-open and returns a value
// above 32 once xdg-open started (an address or absolute path goes as it
// is, any other name is made absolute, so nothing reads as an option); it is not waited for. `parameters`,
// `directory` and `show` have no xdg-open counterpart and are ignored.
// Returns ERROR_FILE_NOT_FOUND (2) for an empty name and SE_ERR_NOASSOC
// for another operation or when xdg-open cannot be started.
HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int show);
