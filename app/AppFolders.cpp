/*
 * Works out the program's folders from system calls and the settings file. The data folder is made
 * on the first GetAppDataFolder call only. The settings paths and the temporary folder build on
 * the data folder or on the folder of the running executable. Every output is written with
 * snprintf into kAppPathSize bytes, so a longer result is cut short but stays terminated.
 */
#include "app/AppFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/ProgramInfo.h"
#include "framework/VlxSettingsFile.h"
#include "platform/registry/Registry.h"
#include "platform/shell/ShellFolders.h"

namespace {

// Cleared after the first GetAppDataFolder call, whether or not the shell call succeeded, so later
// calls only compute the path; ResetAppDataFolderForTests sets it again.
bool g_createDataFolder = true;

void Copy(char* out, const char* text) { std::snprintf(out, kAppPathSize, "%s", text); }

// The folder of `file`, without the last '/'.
void FolderOf(const char* file, char* folder) {
  Copy(folder, file);
  // Cuts at the last '/': "/opt/orv/orvalen" gives "/opt/orv". A name with no '/' is left whole.
  if (char* slash = std::strrchr(folder, '/')) *slash = '\0';
}

void RemoveOneTrailingSlash(char* path) {
  std::size_t n = std::strlen(path);
  // The n > 1 test keeps the root "/" intact; "/tmp/" becomes "/tmp", and "/tmp//" only loses one
  // '/'.
  if (n > 1 && path[n - 1] == '/') path[n - 1] = '\0';
}

}  // namespace

void ResetAppDataFolderForTests() { g_createDataFolder = true; }

void GetAppDataFolder(char* path) {
  char base[kAppPathSize] = {};
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base))) {
    std::snprintf(path, kAppPathSize, "%s/Orvalen", base);
    if (g_createDataFolder) {
      // The base folder is created as well, in case the application-data folder does not exist
      // yet; a folder that already exists is left as it is.
      CreateDirectoryA(base, nullptr);
      CreateDirectoryA(path, nullptr);
    }
  } else {
    // The null temporary output matters: it keeps GetProgramAndTempFolders from reading the
    // settings file, which would call back into this function.
    GetProgramAndTempFolders(path, nullptr);
  }
  g_createDataFolder = false;
}

void GetSettingsFilePath(char* path, int lensDatabase) {
  char folder[kAppPathSize];
  GetAppDataFolder(folder);
  std::snprintf(path, kAppPathSize, "%s/%s", folder, lensDatabase ? "LensesBase.ini" : "Orvalen.ini");
}

void GetProgramAndTempFolders(char* programFolder, char* tempFolder) {
  char module[kAppPathSize] = {}, program[kAppPathSize] = {};
  // If the executable's path cannot be read, the program folder stays empty.
  if (GetModuleFileNameA(nullptr, module, kAppPathSize)) FolderOf(module, program);
  if (programFolder) Copy(programFolder, program);
  if (!tempFolder) return;
  char system[kAppPathSize] = {};
  if (GetTempPathA(kAppPathSize, system) == 0) system[0] = '\0';
  char settings[kAppPathSize];
  // Computing the settings path can run GetAppDataFolder, so asking for the temporary folder may
  // create the data folder.
  GetSettingsFilePath(settings, 0);
  ChooseTempFolder(system, program, settings, tempFolder);
}

void ChooseTempFolder(const char* systemTemp, const char* programFolder, const char* settingsFile, char* tempFolder) {
  char temp[kAppPathSize] = {};
  if (systemTemp && systemTemp[0]) {
    Copy(temp, systemTemp);
    // The system folder is created in case it is missing, and this happens before its trailing '/'
    // is removed.
    CreateDirectoryA(temp, nullptr);
    RemoveOneTrailingSlash(temp);
  } else {
    std::snprintf(temp, kAppPathSize, "%s/Cache", programFolder);
    CreateDirectoryA(temp, nullptr);
  }
  char chosen[kAppPathSize] = {};
  if (IniReadPath(settingsFile, "Setup", "TempDirectory", chosen, sizeof chosen)) {
    RemoveOneTrailingSlash(chosen);
    // The user's own folder holds files of their projects: private to them.
    mkdir(chosen, 0700);
    Copy(temp, chosen);
  }
  Copy(tempFolder, temp);
}

void SetProgramFolderAsCurrentDirectory() {
  char program[kAppPathSize];
  GetProgramAndTempFolders(program, nullptr);
  if (program[0] && chdir(program) != 0) {
    // A program folder that cannot be entered leaves the current one; the
    // asset loads that follow then report the missing files themselves.
  }
}

void GetLogsDirectory(const char* settingsFile, const char* dataFolder, char* path) {
  char value[kAppPathSize] = {};
  // Only this default ends in '/'; a configured value gets no '/' added, absolute or relative.
  if (!IniReadPath(settingsFile, "Debug", "LogsDirectory", value, sizeof value)) {
    std::snprintf(path, kAppPathSize, "%s/Logs/", dataFolder);
  } else if (value[0] == '/') {
    Copy(path, value);
  } else {
    std::snprintf(path, kAppPathSize, "%s/%s", dataFolder, value);
  }
}

void GetReportsDirectory(const char* dataFolder, char* path) { std::snprintf(path, kAppPathSize, "%s/Logs", dataFolder); }

void FindReportPath(const char* folder, char* path) {
  for (int i = 0;; ++i) {
    // "%02d" pads to two digits: 5 gives "Error05.log", 100 gives "Error100.log". The first absent
    // name wins, so a removed file's number is reused before higher numbers.
    std::snprintf(path, kAppPathSize, "%s/Error%02d.log", folder, i);
    if (!PathFileExistsA(path)) return;
  }
}

bool ReadProgramRegistryString(const char* name, char* out, DWORD size) {
  HKEY key = nullptr;
  // Values are read under HKEY_LOCAL_MACHINE; a key that cannot be opened gives false with `out`
  // untouched.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, program_info::kRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  // `size` goes in as the buffer length and comes back as the bytes written; only a REG_SZ value
  // counts as success, and the key is closed either way.
  const bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) == ERROR_SUCCESS &&
                  type == REG_SZ;
  RegCloseKey(key);
  return ok;
}
