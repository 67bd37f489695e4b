/*
 * Keeps one dialog's folder in memory, plus the settings key and file that SetKey stores, and
 * reads or writes it through the settings file's "Directory" section; SetKey must run before Load
 * or Save.
 */
#include "framework/VlxFileDialogDirectory.h"

#include <climits>
#include <vector>

#include "framework/VlxSettingsFile.h"

VlxFileDialogDirectory::VlxFileDialogDirectory() = default;

void VlxFileDialogDirectory::SetKey(const char* key, const char* settingsFile) {
  m_key = key ? key : "";
  m_file = settingsFile ? settingsFile : "";
}

BOOL VlxFileDialogDirectory::Load() {
  std::vector<char> value(PATH_MAX, '\0');
  const BOOL ok = IniReadPath(m_file.c_str(), "Directory", m_key.c_str(), value.data(), PATH_MAX);
  // The folder is whatever IniReadPath left in the zero-filled buffer, up to its first NUL.
  m_directory = value.data();
  return ok;
}

BOOL VlxFileDialogDirectory::Save() {
  return IniWriteString(m_file.c_str(), "Directory", m_key.c_str(), m_directory.c_str());
}

void VlxFileDialogDirectory::SetDirectory(const char* directory) { m_directory = directory ? directory : ""; }
