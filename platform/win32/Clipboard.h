// The desktop clipboard for text (SDL's clipboard, UTF-8 on the desktop,
// UTF-16 to the program as CF_UNICODETEXT in GlobalAlloc blocks).
//
// As on Windows: one thread opens the clipboard at a time, naming a
// window (or none); EmptyClipboard clears it; data is handed over with
// SetClipboardData and then belongs to the clipboard. A clipboard opened
// without a window has no owner after EmptyClipboard, and SetClipboardData
// then fails: callers that put data on the clipboard open it with a window.
#pragma once

#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Handle.h"  // ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Opens the clipboard for the calling thread with `owner` (may be null).
// FALSE (ERROR_ACCESS_DENIED) when another thread has it open; opening it
// again on the same thread succeeds and takes the new owner.
BOOL OpenClipboard(HWND owner);

// Closes it. FALSE (ERROR_CLIPBOARD_NOT_OPEN) when the calling thread
// has not opened it. Data read with GetClipboardData stays valid until
// the clipboard changes or is next opened.
BOOL CloseClipboard();

// Clears the desktop clipboard and frees the blocks it held; the opener
// becomes the owner. FALSE (ERROR_CLIPBOARD_NOT_OPEN) when not open.
BOOL EmptyClipboard();

// Hands `data` (a GlobalAlloc block holding NUL-terminated UTF-16 for
// CF_UNICODETEXT) to the clipboard and puts its text on the desktop
// clipboard. On success the block belongs to the clipboard (the caller
// must not free it) and `data` is returned. Null on failure, the block
// staying the caller's: not open on this thread or opened without a window
// (ERROR_CLIPBOARD_NOT_OPEN), not a GlobalAlloc block (ERROR_INVALID_HANDLE),
// a format other than CF_UNICODETEXT or a null block - delayed rendering is
// not offered - (ERROR_INVALID_PARAMETER), or the desktop refusing the text
// (E_FAIL's Win32 code ERROR_GEN_FAILURE). A block without a terminator is
// read up to its size.
HANDLE SetClipboardData(UINT format, HANDLE data);

// The desktop clipboard's text as a GlobalAlloc block of NUL-terminated
// UTF-16 that belongs to the clipboard (lock it to read it; never free
// it). Null when not open (ERROR_CLIPBOARD_NOT_OPEN), for a format other
// than CF_UNICODETEXT, or when the clipboard holds no text.
HANDLE GetClipboardData(UINT format);
