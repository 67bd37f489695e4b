// The program's entry point, what WinMain is on Windows: prepares the
// process-wide services in a fixed order (current folder, data folder,
// session log, crash-report mode, language texts), shows the splash,
// builds the application object with its managers, installs crash
// reporting, then creates and runs the application. The exit code is
// Run's result, or the start-up failure's.
//
// Usage: orvalen [project.ovp] -- the whole command line names the project.
#include <ctime>
#include <optional>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <cstdlib>

#include "app/AppFolders.h"
#include "app/CommandLine.h"
#include "app/ConvertDXApp.h"
#include "app/ProgramInfo.h"
#include "app/SplashWindow.h"
#include "framework/VlxCrashDump.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxSettingsFile.h"
#include "framework/VlxStringTable.h"
#include "framework/VlxUpdateManager.h"
#include "platform/registry/Registry.h"
#include "platform/shell/ShellFolders.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/OsError.h"
#include "platform/win32/Time.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace {

// Shown before any language exists, so in both languages at once.
constexpr char kLocalisationError[] =
    "Error initializing localization system. Please contact support to resolve problem.\n"
    "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 \xD0\xB8\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB8\xD0\xB0\xD0\xBB\xD0\xB8"
    "\xD0\xB7\xD0\xB0\xD1\x86\xD0\xB8\xD0\xB8 \xD1\x81\xD0\xB8\xD1\x81\xD1\x82\xD0\xB5\xD0\xBC\xD1\x8B \xD0\xBB\xD0\xBE"
    "\xD0\xBA\xD0\xB0\xD0\xBB\xD0\xB8\xD0\xB7\xD0\xB0\xD1\x86\xD0\xB8\xD0\xB8. \xD0\x9F\xD0\xBE\xD0\xB6\xD0\xB0\xD0\xBB"
    "\xD1\x83\xD0\xB9\xD1\x81\xD1\x82\xD0\xB0, \xD1\x81\xD0\xB2\xD1\x8F\xD0\xB6\xD0\xB8\xD1\x82\xD0\xB5\xD1\x81\xD1\x8C "
    "\xD1\x81 \xD1\x82\xD0\xB5\xD1\x85\xD0\xBD\xD0\xB8\xD1\x87\xD0\xB5\xD1\x81\xD0\xBA\xD0\xBE\xD0\xB9 \xD0\xBF\xD0\xBE"
    "\xD0\xB4\xD0\xB4\xD0\xB5\xD1\x80\xD0\xB6\xD0\xBA\xD0\xBE\xD0\xB9 \xD0\xB4\xD0\xBB\xD1\x8F \xD1\x80\xD0\xB5\xD1\x88"
    "\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F \xD0\xBF\xD1\x80\xD0\xBE\xD0\xB1\xD0\xBB\xD0\xB5\xD0\xBC\xD1\x8B.";

const char* const kCrashTexts[VlxCrashDump::kTextCount] = {
    "message_debug_title",
    "message_debug_programm_crash_and_will_close",
    "message_debug_programm_crash_message_dump_to_file",
    "message_debug_programm_crash_message_send_to_server",
    "message_debug_programm_crash_question_try_send_to_server",
    "message_debug_report_generation_title",
    "message_debug_report_generation_message_wait",
    "message_debug_report_sending_message_wait",
    "message_debug_report_to_file_complete",
    "message_debug_report_to_server_complete",
    "message_debug_report_generation_file_error_message",
    "message_debug_report_server_send_error_message",
    "message_debug_report_generation_file_and_sending_server_error_message",
    "message_debug_report_close",
};

