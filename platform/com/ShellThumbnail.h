// The interfaces a file manager uses to get a file's thumbnail from an
// in-process server: IExtractImage (where and how, then the bitmap),
// IPersistFile (which file) and IRunnableTask (the extraction's state).
// Slot orders are COM's; the ids are our own values.
#pragma once

#include "platform/com/Unknown.h"

// GetLocation flags.
constexpr DWORD IEIFLAG_ASYNC = 0x0001;
constexpr DWORD IEIFLAG_CACHE = 0x0002;
constexpr DWORD IEIFLAG_ASPECT = 0x0004;

// IRunnableTask::IsRunning states.
constexpr ULONG IRTIR_TASK_NOT_RUNNING = 0;
constexpr ULONG IRTIR_TASK_RUNNING = 1;
constexpr ULONG IRTIR_TASK_FINISHED = 4;

class IExtractImage : public IUnknown {
 public:
  // Takes the wanted size (and may ask for flags); E_PENDING tells the
  // caller to run Extract, possibly on another thread.
  virtual HRESULT GetLocation(WCHAR* pathBuffer, DWORD bufferSize, DWORD* priority,
                              const SIZE* size, DWORD colorDepth, DWORD* flags) = 0;
  // The thumbnail; the caller owns the bitmap and frees it with DeleteBitmap.
  virtual HRESULT Extract(HBITMAP* bitmap) = 0;

 protected:
  ~IExtractImage() = default;
};

class IPersistFile : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT IsDirty() = 0;
  // `fileName` is a UTF-8 path here.
  virtual HRESULT Load(const char* fileName, DWORD mode) = 0;
  virtual HRESULT Save(const char* fileName, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(const char* fileName) = 0;
  virtual HRESULT GetCurFile(char** fileName) = 0;

 protected:
  ~IPersistFile() = default;
};

class IRunnableTask : public IUnknown {
 public:
  virtual HRESULT Run() = 0;
  virtual HRESULT Kill(BOOL wait) = 0;
  virtual HRESULT Suspend() = 0;
  virtual HRESULT Resume() = 0;
  virtual ULONG IsRunning() = 0;

 protected:
  ~IRunnableTask() = default;
};

inline constexpr IID IID_IExtractImage = {0x6f1a0c10, 0x2b71, 0x4e5d, {0x9a, 0x10, 0x4f, 0x52, 0x56, 0x4c, 0x00, 0x10}};
inline constexpr IID IID_IPersistFile = {0x6f1a0c11, 0x2b71, 0x4e5d, {0x9a, 0x10, 0x4f, 0x52, 0x56, 0x4c, 0x00, 0x11}};
inline constexpr IID IID_IRunnableTask = {0x6f1a0c12, 0x2b71, 0x4e5d, {0x9a, 0x10, 0x4f, 0x52, 0x56, 0x4c, 0x00, 0x12}};
