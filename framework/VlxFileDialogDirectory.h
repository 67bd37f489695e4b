// The remembered folder of one kind of file dialog, kept under a key of the
// settings file's "Directory" section.
#pragma once

#include "platform/win32/BaseTypes.h"

class VlxFileDialogDirectory {
 public:
  VlxFileDialogDirectory();

  // Texts longer than 511 bytes are refused (left unchanged), never cut.
  void SetKey(const char* key, const char* settingsFile);
  // IniReadString of [Directory] <key> into the folder: 1 when a folder
  // was stored.
  BOOL Load();
  // IniWriteString of the folder: 1 when written.
  BOOL Save();
  const char* GetDirectory() const { return m_directory; }
  void SetDirectory(const char* directory);

 private:
  char m_key[512];
  char m_file[512];
  char m_directory[512];
};
