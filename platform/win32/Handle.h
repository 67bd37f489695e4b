// Waitable kernel handles (events, threads): closing and waiting.
#pragma once

#include "platform/win32/BaseTypes.h"

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};

// Drops the handle; the object lives on while a thread still runs or
// another handle refers to it. FALSE (ERROR_INVALID_HANDLE) for a handle
// that is not open.
BOOL CloseHandle(HANDLE h);

// WAIT_OBJECT_0 when h is signalled within ms milliseconds (INFINITE: no
// limit), WAIT_TIMEOUT otherwise, WAIT_FAILED for a bad handle. A
// successful wait on an auto-reset event resets it.
DWORD WaitForSingleObject(HANDLE h, DWORD ms);

// Waits for any (waitAll FALSE: WAIT_OBJECT_0 + index of the first
// signalled) or all of count handles (1..MAXIMUM_WAIT_OBJECTS).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);
