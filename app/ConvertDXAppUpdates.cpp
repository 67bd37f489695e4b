// The application's side of the update manager: the download target, the
// announcement test, one queued result per frame turned into a notice or a
// dialog refresh, and the run of a downloaded installer at the next start.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppFolders.h"
#include "app/AppText.h"
#include "app/ConvertDXApp.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxMd5.h"
#include "platform/win32/WindowMessages.h"
#include "framework/VlxSettingsFile.h"
#include "framework/VlxUpdateManager.h"
#include "framework/VlxWaitWindow.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Time.h"

extern char** environ;

namespace {

constexpr char kSection[] = "AutomaticUpdates";

// The newest version: the last one marked preferable, else the first.
const VlxUpdateManager::VersionInfo* NewestVersion(const std::vector<VlxUpdateManager::VersionInfo>* list) {
  if (!list || list->empty()) return nullptr;
  const VlxUpdateManager::VersionInfo* newest = nullptr;
  for (const auto& v : *list)
    if (v.IsPreferableVersion) newest = &v;
  return newest ? newest : &list->front();
}

// The private folder downloads go to: $XDG_CACHE_HOME/Orvalen (default
// ~/.cache/Orvalen), made 0700 and refused when it is not a folder of ours
// that only we can enter. Empty on failure.
std::string PrivateDownloadFolder() {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.cache";
  } else {
    return std::string();
  }
  ::mkdir(base.c_str(), 0700);
  const std::string folder = base + "/Orvalen";
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return std::string();
  return folder;
}

// An executable regular file (not a link) inside the program folder.
bool IsProgramFolderExecutable(const char* name) {
  char program[kAppPathSize] = {};
  GetProgramAndTempFolders(program, nullptr);
  char* resolvedProgram = ::realpath(program, nullptr);
  char* resolved = ::realpath(name, nullptr);
  bool ok = false;
  if (resolvedProgram && resolved) {
    const std::size_t n = std::strlen(resolvedProgram);
    struct stat st {};
    ok = std::strncmp(resolved, resolvedProgram, n) == 0 && resolved[n] == '/' && ::lstat(name, &st) == 0 &&
         S_ISREG(st.st_mode) && ::access(resolved, X_OK) == 0;
  }
  std::free(resolvedProgram);
  std::free(resolved);
  return ok;
}

// Starts `argv[0]` with that argument vector; its exit status when waited
// for (-1 when it could not start or did not exit normally), else 0 once
// it started.
int Spawn(const std::vector<std::string>& args, bool wait) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  if (!wait) return 0;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The MD5 of a file as 32 lower-case hexadecimal digits; false when it
// cannot be read.
bool DigestOfFile(const char* path, char hex[33]) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  Md5Context context;
  Md5Init(&context);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) Md5Update(&context, buffer, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  if (!ok) return false;
  std::uint8_t digest[16];
  Md5Final(digest, &context);
  Md5ToHex(digest, hex);
  return true;
}

// Makes the downloaded installer runnable by us alone (0700); false when
// `path` is not a file of ours (a link, say).
bool MakeOwnExecutable(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

int ConvertDXApp::GetUpdateFileName(char path[512], int kind) {
  (void)kind;
  path[0] = '\0';
  const std::string folder = PrivateDownloadFolder();
  if (folder.empty()) return 0;
  // A fresh, unguessable name made exclusively: a file or link planted in
  // advance cannot be taken for ours.
  std::string name = folder + "/orvalen_update_XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  ::fchmod(fd, 0700);
  ::close(fd);
  if (name.size() >= 512) {
    ::unlink(name.c_str());
    return 0;
  }
  std::memcpy(path, name.c_str(), name.size() + 1);
  return 1;
}

int ConvertDXApp::ShouldAnnounceUpdate(int, int) { return IsUpdateMessageSkipped(nullptr) ? 0 : 1; }

int ConvertDXApp::IsUpdateMessageSkipped(char* name) {
  auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager());
  const VlxUpdateManager::VersionInfo* newest = updates ? NewestVersion(updates->GetVersions()) : nullptr;
  if (!newest) return 0;
  if (name) std::snprintf(name, 512, "%s", newest->VersionNumber);
  std::lock_guard<std::mutex> lock(m_updateLock);
  return std::strcmp(m_skippedUpdateVersion, newest->VersionNumber) == 0 || newest->IsCurrentVersion ? 1 : 0;
}

