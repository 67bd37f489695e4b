// An ini file in memory with the rules of the Windows profile functions:
// section and key names compare without regard to ASCII letter case, names
// and values are trimmed of blanks, one pair of matching outer quotes is
// stripped from a value, and the first of repeated sections or keys wins.
// Lines the program does not touch (comments, unknown text) are kept as
// they were when the document is written back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class IniDocument {
 public:
  // Largest file the reader accepts; a settings file is a few kilobytes.
  static constexpr std::size_t kMaxFileSize = 16u << 20;

  // Replaces the content with the parsed text (UTF-8; a byte-order mark,
  // CR LF line ends and NUL bytes are tolerated). Never fails: any text is
  // some ini file.
  void Parse(std::string_view text);

  // True when the key exists in the section; *value receives its value
  // (trimmed, outer quotes removed), possibly empty.
  bool Get(std::string_view section, std::string_view key, std::string* value) const;

  // Sets or adds the key (adding the section at the end when missing).
  // False, and nothing changed, when a name or the value cannot be stored
  // as one line: a line break in any of them, '=' or a leading '[' or ';'
  // in the key, ']' in the section, blanks around a name, or an empty key.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  // Removes every line of the key in the section; true when one was found.
  bool DeleteKey(std::string_view section, std::string_view key);

  bool HasSection(std::string_view section) const { return FindSection(section) >= 0; }
  // True when a section's name starts with `prefix` (ASCII case ignored).
  bool HasSectionPrefix(std::string_view prefix) const;
  // Adds an empty section at the end; false when the name is not valid
  // (as for Set) or the section exists.
  bool AddSection(std::string_view section);
  // Removes every section of that name with all its lines.
  bool DeleteSection(std::string_view section);

  // The file text: untouched lines as they came, changed lines rewritten.
  std::string Serialize() const;

 private:
  struct Line {
    enum Kind { kOther, kSection, kKey } kind = kOther;
    std::string text;   // the whole line as written, without its line end
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed and unquoted
  };

  int FindSection(std::string_view section) const;
  int FindKey(int sectionLine, std::string_view key) const;

  std::vector<Line> m_lines;
  bool m_finalNewline = true;
  bool m_bom = false;     // the file starts with a UTF-8 byte-order mark
  std::string m_lineEnd;  // "\r" when the file uses CR LF line ends
};

// ASCII case-insensitive equality of names.
bool IniNamesEqual(std::string_view a, std::string_view b);
