/*
 * Registers the project MIME type and a freedesktop thumbnailer entry in the user's XDG data
 * folder, and removes them again. RegisterThumbnailer takes the data folder from the environment
 * and the program folder from where the library itself was loaded. It builds the entry text with
 * key-file and Exec quoting and writes each file whole through a temporary and rename, then runs
 * update-mime-database. Every step runs even after a failure, and only the first failing code is
 * returned.
 */
#include "thumbnail/server/Registration.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/win32/OsError.h"
#include "thumbnail/server/OVPThumb.h"

extern char** environ;

namespace {

constexpr const char* kMimePackage = "mime/packages/orvalen-project.xml";
constexpr const char* kThumbnailerFile = "thumbnailers/orvalen-project.thumbnailer";

constexpr const char* kMimePackageText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-orvalen-project\">\n"
    "    <comment>Orvalen project</comment>\n"
    "    <glob pattern=\"*.ovp\"/>\n"
    "    <magic priority=\"50\">\n"
    "      <match type=\"string\" offset=\"0\" value=\"OVPF\"/>\n"
    "    </magic>\n"
    "  </mime-type>\n"
    "</mime-info>\n";


// Only absolute paths count: a relative or unset XDG_DATA_HOME falls back to $HOME/.local/share.
// An empty result makes registration fail and unregistration do nothing.
std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

// The folder this library was loaded from, as an absolute path.
std::string LibraryFolder() {
  Dl_info info{};
  // dladdr on a function of this library names the shared object it came from; realpath then
  // resolves links, so the entry points at the real folder.
  if (::dladdr(reinterpret_cast<void*>(&RegisterThumbnailer), &info) == 0 || info.dli_fname == nullptr)
    return {};
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return {};
  std::string path = resolved;
  return path.substr(0, path.rfind('/'));
}

HRESULT MakeFolders(const std::string& path) {
  // Makes every parent folder of the last component, starting after the leading slash. For
  // /h/u/share/mime/x.xml it makes /h, /h/u, /h/u/share and /h/u/share/mime; folders already there
  // are passed over.
  for (std::size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
    const std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return HResultFromErrno(errno);
  }
  return S_OK;
}

// Writes the whole file under a private name beside it and renames it over
// `path`, so a reader never sees half an entry.
HRESULT WriteWholeFile(const std::string& path, const std::string& text) {
  if (HRESULT hr = MakeFolders(path); FAILED(hr)) return hr;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return HResultFromErrno(errno);
  int error = 0;
  if (::fchmod(fd, 0644) != 0) error = errno;
  // Loops over short writes and retries on EINTR. A write of 0 bytes counts as EIO, so the loop
  // cannot spin.
  for (std::size_t done = 0; error == 0 && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(n);
  }
  // fsync comes before rename so the renamed file holds the data. On any error the temporary is
  // removed and path is left as it was.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return HResultFromErrno(error);
  }
  return S_OK;
}

// Runs update-mime-database on `mimeFolder` when it is on PATH. S_OK when
// the tool is missing; E_FAIL when it ran and failed.
HRESULT RefreshMimeDatabase(const std::string& mimeFolder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string tool = "update-mime-database";
  std::string folder = mimeFolder;
  char* argv[] = {tool.data(), folder.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp searches PATH; ENOENT means the tool is absent, which is not treated as a
  // failure.
  if (spawned == ENOENT) return S_OK;
  if (spawned != 0) return E_FAIL;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return E_FAIL;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? S_OK : E_FAIL;
}

bool HasControlCharacter(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// One argument of an Exec line: double-quoted for the shell-like split the
// desktop does (", `, $ and \ escaped), '%' doubled for the field codes,
// then every backslash doubled again for the key file's own escapes.
std::string ExecArgument(const std::string& s) {
  // Example: for /a/b "5%" the quoted form is "/a/b \"5%%\"", and the written form is "/a/b
  // \\"5%%\\"".
  std::string quoted = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Backslashes are doubled, and a leading space is written as \s, since the key file drops spaces
// around the equals sign when the value is read.
std::string KeyFileValue(const std::string& s) {
  std::string v;
  for (char c : s) {
    if (c == '\\') v += '\\';
    v += c;
  }
  if (!v.empty() && v[0] == ' ') v.replace(0, 1, "\\s");
  return v;
}

}  // namespace

std::string ThumbnailerEntry(const std::string& programPath) {
  // TryExec takes the path as a plain value. Exec takes the quoted argument followed by the size,
  // input and output field codes, in the order RunThumbnailer's -s SIZE INPUT OUTPUT expects.
  if (programPath.empty() || HasControlCharacter(programPath)) return {};
  return "[Thumbnailer Entry]\n"
         "TryExec=" + KeyFileValue(programPath) + "\n"
         "Exec=" + ExecArgument(programPath) + " -s %s %i %o\n"
         "MimeType=" + std::string(kProjectMimeType) + ";\n";
}

HRESULT RegisterThumbnailer() {
  const std::string home = DataHome();
  const std::string library = LibraryFolder();
  if (home.empty() || library.empty()) return E_FAIL;
  const std::string entry = ThumbnailerEntry(library + "/" + kThumbnailerProgram);
  HRESULT first = S_OK;
  // Keeps only the first failing result. Later steps still run, so the MIME package is written
  // even when the entry cannot be.
  auto step = [&first](HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  };
  step(WriteWholeFile(home + "/" + kMimePackage, kMimePackageText));
  step(entry.empty() ? E_FAIL : WriteWholeFile(home + "/" + kThumbnailerFile, entry));
  step(RefreshMimeDatabase(home + "/mime"));
  return first;
}

HRESULT UnregisterThumbnailer() {
  const std::string home = DataHome();
  if (home.empty()) return S_OK;
  ::unlink((home + "/" + kThumbnailerFile).c_str());
  ::unlink((home + "/" + kMimePackage).c_str());
  // Removal results are ignored, since a missing file is as good as a removed one, and the
  // database is refreshed either way.
  RefreshMimeDatabase(home + "/mime");
  return S_OK;
}
