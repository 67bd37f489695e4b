/*
 * Turns message identifiers into texts of the current string table and fills those texts as printf
 * formats, each formatting function first checking the format against the argument kinds it
 * passes.
 */
#include "convert/EngineText.h"

#include <cstdio>

#include "framework/VlxStringFormats.h"
#include "framework/VlxStringTable.h"

const char* EngineText(const char* identifier) {
  const VlxStringTable* table = GetStringTable();
  const char* text = table ? table->Find(identifier) : nullptr;
  // An empty text counts as none, so the identifier comes back instead of an empty message.
  return text && *text ? text : identifier;
}

namespace {

// The format when it takes exactly the arguments given, else null.
const char* CheckedFormat(const char* identifier, const char* arguments) {
  const char* format = EngineText(identifier);
  // A nonzero result from VlxCheckFormat is taken as a format whose conversions differ from the
  // argument letters.
  if (VlxCheckFormat(format, arguments)) return nullptr;
  return format;
}

}  // namespace

void EngineFormatInt(char* out, std::size_t size, const char* identifier, int value) {
  // On a mismatch the text goes through "%s", so any conversions in it print literally; snprintf
  // cuts the result to size bytes.
  if (const char* format = CheckedFormat(identifier, "d"))
    std::snprintf(out, size, format, value);
  else
    std::snprintf(out, size, "%s", EngineText(identifier));
}

void EngineFormatIntText(char* out, std::size_t size, const char* identifier, int value, const char* text) {
  if (const char* format = CheckedFormat(identifier, "ds"))
    std::snprintf(out, size, format, value, text);
  else
    std::snprintf(out, size, "%s", EngineText(identifier));
}

void EngineFormatText(char* out, std::size_t size, const char* identifier, const char* text) {
  if (const char* format = CheckedFormat(identifier, "s"))
    std::snprintf(out, size, format, text);
  else
    std::snprintf(out, size, "%s", EngineText(identifier));
}

void EngineFormatTextCode(char* out, std::size_t size, const char* identifier, const char* text, unsigned code) {
  if (const char* format = CheckedFormat(identifier, "sd"))
    std::snprintf(out, size, format, text, code);
  else
    std::snprintf(out, size, "%s", EngineText(identifier));
}
