/*
 * Turns a message identifier into shown text: the language table's text for it is used as a printf
 * format with the file name, a number or both, and the result goes to the host under the error
 * caption. Without a usable text, a fixed fallback format that names the identifier is used
 * instead, so a message is always shown. Every result is cut to the 1024-byte buffer by snprintf.
 */
#include "model/ProjectMessages.h"

#include <cstdio>

#include "framework/VlxStringTable.h"
#include "model/ProjectFileHost.h"

namespace {

// Null stands for no usable text: no table, no entry, or an empty entry. Callers then use their
// fallback.
const char* Text(const char* identifier) {
  const VlxStringTable* table = GetStringTable();
  const char* text = table ? table->Find(identifier) : "";
  return text && *text ? text : nullptr;
}

void Show(ProjectFileHost& host, const char* text) {
  const char* caption = Text("message_text_error");
  // Without a caption text, the identifier itself becomes the caption.
  host.ShowMessage(caption ? caption : "message_text_error", text);
}

// The text with the file name and a number, or `fallback` (identifier,
// file name, number) without a language text.
template <typename Number>
void ShowWithNumber(ProjectFileHost& host, const char* identifier, const char* fileName, Number number,
                    const char* fallback) {
  char text[1024];
  if (const char* format = Text(identifier))
    std::snprintf(text, sizeof text, format, fileName, number);
  else
    std::snprintf(text, sizeof text, fallback, identifier, fileName, number);
  Show(host, text);
}

}  // namespace

void ShowProjectMessage(ProjectFileHost& host, const char* identifier, const char* fileName) {
  char text[1024];
  // The language table checked these texts against ("s") when it loaded.
  if (const char* format = Text(identifier))
    std::snprintf(text, sizeof text, format, fileName);
  else
    std::snprintf(text, sizeof text, "%s: %s", identifier, fileName);
  Show(host, text);
}

void ShowProjectMessage(ProjectFileHost& host, const char* identifier, const char* fileName, std::int32_t number) {
  ShowWithNumber(host, identifier, fileName, number, "%s: %s (%d)");
}

void ShowProjectFileCodeMessage(ProjectFileHost& host, const char* identifier, const char* fileName,
                                std::uint32_t code) {
  // In the fallback, E_OUTOFMEMORY (0x8007000E) shows as 8007000e.
  ShowWithNumber(host, identifier, fileName, code, "%s: %s (%08x)");
}

void ShowProjectCodeMessage(ProjectFileHost& host, const char* identifier, std::int32_t number) {
  char text[1024];
  if (const char* format = Text(identifier))
    std::snprintf(text, sizeof text, format, number);
  else
    std::snprintf(text, sizeof text, "%s (%d)", identifier, number);
  Show(host, text);
}
