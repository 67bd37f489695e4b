// Loads arbitrary bytes as a language file; whatever loads must answer
// lookups with texts of at most 511 bytes, and texts used as formats must
// pass the format check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/VlxStringFormats.h"
#include "framework/VlxStringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VlxStringTable table;
  if (!table.LoadBuffer(data, size, "fuzz")) return 0;
  std::size_t formatCount = 0;
  const VlxStringFormat* formats = VlxGetStringFormats(&formatCount);
  for (std::uint32_t k = 0; k < table.GetLanguageCount(); ++k) {
    if (!table.SelectLanguage(table.GetLanguageName(k))) std::abort();
    for (std::size_t f = 0; f < formatCount; ++f) {
      const char* text = table.Find(formats[f].identifier);
      if (std::strlen(text) > 511) std::abort();
      if (VlxCheckFormat(text, formats[f].arguments)) std::abort();
    }
  }
  return 0;
}
