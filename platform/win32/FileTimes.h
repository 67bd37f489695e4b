// File times of a path as Windows reports them (GetFileTime on a file
// opened for its attributes), and the comparisons and local-time breakdown
// that callers of those times need.
#pragma once

#include <ctime>

#include "platform/win32/FileTime.h"
#include "platform/win32/ResultCodes.h"

// The creation and last-write times of the file at `path` (a symbolic link
// is followed). Creation is the file's birth time where the file system
// keeps one, else its last status change. Nothing is opened, so a FIFO or a
// device cannot block. 0 with both filled; E_FAIL (both left alone) when
// the path does not exist or cannot be examined. Either out may be null.
HRESULT GetFileTimes(const char* path, FILETIME* creation, FILETIME* lastWrite);

// A POSIX time as a file time (100 ns since 1601-01-01 UTC); times before
// 1601 become 0.
FILETIME FileTimeFromTimespec(const struct timespec& time);

// -1, 0 or 1 as a is earlier than, equal to or later than b.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// The file time broken down in the local time zone; all zero for a time
// the C library cannot represent.
struct tm FileTimeToLocalTm(const FILETIME& time);
