/*
 * Reads and writes typed values in an INI-style settings file on top of the private-profile
 * functions. A missing key and an empty value both read as absent. The numeric readers then return
 * 0 and leave *out untouched. Numbers are parsed and printed in the C locale, so a value written
 * under one locale reads back under another. The range readers build on the plain ones.
 * IniWriteInts sets several keys in one EditProfile pass instead of one write per key.
 */
#include "framework/VlxSettingsFile.h"

#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProfileEdit.h"
#include "platform/win32/OsError.h"

#include <cmath>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Numbers in the file always use '.', whatever the C locale says.
locale_t CLocale() {
  // Created once and kept for the process. uselocale switches only the calling thread, so other
  // threads keep their own locale.
  static locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

BOOL ReadValue(const char* file, const char* section, const char* key, char* value) {
  // The empty default makes an absent key and an empty value look the same. value must hold
  // VLX_INI_VALUE_SIZE bytes.
  GetPrivateProfileStringA(section, key, "", value, VLX_INI_VALUE_SIZE, file);
  return value[0] != '\0';
}

double ToDouble(const char* text) {
  locale_t old = ::uselocale(CLocale());
  // Text that is not a number gives 0 and still counts as read.
  double v = std::strtod(text, nullptr);
  ::uselocale(old);
  return v;
}

BOOL WriteNumber(const char* file, const char* section, const char* key, const char* format, double value) {
  char text[512];
  locale_t old = ::uselocale(CLocale());
  std::snprintf(text, sizeof text, format, value);
  ::uselocale(old);
  return IniWriteString(file, section, key, text);
}

}  // namespace

BOOL IniReadString(const char* file, const char* section, const char* key, char* out) {
  return ReadValue(file, section, key, out);
}

BOOL IniReadPath(const char* file, const char* section, const char* key, char* out, DWORD size) {
  if (!out || size < 2) return 0;
  // Room beyond what the caller holds tells a path that does not fit (the
  // reader cuts only between UTF-8 characters).
  std::string value(2 * std::size_t(size) + 8, '\0');
  // For size 16 the buffer holds 2 x 16 + 8 = 40 bytes, so a stored path of 16 bytes or more is
  // seen whole and rejected rather than returned cut short.
  GetPrivateProfileStringA(section, key, "", value.data(), static_cast<DWORD>(value.size()), file);
  const std::size_t length = std::strlen(value.c_str());
  out[0] = '\0';
  if (length == 0 || length >= size) return 0;
  std::memcpy(out, value.c_str(), length + 1);
  return 1;
}

BOOL IniReadInt(const char* file, const char* section, const char* key, int* out) {
  char value[VLX_INI_VALUE_SIZE];
  if (!ReadValue(file, section, key, value)) return 0;
  errno = 0;
  long v = std::strtol(value, nullptr, 10);
  // strtol saturates at the long limits, and these clamps then bring the result into int range.
  // Where long is 64 bits, 5000000000 becomes INT_MAX.
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *out = static_cast<int>(v);
  return 1;
}

BOOL IniReadFloat(const char* file, const char* section, const char* key, float* out) {
  char value[VLX_INI_VALUE_SIZE];
  if (!ReadValue(file, section, key, value)) return 0;
  *out = static_cast<float>(ToDouble(value));
  return 1;
}

BOOL IniReadDouble(const char* file, const char* section, const char* key, double* out) {
  char value[VLX_INI_VALUE_SIZE];
  if (!ReadValue(file, section, key, value)) return 0;
  *out = ToDouble(value);
  return 1;
}

BOOL IniReadIntInRange(const char* file, const char* section, const char* key, int* out, int low, int high) {
  int v = 0;
  // An out-of-range value returns 0 and leaves *out as it was.
  if (!IniReadInt(file, section, key, &v) || v < low || v > high) return 0;
  *out = v;
  return 1;
}

BOOL IniReadDoubleInRange(const char* file, const char* section, const char* key, double* out, double low,
                          double high) {
  double v = 0;
  // isfinite is needed because nan fails both comparisons and would otherwise pass as in range.
  if (!IniReadDouble(file, section, key, &v) || !std::isfinite(v) || v < low || v > high) return 0;
  *out = v;
  return 1;
}

BOOL IniReadFloatInRange(const char* file, const char* section, const char* key, float* out, double low,
                         double high) {
  double v = 0;
  // The range is checked in double, before narrowing to float.
  if (!IniReadDoubleInRange(file, section, key, &v, low, high)) return 0;
  *out = static_cast<float>(v);
  return 1;
}

BOOL IniWriteString(const char* file, const char* section, const char* key, const char* text) {
  // A null text writes an empty value. Removing the key takes IniDeleteKey, which passes null to
  // the profile writer.
  return WritePrivateProfileStringA(section, key, text ? text : "", file) ? 1 : 0;
}

BOOL IniWriteInt(const char* file, const char* section, const char* key, int value) {
  char text[512];
  std::snprintf(text, sizeof text, "%d", value);
  return IniWriteString(file, section, key, text);
}

BOOL IniWriteInts(const char* file, const char* section,
                  const std::vector<std::pair<std::string, int>>& values) {
  if (!file || !*file || !section) {
    SetLastError(Win32ErrorFromErrno(EINVAL));
    return 0;
  }
  bool refused = false;
  // The loop stops at the first key Set refuses. Then the result is 0 with EINVAL, whatever
  // EditProfile returned.
  const BOOL ok = EditProfile(file, true, [&](IniDocument& doc) {
    for (const auto& [key, value] : values) {
      if (!doc.Set(section, key, std::to_string(value))) {
        refused = true;
        return false;
      }
    }
    return true;
  });
  if (refused) {
    SetLastError(Win32ErrorFromErrno(EINVAL));
    return 0;
  }
  return ok ? 1 : 0;
}

BOOL IniWriteFloat(const char* file, const char* section, const char* key, float value) {
  // The float is promoted to double. %f prints six decimals, so a magnitude below 0.0000005 is
  // written as 0.
  return WriteNumber(file, section, key, "%f", value);
}

BOOL IniWriteDouble(const char* file, const char* section, const char* key, double value) {
  return WriteNumber(file, section, key, "%f", value);
}

BOOL IniDeleteKey(const char* file, const char* section, const char* key) {
  return WritePrivateProfileStringA(section, key, nullptr, file) ? 1 : 0;
}
