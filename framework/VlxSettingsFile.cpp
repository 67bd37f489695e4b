#include "framework/VlxSettingsFile.h"

#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProfileEdit.h"
#include "platform/win32/OsError.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// Numbers in the file always use '.', whatever the C locale says.
locale_t CLocale() {
  static locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

BOOL ReadValue(const char* file, const char* section, const char* key, char* value) {
  GetPrivateProfileStringA(section, key, "", value, VLX_INI_VALUE_SIZE, file);
  return value[0] != '\0';
}

double ToDouble(const char* text) {
  locale_t old = ::uselocale(CLocale());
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

BOOL IniReadInt(const char* file, const char* section, const char* key, int* out) {
  char value[VLX_INI_VALUE_SIZE];
  if (!ReadValue(file, section, key, value)) return 0;
  errno = 0;
  long v = std::strtol(value, nullptr, 10);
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

BOOL IniWriteString(const char* file, const char* section, const char* key, const char* text) {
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
  return WriteNumber(file, section, key, "%f", value);
}

BOOL IniWriteDouble(const char* file, const char* section, const char* key, double value) {
  return WriteNumber(file, section, key, "%f", value);
}

BOOL IniDeleteKey(const char* file, const char* section, const char* key) {
  return WritePrivateProfileStringA(section, key, nullptr, file) ? 1 : 0;
}