// ctime's text without its line feed (the log adds one).
std::string Now() {
  std::time_t t = std::time(nullptr);
  std::string text = std::ctime(&t);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int WinMain(HINSTANCE instance, const char* commandLine) {
  SetLastError(0);
  SetProgramFolderAsCurrentDirectory();
  char dataFolder[kAppPathSize], settingsFile[kAppPathSize];
  GetAppDataFolder(dataFolder);
  GetSettingsFilePath(settingsFile, 0);

  VlxErrorLog* log = VlxErrorLog::Instance();
  char logsFolder[kAppPathSize];
  GetLogsDirectory(settingsFile, dataFolder, logsFolder);
  log->SetFileName(0, logsFolder);
  CreateDirectoryA(logsFolder, nullptr);
  int level = 0;
  if (IniReadIntInRange(settingsFile, "Debug", "ErrorLevel", &level, 0, 10)) log->SetLevel(level);
  int reportsSend = 0;
  IniReadIntInRange(settingsFile, "Debug", "ReportsSend", &reportsSend, 0, 2);
  VlxCrashDump::Instance()->SetReportsSendMode(reportsSend);

  log->Log(4, "Log Started %s", Now().c_str());
  log->Log(4, "ProgrammName = %s", program_info::kProductName);
  log->Log(4, "ProgrammVersion = %s", program_info::kVersionText);
  log->Log(4, "ProgrammWordType = %s", program_info::kWordType);

  VlxStringTable languages;
  char program[kAppPathSize];
  GetProgramAndTempFolders(program, nullptr);
  const std::string languageFile = std::string(program) + "/Languages.lng";
  if (!languages.Load(languageFile.c_str())) {
    MessageBoxA(nullptr, kLocalisationError, "Error", MB_OK);
    return -1;
  }
  char language[512];
  std::snprintf(language, sizeof language, "%s", program_info::kDefaultLanguage);
  ReadProgramRegistryString("Language", language, sizeof language);
  languages.SelectLanguage(language);

  // GDI+ has nothing to start here: GIF frames are read by giflib.
  int exitCode = 0;
  // The application object outlives the exit lines of the log.
  std::optional<ConvertDXApp> application;
  {
    SplashWindow splash(instance);
    char title[512];
    std::snprintf(title, sizeof title, "%s(%s) %s", program_info::kProductName, program_info::kWordType,
                  program_info::kVersionText);
    ConvertDXApp& app = application.emplace(title, instance, commandLine);

    auto* video = new VlxVideoManagerDirectGraphics();
    auto* files = new VlxFileManagerWINAPI();
    auto* net = new VlxNetManager(title);
    auto* updates = new VlxUpdateManager();
    app.SetFileManager(files);
    app.SetVideoManager(video);
    app.SetNetManager(net);
    app.SetUpdateManager(updates);
    video->Release();
    files->Release();
    net->Release();
    updates->Release();

    char reportsFolder[kAppPathSize], reportPath[kAppPathSize];
    GetReportsDirectory(dataFolder, reportsFolder);
    CreateDirectoryA(reportsFolder, nullptr);
    FindReportPath(reportsFolder, reportPath);
    const char* texts[VlxCrashDump::kTextCount];
    for (int i = 0; i < VlxCrashDump::kTextCount; ++i) texts[i] = languages.Find(kCrashTexts[i]);
    char selected[512] = {};
    languages.GetCurrentLanguageName(selected);
    VlxCrashDump::Instance()->Install(files, net, reportPath, program_info::kProductName,
                                      program_info::kVersionText, program_info::kWordType, selected, texts);

    exitCode = app.Create();
    if (exitCode >= 0) {
      if (splash.Exists()) {
        Sleep(2000);
        splash.Destroy();
      }
      exitCode = app.Run();
    }
  }
  log->Log(4, "Programm exit with error code 0x%08x", static_cast<unsigned>(exitCode));
  log->Log(4, "Log Ended %s", Now().c_str());
  application.reset();
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // A crashed copy of the program starts it again to write its report.
  int reportExit = 0;
  if (VlxCrashDump::RunReportProcess(argc, argv, &reportExit)) return reportExit;
  // Taken before WinMain changes to the program's folder.
  std::string currentFolder;
  if (char* here = ::getcwd(nullptr, 0)) {
    currentFolder = here;
    std::free(here);
  }
  const std::string commandLine = ProjectPathFromCommandLine(argc, argv, currentFolder);
  return WinMain(nullptr, commandLine.c_str());
}
