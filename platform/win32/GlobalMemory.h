// Global memory blocks (GlobalAlloc and friends) as the printer settings and
// the print dialog pass them around. A handle names one heap block that
// remembers its size; movable and fixed blocks behave alike here (nothing is
// ever moved), so GlobalLock simply returns the block's bytes.
#pragma once

#include <cstddef>

#include "platform/win32/BaseTypes.h"

using HGLOBAL = void*;
using SIZE_T = std::size_t;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A new block of `bytes` bytes (zeroed with GMEM_ZEROINIT), or null when
// memory runs out (last error ERROR_NOT_ENOUGH_MEMORY). Zero bytes is allowed.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);

// The block's bytes and one more lock, or null for a null or foreign handle.
void* GlobalLock(HGLOBAL mem);

// Drops one lock. TRUE while locks remain, FALSE when none remain (last
// error ERROR_SUCCESS) or for a bad handle (ERROR_INVALID_HANDLE).
BOOL GlobalUnlock(HGLOBAL mem);

// The block's size in bytes; 0 for a null or foreign handle.
SIZE_T GlobalSize(HGLOBAL mem);

// Frees the block. Null on success (also for a null handle); the handle
// itself when it is not a block of ours.
HGLOBAL GlobalFree(HGLOBAL mem);
