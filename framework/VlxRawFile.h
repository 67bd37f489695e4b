// A plain file for large binary data (TIFF and PSD outputs, project files,
// image inputs): 64-bit sizes and offsets, a full-disk result and
// memory-mapped views. Opened with CREATE_ALWAYS or TRUNCATE_EXISTING for
// writing, the data goes to a new file beside the target that replaces it
// at Close, so an existing file survives a crash or a failed write.
#pragma once

#include "platform/win32/FileReplace.h"
#include "platform/win32/ResultCodes.h"

#include <cstdint>
#include <string>

// Access, creation and seek values of the constructor and Seek.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD CREATE_NEW = 1;         // fails when the file exists
constexpr DWORD CREATE_ALWAYS = 2;      // new content replaces any file
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;        // opens, or creates an empty file
constexpr DWORD TRUNCATE_EXISTING = 5;  // must exist; new content replaces it
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

class VlxRawFile {
 public:
  // Stores the arguments (the whole path); nothing touches the disk until
  // Open.
  VlxRawFile(const char* path, DWORD desiredAccess, DWORD creationDisposition,
             DWORD flagsAndAttributes = FILE_ATTRIBUTE_NORMAL);
  VlxRawFile(const VlxRawFile&) = delete;
  VlxRawFile& operator=(const VlxRawFile&) = delete;
  // Unmaps a view still mapped, then Close.
  ~VlxRawFile();

  // 1 when open, 0 otherwise; GetLastError tells why (ERROR_FILE_NOT_FOUND,
  // ERROR_ALREADY_EXISTS for CREATE_NEW, ...). Sharing is not restricted.
  BOOL Open();
  // Returns Finish() == S_OK ? 1 : 0 (1 when nothing was open).
  BOOL Close();
  // Closes and, for a replacing write, syncs and renames the new file over
  // the target. When a write failed since Open, or the data cannot reach
  // the disk, the new file is dropped, the old one kept and the failure
  // returned (STG_E_MEDIUMFULL for a full disk).
  HRESULT Finish();
  // Closes without replacing anything: a new file is dropped and the
  // target kept as it was. For writers that fail in ways Write does not see.
  void Abandon();
  BOOL IsOpen() const { return m_fd >= 0 ? 1 : 0; }
  // The POSIX descriptor, -1 when closed.
  int GetHandle() const { return m_fd; }
  // The full 64-bit size; 0 when closed or unknown.
  ULONGLONG GetSize() const;

  // S_OK with *read < count at the end of the file; E_FAIL on a read error.
  HRESULT Read(void* buffer, DWORD count, DWORD* read = nullptr);
  // S_OK only when every byte was written; STG_E_MEDIUMFULL for a full
  // disk or quota, E_FAIL otherwise. *written receives what did arrive.
  HRESULT Write(const void* buffer, DWORD count, DWORD* written = nullptr);
  // method FILE_BEGIN, FILE_CURRENT or FILE_END; nonzero on success.
  BOOL Seek(LONGLONG distance, LONGLONG* newPosition = nullptr, DWORD method = FILE_BEGIN);
  static LONGLONG MakeFileOffset(DWORD value) { return static_cast<LONGLONG>(value); }

  // Maps `size` bytes from `offset` read/write and returns the byte at
  // `offset`; the file grows when it is shorter. With no file open the view
  // is private anonymous memory. Null when a view is already mapped, the
  // file is not open for reading and writing, or the mapping fails. A size
  // of 0 maps to the end of the file.
  void* MapView(ULONGLONG offset, DWORD size);
  void UnmapView();

 private:
  std::string m_path;
  DWORD m_access;
  DWORD m_disposition;
  DWORD m_flags;
  int m_fd = -1;
  FileReplace m_replace;
  HRESULT m_writeFailure = S_OK;
  void* m_view = nullptr;       // start of the mapping (page aligned)
  std::uint64_t m_viewStart = 0;
  std::size_t m_viewSize = 0;   // bytes mapped from m_view
};
