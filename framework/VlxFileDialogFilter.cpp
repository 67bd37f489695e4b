/*
 * Builds the dialogs' filter text into one string the object owns and returns a pointer to it,
 * valid until the next Build or the object's end.
 */
#include "framework/VlxFileDialogFilter.h"

#include <cstring>
#include <new>

const char* VlxFileDialogFilter::Build(const VlxArray<VlxFileToOpenFormatDesc, true>& rows) {
  try {
    m_text.clear();
    // A field may lack a NUL; strnlen stops at its 256 bytes.
    auto text = [](const char(&field)[256]) { return std::string(field, strnlen(field, sizeof field)); };
    std::uint32_t first = 0;
    if (rows.GetCount() > 0 && text(rows[0].pattern) == "*!?") {
      m_text += text(rows[0].description);
      m_text += '\0';
      for (std::uint32_t i = 0; i < rows.GetCount(); ++i) {
        m_text += text(rows[i].pattern);
        // Semicolons join the patterns and a NUL ends the row, e.g. "*!?;*.png;*.jpg\0" for three
        // rows.
        m_text += i + 1 < rows.GetCount() ? ';' : '\0';
      }
      first = 1;
    }
    for (std::uint32_t i = first; i < rows.GetCount(); ++i) {
      m_text += text(rows[i].description) + "(" + text(rows[i].pattern) + ")";
      m_text += '\0';
      m_text += text(rows[i].pattern);
      m_text += '\0';
    }
    // This extra NUL closes the list; with no rows it is the only byte.
    m_text += '\0';
    return m_text.data();
  } catch (const std::bad_alloc&) {
    m_text.clear();
    return nullptr;
  }
}
