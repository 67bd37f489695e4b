// The remembered folder of one kind of file dialog, kept under a key of the
// settings file's "Directory" section.
#pragma once

#include <string>

#include "platform/win32/BaseTypes.h"

class VlxFileDialogDirectory {
 public:
  VlxFileDialogDirectory();

  // Key and file are kept whole, whatever their length.
  void SetKey(const char* key, const char* settingsFile);
  // IniReadPath of [Directory] <key> into the folder: 1 when a folder was
  // stored. A value too long to be a path leaves no folder, never a cut one.
  BOOL Load();
  // IniWriteString of the folder: 1 when written.
  BOOL Save();
  const char* GetDirectory() const { return m_directory.c_str(); }
  void SetDirectory(const char* directory);

 private:
  std::string m_key;
  std::string m_file;
  std::string m_directory;
};
