/*
 * Keeps a list of lens entries that loads from and saves to an INI file, one section per lens.
 * LenseSizeForViewDistance turns a lens's pitch into the pitch for a given view distance.
 * SetLenseType copies a named lens into the model, or falls back to a manual setup. Text fields
 * are 512-byte strings, and numbers are parsed from them with atof only when they are used.
 */
#include "model/LensesDatabase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "framework/VlxSettingsFile.h"
#include "framework/VlxUtf8Cut.h"
#include "model/ConvertInfo.h"
#include "platform/win32/ResultCodes.h"

namespace {

// A name longer than its field is cut on a character boundary.
void CopyText(char* out, std::size_t size, const char* text) { Utf8CopyCut(out, size, text); }

// Reads a key into a 512-byte field; the field is left as it is when the
// key is missing or empty.
bool ReadField(const char* file, const char* section, const char* key, char (&field)[512]) {
  char value[VLX_INI_VALUE_SIZE];
  if (!IniReadString(file, section, key, value)) return false;
  CopyText(field, sizeof field, value);
  return true;
}

}  // namespace

LensesDatabase::LensesDatabase(const char* path) : m_path(path ? path : "") {}

int LensesDatabase::Load() {
  // Sections are read as Lense0, Lense1 and so on; the first section without a Name ends the list,
  // and Load then returns 0.
  for (int n = 0;; ++n) {
    char section[32];
    std::snprintf(section, sizeof section, "Lense%d", n);
    DatabaseElement lens{};
    if (!ReadField(m_path.c_str(), section, "Name", lens.Name)) return 0;
    ReadField(m_path.c_str(), section, "PitchSize", lens.PitchSize);
    if (!ReadField(m_path.c_str(), section, "ViewDistance", lens.ViewDistance)) CopyText(lens.ViewDistance, 512, "30");
    ReadField(m_path.c_str(), section, "Angle", lens.Angle);
    int exact = 0;
    // exact starts at 0, and Size and Height are read only for a lens that has ExactData.
    IniReadInt(m_path.c_str(), section, "ExactData", &exact);
    lens.ExactData = exact;
    if (exact) {
      ReadField(m_path.c_str(), section, "Size", lens.Size);
      ReadField(m_path.c_str(), section, "Height", lens.Height);
    }
    m_lenses.Add(lens);
  }
}

HRESULT LensesDatabase::Save() {
  bool written = true;
  const std::uint32_t count = m_lenses.GetCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    const DatabaseElement& lens = m_lenses[i];
    char section[32];
    std::snprintf(section, sizeof section, "Lense%u", i);
    // Each write is tried even after an earlier one fails; any failure makes Save return E_FAIL.
    written &= IniWriteString(m_path.c_str(), section, "Name", lens.Name) != 0;
    written &= IniWriteString(m_path.c_str(), section, "PitchSize", lens.PitchSize) != 0;
    written &= IniWriteString(m_path.c_str(), section, "ViewDistance", lens.ViewDistance) != 0;
    written &= IniWriteString(m_path.c_str(), section, "Angle", lens.Angle) != 0;
    if (lens.ExactData) {
      written &= IniWriteInt(m_path.c_str(), section, "ExactData", lens.ExactData) != 0;
      written &= IniWriteString(m_path.c_str(), section, "Size", lens.Size) != 0;
      written &= IniWriteString(m_path.c_str(), section, "Height", lens.Height) != 0;
    } else {
      // Removing what is not there is no failure worth a word.
      for (const char* key : {"ExactData", "Size", "Height"}) IniDeleteKey(m_path.c_str(), section, key);
    }
  }
  char section[32];
  std::snprintf(section, sizeof section, "Lense%u", count);
  // Deleting the section after the last lens makes the next Load stop at count, because Load ends
  // at the first section without a Name.
  IniDeleteKey(m_path.c_str(), section, nullptr);
  return written ? S_OK : E_FAIL;
}

std::uint32_t LensesDatabase::Add(const DatabaseElement& element) { return m_lenses.Add(element); }

// Matches by address, so only a pointer into this list, such as one from Find, removes anything.
void LensesDatabase::Remove(const DatabaseElement* element) {
  for (std::uint32_t i = 0; i < m_lenses.GetCount(); ++i)
    if (&m_lenses[i] == element) {
      m_lenses.RemoveAt(i);
      return;
    }
}

// Returns the first entry whose Name equals name exactly; name must not be null, which
// SetLenseType ensures.
const LensesDatabase::DatabaseElement* LensesDatabase::Find(const char* name) const {
  for (std::uint32_t i = 0; i < m_lenses.GetCount(); ++i)
    if (std::strcmp(m_lenses[i].Name, name) == 0) return &m_lenses[i];
  return nullptr;
}

double LenseSizeForViewDistance(const LensesDatabase::DatabaseElement& lens, float viewDistance) {
  const double a = std::atof(lens.PitchSize);
  // Without ExactData, the stored pitch is returned for every distance.
  if (!lens.ExactData) return a;
  // The single-precision constants keep results equal to those of files
  // and projects made before.
  const double h = std::atof(lens.Angle) * 0.5 * 0.01745329238474369;
  const double size = std::atof(lens.Size);
  const double d0 = std::atof(lens.ViewDistance) * 10;
  const double d = static_cast<double>(viewDistance * 10.0f);
  // A lens whose numbers make no geometry (no angle, size, pitch or
  // distance) keeps its own pitch instead of dividing by zero.
  const bool usable = std::isfinite(a) && a > 0 && std::isfinite(h) && h > 0 && h < 1.5707963705062866 &&
                      std::isfinite(size) && size > 0 && std::isfinite(d0) && d0 > 0 && std::isfinite(d) && d > 0;
  // The bounds on h keep both sines positive, so focal is positive and finite.
  if (!usable) return a;
  const double focal = (25.4 / size) / (2 * std::sin(h)) * std::sin(1.5707963705062866 - h);
  const double pitch = 25.4 / a;
  // At the stored distance, d equals d0, the factors d0/(focal+d0) and (d+focal)/d cancel, and
  // corrected is 25.4/pitch, which is PitchSize again.
  const double corrected = 25.4 / (pitch * d0 / (focal + d0) / d * (d + focal));
  return std::isfinite(corrected) && corrected > 0 ? corrected : a;
}

void SetLenseType(ConvertInfo& model, const LensesDatabase* database, const char* name) {
  if (!name) name = "";
  // Without a database or a matching name, the name is kept as a manual setup, and the view
  // distance and angle stay as they were.
  const LensesDatabase::DatabaseElement* lens = database ? database->Find(name) : nullptr;
  if (!lens) {
    model.LenseSetupType = ConvertInfo::kLenseSetupManual;
    CopyText(model.LenseType, sizeof model.LenseType, name);
    return;
  }
  CopyText(model.LenseType, sizeof model.LenseType, lens->Name);
  // The model takes the stored name and the lens's view distance and angle; PitchSize is not
  // copied here.
  model.ViewDistance = static_cast<float>(std::atof(lens->ViewDistance));
  model.ViewAngle = static_cast<float>(std::atof(lens->Angle));
  model.LenseSetupType = ConvertInfo::kLenseSetupAuto;
}
