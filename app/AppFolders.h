// The folders the whole program uses: where it lives, where its data and
// logs go, where temporary files go. Paths are UTF-8 with '/' and no
// trailing '/' unless said otherwise; every output holds kAppPathSize
// bytes, the longest path the system opens, so that no path is ever cut.
#pragma once

#include <climits>

#include "platform/win32/BaseTypes.h"

constexpr int kAppPathSize = PATH_MAX;

// The data folder: "<application-data folder>/Orvalen", or the program
// folder when the desktop names no application-data folder. The first
// call in the process creates the folder; later calls only compute it.
void GetAppDataFolder(char* path);
// "Orvalen.ini" in the data folder, or with a nonzero `lensDatabase`
// "LensesBase.ini" there.
void GetSettingsFilePath(char* path, int lensDatabase);
// The program folder and the temporary folder; either output may be null.
// Temporary: the system's private temporary folder, or "<program>/Cache"
// when the system gives none; a nonempty [Setup] TempDirectory of the
// settings file replaces it (one trailing '/' removed) and is created
// (mode 0700). The settings file is read only when the temporary folder
// is asked for.
void GetProgramAndTempFolders(char* programFolder, char* tempFolder);
// The temporary-folder rule on its own: `systemTemp` as the system gives
// it (may be empty, may end in '/'), else "<programFolder>/Cache"
// (created); a nonempty [Setup] TempDirectory of `settingsFile` replaces
// it (one trailing '/' removed; created with mode 0700); a TempDirectory
// too long for kAppPathSize is not used.
void ChooseTempFolder(const char* systemTemp, const char* programFolder, const char* settingsFile, char* tempFolder);
// Makes the program folder the current directory.
void SetProgramFolderAsCurrentDirectory();

// The session-log folder, with a trailing '/': [Debug] LogsDirectory of
// `settingsFile`; missing or empty gives "<dataFolder>/Logs/"; a value
// starting with '/' is absolute; any other value is taken relative to the
// data folder. The folder is not created here.
void GetLogsDirectory(const char* settingsFile, const char* dataFolder, char* path);
// The crash-report folder "<dataFolder>/Logs" (no trailing '/').
void GetReportsDirectory(const char* dataFolder, char* path);
// The first "<folder>/ErrorNN.log" from 00 up that does not exist yet
// (above 99 the number simply has more digits).
void FindReportPath(const char* folder, char* path);

// The text value `name` under the program's registry key (machine
// values): true and `out` filled (at most `size` bytes), or false.
bool ReadProgramRegistryString(const char* name, char* out, DWORD size);

// Test seam: forgets that the data folder was made, so the next
// GetAppDataFolder creates it again.
void ResetAppDataFolderForTests();
