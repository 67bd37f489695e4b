/*
 * Checks the folder rules with gtest against files made in a TempDir. Each table row rewrites the
 * same settings file before the call, so the rows do not affect one another. One test checks the
 * logs-folder choices, one the report numbering, and one the temporary-folder choices along with
 * the mode of a created folder. The data-folder test points the application-data folder at
 * XDG_CONFIG_HOME and uses the reset seam.
 */
#include "app/AppFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// True only when the path exists and is a directory; a missing path or a plain file gives false.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(AppFolders, LogsDirectoryRules) {
  TempDir dir;
  const std::string ini = dir.File("Orvalen.ini");
  struct {
    const char* file;  // settings file text
    std::string expected;
  } rows[] = {
      {"", "/data/Orvalen/Logs/"},                                      // no Debug section
      {"[Debug]\nLogsDirectory=\n", "/data/Orvalen/Logs/"},             // empty counts as missing
      {"[Debug]\nLogsDirectory=/var/log/orv\n", "/var/log/orv"},        // absolute, as it stands
      {"[Debug]\nLogsDirectory=x\n", "/data/Orvalen/x"},                // relative to the data folder
      {"[Debug]\nLogsDirectory=a b/c\n", "/data/Orvalen/a b/c"},
      {"[Window]\nLogsDirectory=/elsewhere\n", "/data/Orvalen/Logs/"},  // wrong section
  };
  for (const auto& row : rows) {
    TempDir::Write(ini, row.file);
    char path[kAppPathSize];
    // "/data/Orvalen" need not exist: GetLogsDirectory only builds a string and creates nothing.
    GetLogsDirectory(ini.c_str(), "/data/Orvalen", path);
    EXPECT_EQ(path, row.expected) << row.file;
  }
}

TEST(AppFolders, ReportPathTakesTheFirstFreeNumber) {
  TempDir dir;
  char path[kAppPathSize];
  FindReportPath(dir.Path().c_str(), path);
  EXPECT_EQ(path, dir.File("Error00.log"));
  // Fills Error00 to Error04, so the next free name is Error05.
  for (int i = 0; i <= 4; ++i) TempDir::Write(dir.File("Error0" + std::to_string(i) + ".log"), "x");
  FindReportPath(dir.Path().c_str(), path);
  EXPECT_EQ(path, dir.File("Error05.log"));
  // A gap is filled before the numbers above it.
  std::remove(dir.File("Error02.log").c_str());
  FindReportPath(dir.Path().c_str(), path);
  EXPECT_EQ(path, dir.File("Error02.log"));
}

TEST(AppFolders, TempFolderRules) {
  TempDir dir;
  const std::string ini = dir.File("Orvalen.ini");
  const std::string program = dir.File("program");
  ::mkdir(program.c_str(), 0755);
  // The trailing '/' lets the first row check that exactly one '/' is removed.
  const std::string system = dir.File("systemtmp") + "/";
  struct {
    const char* systemTemp;
    std::string file;
    std::string expected;
  } rows[] = {
      {system.c_str(), "", dir.File("systemtmp")},                     // one trailing '/' removed
      {"", "", program + "/Cache"},                                   // no system path: Cache
      {system.c_str(), "[Setup]\nTempDirectory=\n", dir.File("systemtmp")},
      {system.c_str(), "[Setup]\nTempDirectory=" + dir.File("mine") + "/\n", dir.File("mine")},
      {"", "[Setup]\nTempDirectory=" + dir.File("own") + "\n", dir.File("own")},
  };
  for (const auto& row : rows) {
    TempDir::Write(ini, row.file);
    char temp[kAppPathSize];
    ChooseTempFolder(row.systemTemp, program.c_str(), ini.c_str(), temp);
    EXPECT_EQ(temp, row.expected) << row.file;
    // Every row also checks that the chosen folder was created, including "<program>/Cache" when
    // no system path is given.
    EXPECT_TRUE(IsFolder(temp)) << temp;
  }
  // A folder the program makes for the user's TempDirectory is theirs alone.
  struct stat st;
  ASSERT_EQ(stat(dir.File("mine").c_str(), &st), 0);
  // The mode is checked against 0700, which a usual umask such as 022 leaves whole because it has
  // no group or other bits.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(AppFolders, DataFolderIsMadeOnTheFirstCallOnly) {
  TempDir dir;
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1), 0);
  // Another test may already have called GetAppDataFolder in this process, so the creation flag is
  // set again first.
  ResetAppDataFolderForTests();
  char data[kAppPathSize], settings[kAppPathSize], lenses[kAppPathSize];
  GetAppDataFolder(data);
  EXPECT_EQ(data, dir.File("config") + "/Orvalen");
  EXPECT_TRUE(IsFolder(data));
  GetSettingsFilePath(settings, 0);
  GetSettingsFilePath(lenses, 1);
  EXPECT_EQ(settings, dir.File("config") + "/Orvalen/Orvalen.ini");
  EXPECT_EQ(lenses, dir.File("config") + "/Orvalen/LensesBase.ini");
  // Later calls compute the path but leave the disk alone.
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir.File("later").c_str(), 1), 0);
  GetAppDataFolder(data);
  EXPECT_EQ(data, dir.File("later") + "/Orvalen");
  // The path follows the new variable, but the folder is not made, because only the first call
  // after the reset creates it.
  EXPECT_FALSE(IsFolder(data));
  // The variable is removed so that later tests see the normal application-data folder.
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
