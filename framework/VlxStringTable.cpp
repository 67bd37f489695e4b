/*
 * Loads the binary language file into fixed 512-byte UTF-8 slots, one row per language, and
 * answers lookups for the selected language. Load reads the whole file and hands it to LoadBuffer.
 * LoadBuffer checks the header counts against the bytes left, reads names and identifiers through
 * Reader, converts each UTF-16LE text and checks printf texts with VlxCheckFormat. It builds
 * everything in a second table and takes it over only when nothing failed. Constructor and
 * destructor maintain the pointer that GetStringTable returns.
 */
#include "framework/VlxStringTable.h"

#include "framework/VlxErrorLog.h"
#include "framework/VlxRawFile.h"
#include "framework/VlxStringFormats.h"
#include "framework/VlxUtf8Cut.h"

#include <cstring>
#include <new>

namespace {

// Set by each constructor and cleared only by the destructor of the table it names.
VlxStringTable* g_table = nullptr;

// Reads the language file's parts, every one checked against what is left.
class Reader {
 public:
  Reader(const unsigned char* data, std::uint64_t size) : m_data(data), m_size(size) {}
  std::uint64_t Left() const { return m_size - m_at; }
  bool U32(std::uint32_t* v) {
    if (Left() < 4) return false;
    const unsigned char* p = m_data + m_at;
    *v = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
    m_at += 4;
    return true;
  }
  // A counted UTF-16LE text; the units are copied out.
  bool Counted(std::u16string* units, const char** error) {
    std::uint32_t n;
    if (!U32(&n)) {
      *error = "file cut short";
      return false;
    }
    // Tested before the bytes left, so a count such as 0x7FFFFFFF is refused here.
    if (n > 511) {
      *error = "text longer than 511 code units";
      return false;
    }
    if (Left() < std::uint64_t(n) * 2) {
      *error = "file cut short";
      return false;
    }
    units->resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
      (*units)[i] = static_cast<char16_t>(m_data[m_at + 2 * i] | (m_data[m_at + 2 * i + 1] << 8));
    m_at += std::uint64_t(n) * 2;
    return true;
  }

 private:
  const unsigned char* m_data;
  std::uint64_t m_size;
  std::uint64_t m_at = 0;
};

bool ReadWholeFile(const char* path, std::vector<unsigned char>* out, const char** error) {
  VlxRawFile file(path, GENERIC_READ, OPEN_EXISTING);
  if (!file.Open()) {
    *error = "cannot open the file";
    return false;
  }
  ULONGLONG size = file.GetSize();
  // The limit comes before the resize and keeps the size within the DWORD that Read takes.
  if (size > VlxStringTable::kMaxFileSize) {
    *error = "file too large";
    return false;
  }
  out->resize(size);
  DWORD got = 0;
  // An empty file skips the read and yields an empty buffer, which LoadBuffer refuses at the
  // magic. A short read counts as failure.
  if (size && (FAILED(file.Read(out->data(), static_cast<DWORD>(size), &got)) || got != size)) {
    *error = "cannot read the file";
    return false;
  }
  return true;
}

}  // namespace

std::string VlxUtf16ToUtf8(const char16_t* units, std::size_t count, std::size_t maxBytes, bool* cut) {
  std::string out;
  if (cut) *cut = false;
  for (std::size_t i = 0; i < count; ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which the four-byte
      // branch writes as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c == 0) break;  // the text ends at a NUL, as a C string would
    char bytes[4];
    std::size_t n;
    if (c < 0x80) {
      bytes[0] = static_cast<char>(c);
      n = 1;
    } else if (c < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (c >> 18));
      bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
      n = 4;
    }
    // A character that would cross the limit is dropped with everything after it, so no sequence
    // is split. With a limit of 511 and two-byte characters, the result stops at 510 bytes.
    if (out.size() + n > maxBytes) {
      if (cut) *cut = true;
      break;
    }
    out.append(bytes, n);
  }
  return out;
}

VlxStringTable::VlxStringTable() { g_table = this; }

VlxStringTable::~VlxStringTable() {
  // Destroying an older table leaves a newer registered one in place.
  if (g_table == this) g_table = nullptr;
}

VlxStringTable* GetStringTable() { return g_table; }

