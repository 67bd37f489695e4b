// A reference-counted open file reached through the file manager. Releasing
// the last reference closes it.
#pragma once

#include "framework/VlxBaseObject.h"
#include "platform/win32/ResultCodes.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// Mode index of VlxBaseFileManager::OpenFile: one access value plus one kind.
constexpr int VLX_FILE_TEXT = 1;
constexpr int VLX_FILE_BINARY = 2;
constexpr int VLX_FILE_READ = 4;
constexpr int VLX_FILE_WRITE = 40;   // replaces the file when it is closed
constexpr int VLX_FILE_APPEND = 48;

// Seek origins of VlxBaseFile::Seek.
constexpr int VLX_SEEK_CURRENT = 1;
constexpr int VLX_SEEK_END = 2;
constexpr int VLX_SEEK_SET = 3;

class VlxBaseFile : public VlxBaseObject {
 public:
  VlxBaseFile(const char* name, int modeIndex) : m_name(name ? name : ""), m_modeIndex(modeIndex) {}

  // The last Release closes the file (its result is lost; callers that
  // need to know whether everything reached the disk call Close first).
  void OnFinalRelease() override { Close(); }

  const char* GetName() const { return m_name.c_str(); }
  int GetModeIndex() const { return m_modeIndex; }

  // E_FAIL when already open or the file cannot be opened.
  virtual HRESULT Open() = 0;
  // E_FAIL when not open. For a file opened for writing this is where the
  // data is committed: a failure (STG_E_MEDIUMFULL for a full disk) means
  // the earlier file, if any, is still there unchanged.
  virtual HRESULT Close() = 0;
  // printf into the file. S_OK, or the failure when the text could not be
  // written in full.
  HRESULT Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual HRESULT VPrintf(const char* format, std::va_list args) = 0;
  // Reads up to `count` elements; *read (when given) receives how many
  // whole elements arrived. A short read at the end of the file is S_OK;
  // E_FAIL only for a read error.
  virtual HRESULT Read(void* buffer, std::size_t elementSize, std::uint32_t count,
                       std::uint32_t* read = nullptr) = 0;
  // Writes every element; a short write is a failure (STG_E_MEDIUMFULL on
  // a full disk).
  virtual HRESULT Write(const void* buffer, std::size_t elementSize, std::uint32_t count) = 0;
  // origin: VLX_SEEK_CURRENT, VLX_SEEK_END or VLX_SEEK_SET; E_FAIL for
  // any other value or when the seek fails.
  virtual HRESULT Seek(std::int32_t offset, int origin) = 0;
  // E_FAIL when the position does not fit 32 bits.
  virtual HRESULT Tell(std::int32_t* position) = 0;
  virtual BOOL IsEof() = 0;

 private:
  std::string m_name;
  int m_modeIndex;
};
