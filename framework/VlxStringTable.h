// The language text table: every text the user sees, by identifier, in the
// languages of "Languages.lng". Loaded once at start on the main thread,
// then only read (from any thread).
//
// Texts are UTF-8, at most 511 bytes. Texts that the program fills in as
// printf formats are checked at load against the arguments the program
// passes (VlxStringFormats.h); a file with a text that does not match is
// refused as a whole, so a stray '%' in a translation cannot crash the
// program and the fault shows at once.
#pragma once

#include "framework/VlxArray.h"

#include <cstdint>
#include <string>
#include <vector>

class VlxStringTable {
 public:
  static constexpr int kTextSize = 512;
  // Limits of a file the table accepts; the program's own file is far below.
  static constexpr int kMaxLanguages = 256;
  static constexpr int kMaxIdentifiers = 65536;
  static constexpr std::uint64_t kMaxFileSize = 64u << 20;
  static constexpr std::uint64_t kMaxTextBytes = 256u << 20;

  struct Language {
    char name[kTextSize];
  };
  struct Identifier {
    char name[kTextSize];
  };

  // Becomes the process-wide table (GetStringTable).
  VlxStringTable();
  ~VlxStringTable();
  VlxStringTable(const VlxStringTable&) = delete;
  VlxStringTable& operator=(const VlxStringTable&) = delete;

  // Reads the language file. 1 on success; 0 when the file cannot be read,
  // does not start with "LANG", or any count, length or name breaks the
  // layout (counts beyond the bytes left, more than kMaxLanguages languages
  // or kMaxIdentifiers identifiers, a text over 511 code units, a file cut
  // short, a printf-format text that does not fit the arguments the
  // program passes). On failure the table is left as it was and the reason
  // is logged. No language is selected by Load.
  int Load(const char* path);
  // The same for a file already in memory; `path` only names it in the log.
  int LoadBuffer(const void* data, std::uint64_t size, const char* path);

  // 1 when a language of exactly that name (case-sensitive) exists: it
  // becomes current. 0 otherwise, keeping the current one.
  int SelectLanguage(const char* name);
  // 1 and the name copied into out (512 bytes); 0 when none is current.
  int GetCurrentLanguageName(char* out) const;

  // The current language's text for the identifier (exact match), "" when
  // the file gave none. An unknown identifier, or no current language,
  // gives "" as well. The pointer stays valid while the table lives.
  const char* Find(const char* identifier) const;

  // Used while loading: index of an equal entry, else the new entry's index.
  int AddLanguage(const char* name);
  int AddIdentifier(const char* identifier);
  // Copies text (cut to 511 bytes on a character boundary) into the slot.
  void SetText(int language, int identifier, const char* text);

  std::uint32_t GetLanguageCount() const { return m_languages.GetCount(); }
  std::uint32_t GetIdentifierCount() const { return m_identifiers.GetCount(); }
  const char* GetLanguageName(std::uint32_t index) const { return m_languages[index].name; }

 private:
  VlxArray<Language, true> m_languages;
  VlxArray<Identifier, true> m_identifiers;
  int m_current = -1;
  // One row per language of kTextSize slots per identifier; empty until the
  // first SetText.
  std::vector<char> m_texts;
  std::uint32_t m_rowLanguages = 0;
  std::uint32_t m_rowIdentifiers = 0;
};

// The process-wide table, null when none exists.
VlxStringTable* GetStringTable();

// Converts UTF-16LE code units to UTF-8 (unpaired surrogates become
// U+FFFD). The result is cut to at most `maxBytes` bytes on a character
// boundary; *cut (when given) tells whether that happened.
std::string VlxUtf16ToUtf8(const char16_t* units, std::size_t count, std::size_t maxBytes, bool* cut = nullptr);
