#include "framework/VlxFileDialogDirectory.h"

#include "framework/VlxSettingsFile.h"

#include <cstring>

namespace {

void CopyText(char (&to)[512], const char* from) {
  std::size_t n = from ? std::strlen(from) : 0;
  if (n > 511) return;
  std::memcpy(to, from ? from : "", n);
  to[n] = '\0';
}

}  // namespace

VlxFileDialogDirectory::VlxFileDialogDirectory() {
  m_key[0] = m_file[0] = m_directory[0] = '\0';
}

void VlxFileDialogDirectory::SetKey(const char* key, const char* settingsFile) {
  CopyText(m_key, key);
  CopyText(m_file, settingsFile);
}

BOOL VlxFileDialogDirectory::Load() {
  char value[VLX_INI_VALUE_SIZE];
  BOOL ok = IniReadString(m_file, "Directory", m_key, value);
  CopyText(m_directory, value);
  return ok;
}

BOOL VlxFileDialogDirectory::Save() { return IniWriteString(m_file, "Directory", m_key, m_directory); }

void VlxFileDialogDirectory::SetDirectory(const char* directory) { CopyText(m_directory, directory); }
