// The application's file manager slot: opens VlxBaseFile objects by mode
// index (VLX_FILE_READ/WRITE/APPEND + VLX_FILE_TEXT/BINARY).
#pragma once

#include "framework/VlxBaseFile.h"
#include "framework/VlxBaseObject.h"
#include "platform/win32/ResultCodes.h"

class VlxBaseFileManager : public VlxBaseObject {
 public:
  virtual HRESULT Init() = 0;
  virtual HRESULT Shutdown() = 0;
  // *file is cleared first; on success it receives an open file holding one
  // reference, which the caller Releases.
  virtual HRESULT OpenFile(const char* path, int modeIndex, VlxBaseFile** file) = 0;
};
