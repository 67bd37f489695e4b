/*
 * The thumbnail object's COM side. Load keeps a path under the name lock and GetLocation keeps a
 * size under the request lock. Extract copies the path, then holds the request lock while
 * ExtractFrom reads the file's header and preview, builds a bitmap and scales it. Load and
 * GetLocation are expected before Extract; without them the path is empty or the size 0 × 0, and
 * Extract fails.
 */
#include "thumbnail/server/CThumbnail.h"

#include <climits>
#include <cstring>

#include "model/ovp/OvpHeader.h"
#include "model/ovp/OvpPreview.h"
#include "model/ovp/OvpSource.h"
#include "platform/com/DibBitmap.h"
#include "thumbnail/server/ObjectCount.h"
#include "thumbnail/server/ThumbnailFit.h"

CThumbnail::CThumbnail() { IncrementObjectCount(); }

CThumbnail::~CThumbnail() { DecrementObjectCount(); }

HRESULT CThumbnail::QueryInterface(REFIID iid, void** out) {
  // Null out is refused before anything is written; otherwise *out is cleared first, so every
  // failure leaves it null.
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // IUnknown gives the same pointer as IPersistFile, so every query for IUnknown on one object
  // returns one identity.
  if (iid == IID_IUnknown || iid == IID_IPersistFile)
    *out = static_cast<IPersistFile*>(this);
  else if (iid == IID_IExtractImage)
    *out = static_cast<IExtractImage*>(this);
  else if (iid == IID_IRunnableTask)
    *out = static_cast<IRunnableTask*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CThumbnail::AddRef() { return m_refs.fetch_add(1) + 1; }

ULONG CThumbnail::Release() {
  const ULONG left = m_refs.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT CThumbnail::GetLocation(WCHAR*, DWORD, DWORD* priority, const SIZE* size, DWORD,
                                DWORD* flags) {
  {
    // This waits on the request lock, so a size change waits for any extraction in progress to
    // finish.
    std::lock_guard<std::mutex> lock(m_requestLock);
    if (size) m_size = *size;
  }
  if (priority) *priority = 1;
  if (flags) *flags = IEIFLAG_ASYNC | IEIFLAG_CACHE | IEIFLAG_ASPECT;
  return E_PENDING;
}

HRESULT CThumbnail::Extract(HBITMAP* bitmap) {
  if (bitmap == nullptr) return E_POINTER;
  m_taskState = IRTIR_TASK_RUNNING;
  std::string path;
  {
    // The name is copied out and its lock released before the request lock is taken, so the two
    // locks are never held together.
    std::lock_guard<std::mutex> lock(m_nameLock);
    path = m_fileName;
  }
  HRESULT hr;
  {
    // Holding the request lock for the whole extraction keeps m_size fixed while it is used and
    // runs one object's extractions one at a time.
    std::lock_guard<std::mutex> lock(m_requestLock);
    hr = ExtractFrom(path, m_size, bitmap);
  }
  m_taskState = IRTIR_TASK_FINISHED;
  return hr;
}

HRESULT CThumbnail::ExtractFrom(const std::string& path, SIZE size, HBITMAP* bitmap) {
  OvpFileSource file;
  if (path.empty() || !file.Open(path)) return E_FAIL;
  OvpHeader header;
  OvpPreview preview;
  if (ReadOvpHeader(file, header) != OvpStatus::Ok ||
      ReadOvpPreview(file, header, preview) != OvpStatus::Ok)
    return E_FAIL;
  SIZE fit;
  // For example, a 150 × 100 preview asked at 96 × 96 fits as 96 × 64.
  if (!FitThumbnail(size, preview.width, preview.height, fit)) return E_FAIL;

  BITMAPINFO info{};
  BITMAPINFOHEADER& h = info.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = static_cast<LONG>(preview.width);
  h.biHeight = -static_cast<LONG>(preview.height);  // rows from the top, as in the file
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  HBITMAP full = CreateDIBitmap(nullptr, &h, CBM_INIT, preview.pixels.data(), &info, DIB_RGB_COLORS);
  if (full == nullptr) return E_FAIL;
  // LR_COPYDELETEORG deletes full once the copy succeeds, so only the failure path deletes it.
  auto* scaled = static_cast<HBITMAP>(CopyImage(full, IMAGE_BITMAP, fit.cx, fit.cy, LR_COPYDELETEORG));
  if (scaled == nullptr) {
    DeleteBitmap(full);  // a failed copy keeps the original
    return E_FAIL;
  }
  *bitmap = scaled;
  return S_OK;
}

HRESULT CThumbnail::GetClassID(CLSID*) { return E_NOTIMPL; }
HRESULT CThumbnail::IsDirty() { return S_FALSE; }

HRESULT CThumbnail::Load(const char* fileName, DWORD) {
  if (fileName == nullptr) return E_POINTER;
  if (std::strlen(fileName) >= PATH_MAX) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(m_nameLock);
  m_fileName = fileName;
  return S_OK;
}

HRESULT CThumbnail::Save(const char*, BOOL) { return E_NOTIMPL; }
HRESULT CThumbnail::SaveCompleted(const char*) { return E_NOTIMPL; }
HRESULT CThumbnail::GetCurFile(char**) { return E_NOTIMPL; }

HRESULT CThumbnail::Run() { return E_NOTIMPL; }
HRESULT CThumbnail::Kill(BOOL) { return E_NOTIMPL; }
HRESULT CThumbnail::Suspend() { return E_NOTIMPL; }
HRESULT CThumbnail::Resume() { return E_NOTIMPL; }
ULONG CThumbnail::IsRunning() { return m_taskState; }
