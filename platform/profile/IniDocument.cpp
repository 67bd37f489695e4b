/*
 * Parses ini text into a list of lines, each keeping its bytes and, for section headers and keys,
 * a trimmed name and a trimmed, unquoted value. Lookups scan that list in order, so the first
 * matching section wins, and within it the first matching key; FindKey stops at the next header.
 * Edits replace or insert Line entries with rewritten text, while untouched lines keep their
 * bytes. Serialize joins the texts with '\n' and restores the byte-order mark and the final
 * newline as they were parsed; for CR LF files each text keeps its '\r', and new lines end with
 * m_lineEnd.
 */
#include "platform/profile/IniDocument.h"

namespace {

// Strips only spaces, tabs and CR from both ends; an all-blank string gives an empty view.
std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Strips one pair of quotes only when both ends hold the same quote character: "\"abc'" stays as
// it is, and "\"\"" becomes empty.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// LF, CR or NUL would end or cut the stored line when the file is read again, so names and values
// containing any of them are refused.
bool HasLineBreak(std::string_view s) {
  return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos ||
         s.find('\0') != std::string_view::npos;
}

}  // namespace

// Only A-Z are folded; bytes above 127, as in UTF-8, must match exactly.
bool IniNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void IniDocument::Parse(std::string_view text) {
  m_lines.clear();
  m_lineEnd.clear();
  // The mark is remembered for Serialize and removed, so it does not become part of the first
  // line's text.
  m_bom = text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF";
  if (m_bom) text.remove_prefix(3);
  // An empty text counts as ending in a newline, so lines added to a new document end with one.
  m_finalNewline = text.empty() || text.back() == '\n';
  bool inSection = false;
  std::size_t at = 0;
  // The loop stops once at passes the end, so "a\n" yields one line and no empty second line.
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    Line line;
    line.text.assign(raw);  // kept byte for byte, CR included
    if (!raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
      // The line-end style comes from the first line only; later lines keep their own bytes
      // whatever they end with.
      if (m_lines.empty()) m_lineEnd = "\r";
    }
    // A NUL ends what the line says (a C reader would stop there too).
    std::string_view content = raw.substr(0, raw.find('\0'));
    std::string_view t = Trim(content);
    // A '[' starts a header even without ']'; the name then runs to the line's end, and "[ Net ]"
    // is named "Net".
    if (!t.empty() && t.front() == '[') {
      std::size_t close = t.find(']');
      line.kind = Line::kSection;
      line.name.assign(Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      inSection = true;
    } else if (!t.empty() && t.front() != ';' && t.front() != '#' && inSection) {
      std::size_t eq = t.find('=');
      if (eq != std::string_view::npos) {
        line.kind = Line::kKey;
        line.name.assign(Trim(t.substr(0, eq)));
        // The split is at the first '=', so "Eq=a=b" gives the value "a=b".
        line.value.assign(Unquote(Trim(t.substr(eq + 1))));
      }
    }
    m_lines.push_back(std::move(line));
  }
}

int IniDocument::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].kind == Line::kSection && IniNamesEqual(m_lines[i].name, section)) return static_cast<int>(i);
  return -1;
}

int IniDocument::FindKey(int sectionLine, std::string_view key) const {
  for (std::size_t i = sectionLine + 1; i < m_lines.size(); ++i) {
    const Line& l = m_lines[i];
    // The next header ends the section, so a later section of the same name is never searched.
    if (l.kind == Line::kSection) break;
    if (l.kind == Line::kKey && IniNamesEqual(l.name, key)) return static_cast<int>(i);
  }
  return -1;
}