void ConvertDXApp::SkipNewestVersionMessages() {
  auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager());
  const VlxUpdateManager::VersionInfo* newest = updates ? NewestVersion(updates->GetVersions()) : nullptr;
  if (!newest) return;
  {
    std::lock_guard<std::mutex> lock(m_updateLock);
    std::snprintf(m_skippedUpdateVersion, sizeof m_skippedUpdateVersion, "%s", newest->VersionNumber);
  }
  IniWriteString(m_settingsFile, kSection, "SkipUpdateMessagesAboutVersion", newest->VersionNumber);
}

void ConvertDXApp::ProcessUpdateEvents() {
  BackTaskParameters result;
  if (!PopResult(&result)) return;
  auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager());
  switch (result.kind) {
    case kStatusChanged:
      if (m_gui) m_gui->RefreshUpdateVersionsList();
      return;
    case kCountdown:
      if (m_gui) m_gui->RefreshUpdatesDialog(1);
      return;
    case kRedrawProgress:
      if (m_gui) m_gui->RefreshUpdatesDialog(0);
      return;
    case kUpdateDownloaded: {
      if (!updates) return;
      char path[512] = {};
      updates->GetDownloadedFiles(path, nullptr);
      // The digest is kept with the path and checked again right before
      // the installer runs.
      char digest[33] = {};
      const bool executable = MakeOwnExecutable(path);
      if (!executable || !DigestOfFile(path, digest)) {
        // Nothing is recorded: the download is not run at the next start,
        // and the user learns why instead of waiting for it.
        const int error = errno;
        VlxErrorLog::Instance()->Log(4, "ConvertDXApp: the downloaded update %s cannot be %s (errno %d)", path,
                                     executable ? "read for its digest" : "made executable", error);
        char text[1024];
        std::snprintf(text, sizeof text, AppText("message_error_update_downloaded_file_unusable"), path);
        if (m_gui) m_gui->ShowMessage(GetErrorCaption(), text);
        return;
      }
      IniWriteInt(m_settingsFile, kSection, "UpdateOnNextStart", 1);
      IniWriteString(m_settingsFile, kSection, "UpdateProgrammFileName", path);
      IniWriteString(m_settingsFile, kSection, "UpdateProgrammFileHash", digest);
      if (m_gui) m_gui->ShowInformation(AppText("gui_updates_message_update_downloaded"), 3.0f, 0);
      return;
    }
    case kUpdateAnnounced:
    case kVersionsChecked: {
      char name[512] = {};
      const int skipped = IsUpdateMessageSkipped(name);
      if (!name[0]) return;  // no version list
      if (result.kind == kVersionsChecked && skipped) return;
      const char* format = AppText(result.kind == kUpdateAnnounced
                                       ? "gui_updates_new_version_available_automatic_will_start_after_time"
                                       : "gui_updates_new_version_available");
      char text[1024];
      std::snprintf(text, sizeof text, format, name);
      if (m_gui) m_gui->ShowInformation(text, 10.0f, kCommandUpdatesDialog);
      return;
    }
    default:
      return;
  }
}

