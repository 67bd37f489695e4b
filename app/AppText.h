// The current language's text of an identifier, "" before the language
// table exists.
#pragma once

#include "framework/VlxStringTable.h"

inline const char* AppText(const char* identifier) {
  const VlxStringTable* table = GetStringTable();
  return table ? table->Find(identifier) : "";
}
