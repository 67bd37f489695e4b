/*
 * Builds the settings form's labels and reads zenity's answer back against the printer's
 * capabilities. PrintFormLabel turns every '|' and line feed into a space, so a label can never
 * split or add a field. ParsePrintForm splits the answer on '|' and compares each non-empty field
 * with labels rebuilt the same way from `caps`, so a field matches only a value the form could
 * have offered.
 */
#include "platform/print/PrintForm.h"

#include <cstdlib>
#include <vector>

std::string PrintFormLabel(std::string text) {
  for (char& c : text)
    if (c == '|' || c == '\n') c = ' ';
  return text;
}

std::string PrintFormResolutionLabel(int x, int y) { return std::to_string(x) + " x " + std::to_string(y) + " dpi"; }

namespace {

// Empty parts are kept: "a||b" gives "a", "", "b" and "" gives one empty part, so four parts
// always means exactly three separators.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(sep, from);
    parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return parts;
}

}  // namespace

bool ParsePrintForm(const std::string& answer, const CupsCapabilities& caps, PrintFormChoice* choice) {
  std::vector<std::string> fields = Split(answer, '|');
  if (fields.size() != 4) return false;
  // zenity answers for a list left untouched with a single space.
  for (std::string& f : fields)
    if (f == " ") f.clear();
  PrintFormChoice c;
  if (!fields[0].empty()) {
    // When two media share a label, the last match wins.
    for (const CupsMedia& m : caps.media)
      if (PrintFormLabel(m.label) == fields[0]) c.media = &m;
    if (!c.media) return false;
  }
  if (fields[1] == "Portrait") c.orientation = DMORIENT_PORTRAIT;
  else if (fields[1] == "Landscape") c.orientation = DMORIENT_LANDSCAPE;
  else if (!fields[1].empty()) return false;
  if (!fields[2].empty()) {
    for (const CupsResolution& r : caps.resolutions)
      if (PrintFormResolutionLabel(r.x, r.y) == fields[2]) c.resolution = &r;
    if (!c.resolution) return false;
  }
  if (!fields[3].empty()) {
    char* end = nullptr;
    const long copies = std::strtol(fields[3].c_str(), &end, 10);
    // A value out of range or with trailing text leaves copies at 0 (keep) and does not fail the
    // parse: "3x" stops at 'x', so *end is not '\0'.
    if (end != fields[3].c_str() && *end == '\0' && copies >= 1 && copies <= caps.copiesMax) c.copies = int(copies);
  }
  *choice = c;
  return true;
}
