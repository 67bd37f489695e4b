// The filter text of the file dialogs: pairs of NUL-terminated texts
// (shown text, patterns) ended by an extra NUL.
#pragma once

#include "framework/VlxFileToOpen.h"

#include <string>

class VlxFileDialogFilter {
 public:
  // Builds the text from the rows: with a "*!?" first row, first a combined
  // row (its description; every row's pattern joined by ';', the marker
  // first); then for each other row "description(pattern)" and the
  // pattern. The text lives as long as this object.
  const char* Build(const VlxArray<VlxFileToOpenFormatDesc, true>& rows);
  // Bytes used, the final NUL included.
  int GetLength() const { return static_cast<int>(m_text.size()); }

 private:
  std::string m_text;
};
