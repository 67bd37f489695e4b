/*
 * Forwards Printf's variable arguments as a va_list to VPrintf.
 */
#include "framework/VlxBaseFile.h"

HRESULT VlxBaseFile::Printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  HRESULT hr = VPrintf(format, args);
  va_end(args);
  return hr;
}