bool IniDocument::Get(std::string_view section, std::string_view key, std::string* value) const {
  // Asked names are trimmed the same way as parsed ones, so " Window " finds [Window].
  section = Trim(section);
  key = Trim(key);
  int s = FindSection(section);
  if (s < 0) return false;
  int k = FindKey(s, key);
  if (k < 0) return false;
  if (value) *value = m_lines[k].value;
  return true;
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Every check runs before anything changes, so a refused call leaves the document untouched.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (key.empty() || Trim(key) != key || Trim(section) != section) return false;
  // key.front() is reached only for a non-empty key, which the line above checks.
  if (key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';' || key.front() == '#')
    return false;
  if (section.find(']') != std::string_view::npos) return false;

  Line line;
  line.kind = Line::kKey;
  line.name.assign(key);
  line.text.assign(key);
  line.text += '=';
  // The value is written as given, so " 4 " is stored with its blanks while Get returns "4".
  line.text.append(value);
  line.text += m_lineEnd;
  // What a reader will see: the same trimming and unquoting as Parse.
  line.value.assign(Unquote(Trim(value)));

  int s = FindSection(section);
  if (s < 0) {
    // Appended lines end with a newline even when the parsed text did not: "[S]\nk=v" becomes
    // "[S]\nk=v\n[T]\nk=v\n".
    if (!m_lines.empty() && !m_finalNewline) m_finalNewline = true;
    Line header;
    header.kind = Line::kSection;
    header.name.assign(section);
    header.text = "[" + std::string(section) + "]" + m_lineEnd;
    m_lines.push_back(std::move(header));
    m_lines.push_back(std::move(line));
    return true;
  }
  int k = FindKey(s, key);
  if (k >= 0) {
    // Keep the key's spelling as the file has it.
    line.name = m_lines[k].name;
    // The line is rebuilt without its old spacing, so "x = 1" becomes "x=10".
    line.text = line.name + "=" + std::string(value) + m_lineEnd;
    m_lines[k] = std::move(line);
    return true;
  }
  // After the last key of the section, before blank lines that follow it.
  std::size_t insert = s + 1;
  for (std::size_t i = s + 1; i < m_lines.size() && m_lines[i].kind != Line::kSection; ++i)
    if (!Trim(m_lines[i].text).empty()) insert = i + 1;
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insert), std::move(line));
  return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  bool found = false;
  int s;
  // Each pass removes the first matching key of the first matching section, until none is left
  // there; keys under a later section of the same name stay.
  while ((s = FindSection(section)) >= 0) {
    int k = FindKey(s, key);
    if (k < 0) break;
    m_lines.erase(m_lines.begin() + k);
    found = true;
  }
  return found;
}

// An empty prefix matches any section.
bool IniDocument::HasSectionPrefix(std::string_view prefix) const {
  for (const Line& l : m_lines)
    if (l.kind == Line::kSection && l.name.size() >= prefix.size() &&
        IniNamesEqual(std::string_view(l.name).substr(0, prefix.size()), prefix))
      return true;
  return false;
}

bool IniDocument::AddSection(std::string_view section) {
  if (HasLineBreak(section) || Trim(section) != section || section.empty() ||
      section.find(']') != std::string_view::npos || FindSection(section) >= 0)
    return false;
  Line header;
  header.kind = Line::kSection;
  header.name.assign(section);
  header.text = "[" + std::string(section) + "]" + m_lineEnd;
  // Lines appended here must end with a newline even when the parsed text had none.
  m_finalNewline = true;
  m_lines.push_back(std::move(header));
  return true;
}

bool IniDocument::DeleteSection(std::string_view section) {
  section = Trim(section);
  bool found = false;
  int s;
  // Removes the header and every line up to the next header, comments and blank lines included,
  // and repeats until no section of that name is left.
  while ((s = FindSection(section)) >= 0) {
    std::size_t end = s + 1;
    while (end < m_lines.size() && m_lines[end].kind != Line::kSection) ++end;
    m_lines.erase(m_lines.begin() + s, m_lines.begin() + static_cast<std::ptrdiff_t>(end));
    found = true;
  }
  return found;
}

std::string IniDocument::Serialize() const {
  std::string out = m_bom ? "\xEF\xBB\xBF" : "";
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    out += m_lines[i].text;
    // A '\n' goes between lines, and after the last line only when m_finalNewline is set; any '\r'
    // is already part of the text.
    if (i + 1 < m_lines.size() || m_finalNewline) out += '\n';
  }
  return out;
}
