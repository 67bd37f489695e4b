// The file manager over C-library streams.
#pragma once

#include "framework/VlxBaseFileManager.h"

class VlxFileManagerWINAPI : public VlxBaseFileManager {
 public:
  static constexpr int kModeCount = 64;

  VlxFileManagerWINAPI();

  HRESULT Init() override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }
  // E_FAIL (and no disk access) for a mode index without a mode text;
  // otherwise the Open result of the new file.
  HRESULT OpenFile(const char* path, int modeIndex, VlxBaseFile** file) override;

  // The stream mode text of an index ("rt", "wb", ...), "" when none.
  const char* GetModeText(int modeIndex) const;

 private:
  char m_modes[kModeCount][4] = {};
};
