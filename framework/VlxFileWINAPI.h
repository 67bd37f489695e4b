// A file of the file manager on a C-library stream. Opened for writing
// ("wt", "wb"), it writes a new file beside the target and puts it in the
// target's place at Close, so a crash or a full disk never leaves a torn
// file where a good one was.
#pragma once

#include "framework/VlxBaseFile.h"
#include "platform/win32/FileReplace.h"

#include <cstdio>

class VlxFileManagerWINAPI;

class VlxFileWINAPI : public VlxBaseFile {
 public:
  // `manager` supplies the mode text and must outlive the file.
  VlxFileWINAPI(const char* name, int modeIndex, VlxFileManagerWINAPI* manager);
  ~VlxFileWINAPI() override;

  HRESULT Open() override;
  // For a written file: flushes, syncs and renames it into place, unless a
  // write failed, in which case the new file is dropped and the failure
  // returned.
  HRESULT Close() override;
  HRESULT VPrintf(const char* format, std::va_list args) override;
  HRESULT Read(void* buffer, std::size_t elementSize, std::uint32_t count,
               std::uint32_t* read = nullptr) override;
  HRESULT Write(const void* buffer, std::size_t elementSize, std::uint32_t count) override;
  HRESULT Seek(std::int32_t offset, int origin) override;
  HRESULT Tell(std::int32_t* position) override;
  BOOL IsEof() override;

 private:
  HRESULT Fail(int err);

  VlxFileManagerWINAPI* m_manager;
  std::FILE* m_stream = nullptr;
  FileReplace m_replace;
  HRESULT m_writeFailure = S_OK;  // first failed write since Open
};
