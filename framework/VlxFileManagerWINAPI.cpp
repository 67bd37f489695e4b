/*
 * Builds the table from mode index to C stream mode text, then opens files through it. Each file
 * is handed out as an open, reference-counted VlxFileWINAPI.
 */
#include "framework/VlxFileManagerWINAPI.h"

#include "framework/VlxFileWINAPI.h"

#include <cstring>
#include <new>

// An index is the sum of an access flag and a text/binary flag. Every other index keeps the empty
// text of the zeroed table, which GetModeText and OpenFile treat as no mode.
VlxFileManagerWINAPI::VlxFileManagerWINAPI() {
  std::strcpy(m_modes[VLX_FILE_READ + VLX_FILE_TEXT], "rt");
  std::strcpy(m_modes[VLX_FILE_READ + VLX_FILE_BINARY], "rb");
  std::strcpy(m_modes[VLX_FILE_WRITE + VLX_FILE_TEXT], "wt");
  std::strcpy(m_modes[VLX_FILE_WRITE + VLX_FILE_BINARY], "wb");
  std::strcpy(m_modes[VLX_FILE_APPEND + VLX_FILE_TEXT], "at");
  std::strcpy(m_modes[VLX_FILE_APPEND + VLX_FILE_BINARY], "ab");
}

const char* VlxFileManagerWINAPI::GetModeText(int modeIndex) const {
  if (modeIndex < 0 || modeIndex >= kModeCount) return "";
  return m_modes[modeIndex];
}

HRESULT VlxFileManagerWINAPI::OpenFile(const char* path, int modeIndex, VlxBaseFile** file) {
  if (!file) return E_POINTER;
  *file = nullptr;
  if (!path || GetModeText(modeIndex)[0] == '\0') return E_FAIL;
  // The file reads its mode text back from this manager through the pointer passed here.
  VlxFileWINAPI* f = new (std::nothrow) VlxFileWINAPI(path, modeIndex, this);
  if (!f) return E_OUTOFMEMORY;
  HRESULT hr = f->Open();
  if (FAILED(hr)) {
    // Release drops the only reference, so the file that failed to open is freed.
    f->Release();
    return hr;
  }
  *file = f;
  return S_OK;
}
