#include "model/ProjectMessages.h"

#include <cstdio>

#include "framework/VlxStringTable.h"
#include "model/ProjectFileHost.h"

namespace {

const char* Text(const char* identifier) {
  const VlxStringTable* table = GetStringTable();
  const char* text = table ? table->Find(identifier) : "";
  return text && *text ? text : nullptr;
}

void Show(ProjectFileHost& host, const char* text) {
  const char* caption = Text("message_text_error");
  host.ShowMessage(caption ? caption : "message_text_error", text);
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
  char text[1024];
  if (const char* format = Text(identifier))
    std::snprintf(text, sizeof text, format, fileName, number);
  else
    std::snprintf(text, sizeof text, "%s: %s (%d)", identifier, fileName, number);
  Show(host, text);
}

void ShowProjectFileCodeMessage(ProjectFileHost& host, const char* identifier, const char* fileName,
                                std::uint32_t code) {
  char text[1024];
  if (const char* format = Text(identifier))
    std::snprintf(text, sizeof text, format, fileName, code);
  else
    std::snprintf(text, sizeof text, "%s: %s (%08x)", identifier, fileName, code);
  Show(host, text);
}

void ShowProjectCodeMessage(ProjectFileHost& host, const char* identifier, std::int32_t number) {
  char text[1024];
  if (const char* format = Text(identifier))
    std::snprintf(text, sizeof text, format, number);
  else
    std::snprintf(text, sizeof text, "%s (%d)", identifier, number);
  Show(host, text);
}
