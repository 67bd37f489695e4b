// A file time as Windows keeps it: 100-nanosecond intervals since
// 1601-01-01 UTC, split into two 32-bit halves. Project files store these
// eight bytes as they are.
#pragma once

#include "platform/win32/BaseTypes.h"

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);
