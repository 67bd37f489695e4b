// The thumbnail object: told a project file (IPersistFile::Load) and a
// size (IExtractImage::GetLocation), it reads the file's plain header and
// stored preview and hands out the preview scaled to fit that size with its
// proportions kept (IExtractImage::Extract). It never reads the enciphered
// parts. IRunnableTask reports whether an extraction runs.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/com/ShellThumbnail.h"

class CThumbnail final : public IExtractImage, public IPersistFile, public IRunnableTask {
 public:
  // Reference count 0, task state 0; counted in the library's object count
  // until destroyed. Made only by the class factory.
  CThumbnail();

  // IUnknown (shared by the three interfaces). IUnknown and IPersistFile
  // give the IPersistFile pointer; any other id than the three interfaces'
  // gives E_NOINTERFACE.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IExtractImage. GetLocation stores the size, sets *priority to 1 and
  // *flags to IEIFLAG_ASYNC | IEIFLAG_CACHE | IEIFLAG_ASPECT, and answers
  // E_PENDING. Extract reads the file anew each time: S_OK with a bitmap
  // the caller frees with DeleteBitmap, or E_FAIL with *bitmap untouched
  // when the file cannot be read, has no preview or a bad one, no size was
  // asked for, or the bitmap cannot be made.
  HRESULT GetLocation(WCHAR* pathBuffer, DWORD bufferSize, DWORD* priority, const SIZE* size,
                      DWORD colorDepth, DWORD* flags) override;
  HRESULT Extract(HBITMAP* bitmap) override;

  // IPersistFile: Load keeps the UTF-8 path (E_POINTER for null,
  // E_INVALIDARG for one longer than a path can be); IsDirty is S_FALSE;
  // the rest E_NOTIMPL.
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(const char* fileName, DWORD mode) override;
  HRESULT Save(const char* fileName, BOOL remember) override;
  HRESULT SaveCompleted(const char* fileName) override;
  HRESULT GetCurFile(char** fileName) override;

  // IRunnableTask: only IsRunning does anything (the task state).
  HRESULT Run() override;
  HRESULT Kill(BOOL wait) override;
  HRESULT Suspend() override;
  HRESULT Resume() override;
  ULONG IsRunning() override;

 private:
  ~CThumbnail();
  HRESULT ExtractFrom(const std::string& path, SIZE size, HBITMAP* bitmap);

  std::atomic<ULONG> m_refs{0};
  std::atomic<ULONG> m_taskState{IRTIR_TASK_NOT_RUNNING};
  // Guards the size and makes extractions of one object run one at a time.
  std::mutex m_requestLock;
  SIZE m_size{0, 0};
  // Guards the file name. Never held together with the request lock.
  std::mutex m_nameLock;
  std::string m_fileName;
};