HRESULT ConvertDXApp::RunPendingInstaller() {
  const char* ini = m_settingsFile;
  auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager());
  int pending = 0;
  if ((updates && updates->GetUpdateType() == 2) || !IniReadInt(ini, kSection, "UpdateOnNextStart", &pending) ||
      !pending)
    return S_OK;
  // Cleared first: an installer that fails is not tried again.
  IniWriteInt(ini, kSection, "UpdateOnNextStart", 0);
  VlxErrorLog* log = VlxErrorLog::Instance();
  char installer[VLX_INI_VALUE_SIZE] = {}, expected[VLX_INI_VALUE_SIZE] = {};
  bool ran = false;
  if (IniReadString(ini, kSection, "UpdateProgrammFileName", installer) &&
      IniReadString(ini, kSection, "UpdateProgrammFileHash", expected)) {
    // Only a file of our private download folder, unchanged since its
    // digest was checked, is run.
    const std::string folder = PrivateDownloadFolder();
    struct stat st {};
    char digest[33] = {};
    const bool ours = !folder.empty() && std::strncmp(installer, folder.c_str(), folder.size()) == 0 &&
                      installer[folder.size()] == '/' && std::strchr(installer + folder.size() + 1, '/') == nullptr &&
                      ::lstat(installer, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    if (ours && DigestOfFile(installer, digest) && std::strcmp(digest, expected) == 0) {
      // The installer runs silently; the window tells the user why nothing
      // else shows meanwhile. No message is pumped while it runs.
      VlxWaitWindow wait(AppText("message_programm_update_title"), AppText("message_update_programm_reinstall_update"));
      ran = Spawn({installer, "/VERYSILENT"}, true) == 0;
    } else {
      log->Log(4, "ConvertDXApp: the update installer %s was refused (not ours or changed)", installer);
    }
  }
  if (!ran) {
    MessageBoxA(nullptr, AppText("message_error_update_cant_update_programm"), GetErrorCaption(), MB_OK);
    if (updates) updates->SetUpdateType(1);
    return S_OK;
  }
  IniWriteInt(ini, kSection, "IsFirstRunAfterUpdate", 1);
  char other[VLX_INI_VALUE_SIZE] = {};
  IniReadString(ini, kSection, "DifferentExecuteFileName", other);
  IniDeleteKey(ini, kSection, "DifferentExecuteFileName");
  StartProgram(other);
  log->Log(4, "ConvertDXApp: the update was installed; restarting for update");
  // The new copy gets the screen before this one ends.
  Sleep(3000);
  PostQuitMessage(0);
  return kRestartingForUpdate;
}

void ConvertDXApp::StartProgram(const char* name) {
  std::string program;
  if (name && name[0]) {
    // The settings file is the user's to edit: only a program of our own
    // folder may be started in our place.
    if (IsProgramFolderExecutable(name)) {
      program = name;
    } else {
      VlxErrorLog::Instance()->Log(4, "ConvertDXApp: DifferentExecuteFileName %s ignored (not a program of the "
                                      "program folder)", name);
    }
  }
  if (program.empty()) {
    // The whole path, however deep the program is installed.
    std::error_code error;
    program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || program.empty()) return;
  }
  LaunchProgram(program.c_str());
}

void ConvertDXApp::LaunchProgram(const char* path) { Spawn({path}, false); }

const std::vector<VlxUpdateManager::VersionInfo>* ConvertDXApp::GetUpdateVersions() {
  auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager());
  return updates ? updates->GetVersions() : nullptr;
}

float ConvertDXApp::GetUpdateCountdown() {
  auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager());
  return updates ? updates->GetRemaining() : 0.0f;
}

void ConvertDXApp::GetDownloadState(char version[512], float* progress) {
  version[0] = '\0';
  *progress = 0.0f;
  if (auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager())) updates->GetDownloadState(version, progress);
}

int ConvertDXApp::GetUpdateType() {
  // Without an update manager nothing is ever checked: "disabled".
  auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager());
  return updates ? updates->GetUpdateType() : 2;
}

void ConvertDXApp::SetUpdateType(int type) {
  if (auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager())) updates->SetUpdateType(type);
}

void ConvertDXApp::StartUpdate(const VlxUpdateManager::VersionInfo* version) {
  if (auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager()))
    updates->PushTask(VlxUpdateManager::kDownload, version);
}

void ConvertDXApp::CancelDownload() {
  if (auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager())) updates->SetCancelDownload(1);
}

// The worker counts down only while the status is "announced", so setting
// it back stops the automatic download.
void ConvertDXApp::StopUpdateCountdown() { SetStatus(kIdle); }
