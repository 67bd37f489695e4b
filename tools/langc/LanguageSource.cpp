/*
 * Parses "identifier = text" language sources into LanguageSource records and packs several of
 * them into one binary language file. ReadLanguageSource trims each line, skips blanks and '#'
 * lines, unescapes the value, keeps the "language" line as the name and records every other key in
 * both the map and the order list. WriteLanguageFile encodes names, identifiers and the
 * identifier-by-language texts as counted UTF-16LE strings through Counted. It then writes the
 * bytes to a ".part" file and renames that over the target.
 */
#include "tools/langc/LanguageSource.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool Unescape(const std::string& in, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      *out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case '\\': *out += '\\'; break;
      case 's': *out += ' '; break;
      default: return false;
    }
  }
  return true;
}

// Only lowercase letters, digits and underscores; "Gui_x" fails because of the capital.
bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// UTF-8 to UTF-16 code units; false for malformed UTF-8.
bool ToUtf16(const std::string& s, std::u16string* out) {
  out->clear();
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int extra;
    // The lead byte sets how many continuation bytes follow. For "é" (C3 A9): cp = 0xC3 & 0x1F =
    // 3, then (3 << 6) | 0x29 = 0xE9.
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else return false;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    i += extra + 1;
    // Code points above U+FFFF become a surrogate pair. For U+1F600: 0xF600 remains, giving high
    // 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *out += static_cast<char16_t>(0xD800 + (cp >> 10));
      *out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *out += static_cast<char16_t>(cp);
    }
  }
  return true;
}

// Little-endian, lowest byte first.
void U32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool Counted(std::string& out, const std::string& utf8, std::string* error) {
  std::u16string units;
  if (!ToUtf16(utf8, &units)) {
    *error = "malformed UTF-8: " + utf8;
    return false;
  }
  // The limit counts UTF-16 units, so each character outside the basic plane uses two of the 511.
  if (units.size() > 511) {
    *error = "longer than 511 code units: " + utf8.substr(0, 40) + "...";
    return false;
  }
  U32(out, static_cast<std::uint32_t>(units.size()));
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return true;
}

}  // namespace

bool ReadLanguageSource(const std::string& path, LanguageSource* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const std::size_t eq = trimmed.find('=');
    if (eq == std::string::npos) {
      *error = where + "expected \"identifier = text\"";
      return false;
    }
    const std::string key = Trim(trimmed.substr(0, eq));
    std::string text;
    if (!Unescape(Trim(trimmed.substr(eq + 1)), &text)) {
      *error = where + "unknown escape (use \\n, \\t, \\s or \\\\)";
      return false;
    }
    // The name is taken before the identifier check, and a later "language" line replaces the
    // earlier name.
    if (key == "language") {
      out->name = text;
      continue;
    }
    if (!IsIdentifier(key)) {
      *error = where + "\"" + key + "\" is not an identifier (a-z, 0-9, _)";
      return false;
    }
    // Refusing duplicates keeps each key only once in order, which main relies on for the
    // identifier list.
    if (out->texts.count(key)) {
      *error = where + key + " is given twice";
      return false;
    }
    out->texts[key] = text;
    out->order.push_back(key);
  }
  if (out->name.empty()) {
    *error = path + ": no \"language = Name\" line";
    return false;
  }
  return true;
}

bool WriteLanguageFile(const std::string& path, const std::vector<LanguageSource>& languages,
                       const std::vector<std::string>& identifiers, std::string* error) {
  std::string out = "LANG";
  U32(out, 0x10000);
  U32(out, 0);
  U32(out, static_cast<std::uint32_t>(languages.size()));
  U32(out, static_cast<std::uint32_t>(identifiers.size()));
  for (const LanguageSource& l : languages)
    if (!Counted(out, l.name, error)) return false;
  for (const std::string& id : identifiers)
    if (!Counted(out, id, error)) return false;
  for (const std::string& id : identifiers) {
    for (const LanguageSource& l : languages) {
      auto it = l.texts.find(id);
      // A language without this identifier gets an empty text. On failure the error is prefixed
      // with the language and the identifier.
      if (!Counted(out, it == l.texts.end() ? std::string() : it->second, error)) {
        *error = l.name + " " + id + ": " + *error;
        return false;
      }
    }
  }
  // The ".part" file takes the write, so a failed write leaves any existing file at path as it
  // was.
  const std::string part = path + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Flushing reports a failed write as well, since the stream state from write carries over.
    if (!file.flush()) {
      *error = part + ": cannot be written";
      return false;
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    *error = path + ": cannot be replaced";
    std::remove(part.c_str());
    return false;
  }
  return true;
}
