/*
 * Answers folder and program-path queries from the environment, the account database and /proc.
 * Each result is copied whole into the caller's buffer, or the call fails. SHGetFolderPathA and
 * GetTempPathA rely on the HOME and TMPDIR rules in the helpers. GetTempPathA keeps its folder in
 * a mutex-guarded static for the life of the process and checks it again on every call.
 */
#include "platform/shell/ShellFolders.h"

#include "platform/win32/OsError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies the text and its NUL only when both fit: a 5-character result needs size 6 or more.
// Otherwise nothing is written and the caller reports failure.
bool CopyOut(const std::string& text, char* out, std::size_t size) {
  if (text.size() + 1 > size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Only an absolute HOME is taken. Otherwise the passwd entry of the real user id is looked up, and
// an empty string means neither source gave an absolute folder.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd pw;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

// True when `path` is a real folder of ours that nobody else can enter.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link fails the directory check. The folder must
  // also belong to the real user id.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // Group and other access bits are removed on the spot; if chmod fails, the folder is not used.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

std::string MakeTempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string base = env && env[0] == '/' ? env : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // With uid 1000 and TMPDIR "/tmp//", the base trims to /tmp and the name ends in -1000. An
  // existing folder of that name is accepted only if IsPrivateFolder passes.
  std::string named = base + "/orvalen-" + std::to_string(::getuid());
  if (::mkdir(named.c_str(), 0700) == 0 || errno == EEXIST) {
    if (IsPrivateFolder(named)) return named + "/";
  }
  // The usual name is taken by someone else: a fresh, unguessable folder.
  std::string fresh = named + "-XXXXXX";
  // mkdtemp replaces the six X characters in place and creates the folder with mode 0700. An empty
  // string means no folder could be made.
  if (::mkdtemp(fresh.data())) return fresh + "/";
  return std::string();
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, char* path) {
  if (!path) return E_POINTER;
  path[0] = '\0';
  if (folder != CSIDL_APPDATA) return E_INVALIDARG;
  std::string result;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    result = config;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return E_FAIL;
    result = home + (home.back() == '/' ? ".config" : "/.config");
  }
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return CopyOut(result, path, MAX_PATH) ? S_OK : E_FAIL;
}

DWORD GetTempPathA(DWORD size, char* buffer) {
  static std::mutex lock;
  static std::string folder;
  std::lock_guard<std::mutex> hold(lock);
  // Made once per process; checked again in case it was removed meanwhile.
  if (folder.empty() || !IsPrivateFolder(folder.substr(0, folder.size() - 1))) folder = MakeTempFolder();
  if (folder.empty()) return 0;
  // A null or short buffer gets the size needed including the NUL: for an 18-character folder that
  // is 19. Success returns the length without the NUL, 18.
  if (!buffer || folder.size() + 1 > size) return static_cast<DWORD>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}

DWORD GetModuleFileNameA(HMODULE module, char* path, DWORD size) {
  if (module || !path || size == 0) return 0;
  char link[4096];
  ssize_t n = ::readlink("/proc/self/exe", link, sizeof link);
  // readlink writes no NUL and fills the whole buffer when the target is longer. A result of
  // exactly 4096 bytes is therefore treated as cut and refused.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return 0;
  if (static_cast<DWORD>(n) + 1 > size) {
    path[0] = '\0';
    return 0;
  }
  std::memcpy(path, link, static_cast<std::size_t>(n));
  path[n] = '\0';
  return static_cast<DWORD>(n);
}

BOOL PathFileExistsA(const char* path) {
  struct stat st;
  // stat follows links, so a link whose target is gone counts as absent.
  return path && ::stat(path, &st) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryA(const char* path, void*) {
  // The mode is reduced by the umask. errno is mapped to a Win32 code; the tests expect EEXIST to
  // become ERROR_ALREADY_EXISTS and ENOENT to become ERROR_FILE_NOT_FOUND.
  if (!path || ::mkdir(path, 0777) != 0) {
    SetLastError(path ? Win32ErrorFromErrno(errno) : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