int VlxStringTable::AddLanguage(const char* name) {
  // A repeated name returns the earlier index, so two file entries share one row.
  for (std::uint32_t i = 0; i < m_languages.GetCount(); ++i)
    if (std::strcmp(m_languages[i].name, name) == 0) return static_cast<int>(i);
  Language l{};
  std::strncpy(l.name, name, kTextSize - 1);
  return static_cast<int>(m_languages.Add(l));
}

int VlxStringTable::AddIdentifier(const char* identifier) {
  for (std::uint32_t i = 0; i < m_identifiers.GetCount(); ++i)
    if (std::strcmp(m_identifiers[i].name, identifier) == 0) return static_cast<int>(i);
  Identifier id{};
  std::strncpy(id.name, identifier, kTextSize - 1);
  return static_cast<int>(m_identifiers.Add(id));
}

void VlxStringTable::SetText(int language, int identifier, const char* text) {
  // Row sizes are fixed by the counts at the first call. Entries added later get no slot, and
  // their SetText calls are ignored.
  if (m_texts.empty()) {
    m_rowLanguages = m_languages.GetCount();
    m_rowIdentifiers = m_identifiers.GetCount();
    m_texts.assign(std::size_t(m_rowLanguages) * m_rowIdentifiers * kTextSize, '\0');
  }
  if (language < 0 || identifier < 0 || static_cast<std::uint32_t>(language) >= m_rowLanguages ||
      static_cast<std::uint32_t>(identifier) >= m_rowIdentifiers)
    return;
  // For example, language 1 and identifier 2 with 3 identifiers per row: (1*3+2)*512 = 2560.
  char* slot = &m_texts[(std::size_t(language) * m_rowIdentifiers + identifier) * kTextSize];
  Utf8CopyCut(slot, kTextSize, text);
}

int VlxStringTable::Load(const char* path) {
  const char* error = nullptr;
  try {
    std::vector<unsigned char> data;
    if (!ReadWholeFile(path, &data, &error)) {
      VlxErrorLog::Instance()->Log(1, "Language file %s: %s", path, error);
      return 0;
    }
    return LoadBuffer(data.data(), data.size(), path);
  } catch (const std::bad_alloc&) {
    VlxErrorLog::Instance()->Log(1, "Language file %s: out of memory", path);
    return 0;
  }
}

