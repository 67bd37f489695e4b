// Reading the language text sources (assets/Languages/*.txt) and writing
// the language file the program loads.
#pragma once

#include <map>
#include <string>
#include <vector>

struct LanguageSource {
  std::string name;                          // from the "language = ..." line
  std::map<std::string, std::string> texts;  // identifier -> UTF-8 text
  std::vector<std::string> order;            // identifiers in file order
};

// Parses one source; on failure returns false with `error` naming the
// line ("file:line: reason").
bool ReadLanguageSource(const std::string& path, LanguageSource* out, std::string* error);

// The language file: "LANG", version 0x10000, 0, the language count L,
// the identifier count I, L names, I identifiers, then I x L texts
// (identifier by identifier, languages in order), each a u32 count of
// UTF-16LE code units and the units. A text missing from a language is
// written empty. False when a text does not fit 511 code units or the file
// cannot be written (it is written under a temporary name and renamed).
bool WriteLanguageFile(const std::string& path, const std::vector<LanguageSource>& languages,
                       const std::vector<std::string>& identifiers, std::string* error);