int VlxStringTable::LoadBuffer(const void* bytes, std::uint64_t size, const char* path) {
  const char* error = nullptr;
  VlxErrorLog* log = VlxErrorLog::Instance();
  const unsigned char* data = static_cast<const unsigned char*>(bytes);
  try {
    Reader r(data, size);
    std::uint32_t magic = 0, ignored, languages, identifiers;
    // The first 4 bytes must exist before they are compared; an empty or 3-byte buffer fails here.
    if (!r.U32(&magic) || std::memcmp(data, "LANG", 4) != 0) {
      log->Log(1, "Language file %s: not a language file", path);
      return 0;
    }
    if (!r.U32(&ignored) || !r.U32(&ignored) || !r.U32(&languages) || !r.U32(&identifiers)) {
      log->Log(1, "Language file %s: file cut short", path);
      return 0;
    }
    // Counts are signed in the file; every entry takes at least 4 bytes.
    const std::uint64_t L = languages, I = identifiers;
    if (L > std::uint64_t(kMaxLanguages) || I > std::uint64_t(kMaxIdentifiers)) {
      log->Log(1, "Language file %s: %u languages and %u identifiers exceed the table's limits", path,
               languages, identifiers);
      return 0;
    }
    // Each name, identifier and text has at least its 4-byte count, so 2 languages and 3
    // identifiers need (2+3+6)*4 = 44 bytes. The limits above keep this far from overflow.
    if ((L + I + L * I) * 4 > r.Left()) {
      log->Log(1, "Language file %s: counts larger than the file", path);
      return 0;
    }

    // Build into a fresh table so a bad file leaves this one untouched.
    VlxStringTable* const processTable = g_table;
    VlxStringTable fresh;
    g_table = processTable;  // the temporary must not become the process-wide table
    std::vector<int> languageIndex(L), identifierIndex(I);
    std::u16string units;
    for (std::uint64_t k = 0; k < L; ++k) {
      if (!r.Counted(&units, &error)) break;
      languageIndex[k] = fresh.AddLanguage(VlxUtf16ToUtf8(units.data(), units.size(), kTextSize - 1).c_str());
    }
    for (std::uint64_t j = 0; !error && j < I; ++j) {
      if (!r.Counted(&units, &error)) break;
      identifierIndex[j] =
          fresh.AddIdentifier(VlxUtf16ToUtf8(units.data(), units.size(), kTextSize - 1).c_str());
    }
    // Counted after repeats merge. 8 languages of 65536 identifiers give 8*65536*512, exactly the
    // limit, which still passes.
    if (!error && std::uint64_t(fresh.GetLanguageCount()) * fresh.GetIdentifierCount() * kTextSize > kMaxTextBytes)
      error = "too many texts";
    std::size_t formatCount = 0;
    const VlxStringFormat* formats = VlxGetStringFormats(&formatCount);
    for (std::uint64_t j = 0; !error && j < I; ++j) {
      const char* id = fresh.m_identifiers[identifierIndex[j]].name;
      const char* arguments = nullptr;
      // Identifiers missing from the list keep null arguments, and their texts are stored
      // unchecked, whatever '%' they hold.
      for (std::size_t f = 0; f < formatCount; ++f)
        if (std::strcmp(formats[f].identifier, id) == 0) arguments = formats[f].arguments;
      for (std::uint64_t k = 0; k < L; ++k) {
        if (!r.Counted(&units, &error)) break;
        // A count of 0 leaves the slot empty, so Find gives "". With repeated identifiers, a later
        // non-empty text overwrites an earlier one.
        if (units.empty()) continue;
        bool cut = false;
        std::string text = VlxUtf16ToUtf8(units.data(), units.size(), kTextSize - 1, &cut);
        const char* language = fresh.m_languages[languageIndex[k]].name;
        if (cut) log->Log(1, "Language file %s: text %s (%s) cut to %d bytes", path, id, language, kTextSize - 1);
        if (arguments) {
          // Runs on the cut UTF-8 text in every language. The first mismatch sets error, and the
          // outer loop's condition ends the rest.
          if (const char* why = VlxCheckFormat(text.c_str(), arguments)) {
            log->Log(1, "Language file %s: text %s (%s) does not fit its arguments: %s", path, id, language, why);
            error = "a format text does not fit the program's arguments";
            break;
          }
        }
        fresh.SetText(languageIndex[k], identifierIndex[j], text.c_str());
      }
    }
    if (error) {
      log->Log(1, "Language file %s: %s", path, error);
      return 0;
    }
    // Reached only without error. The texts are swapped, so the old ones are destroyed with fresh.
    m_languages = fresh.m_languages;
    m_identifiers = fresh.m_identifiers;
    m_texts.swap(fresh.m_texts);
    m_rowLanguages = fresh.m_rowLanguages;
    m_rowIdentifiers = fresh.m_rowIdentifiers;
    // Callers must select a language again before Find returns texts.
    m_current = -1;
    return 1;
  } catch (const std::bad_alloc&) {
    log->Log(1, "Language file %s: out of memory", path);
    return 0;
  }
}

int VlxStringTable::SelectLanguage(const char* name) {
  if (!name) return 0;
  for (std::uint32_t i = 0; i < m_languages.GetCount(); ++i)
    if (std::strcmp(m_languages[i].name, name) == 0) {
      m_current = static_cast<int>(i);
      return 1;
    }
  return 0;
}

int VlxStringTable::GetCurrentLanguageName(char* out) const {
  if (m_current < 0) return 0;
  std::memcpy(out, m_languages[m_current].name, kTextSize);
  return 1;
}

const char* VlxStringTable::Find(const char* identifier) const {
  // Each way of lacking a row gives "", never null.
  if (!identifier || m_current < 0 || m_texts.empty() || static_cast<std::uint32_t>(m_current) >= m_rowLanguages)
    return "";
  for (std::uint32_t j = 0; j < m_identifiers.GetCount() && j < m_rowIdentifiers; ++j)
    if (std::strcmp(m_identifiers[j].name, identifier) == 0)
      return &m_texts[(std::size_t(m_current) * m_rowIdentifiers + j) * kTextSize];
  return "";
}
