/*
 * Finds resource files by scanning a folder for a name that begins with the resource's number or
 * name followed by a dot. The folder is the one set through SetResourceFolder or, when none is
 * set, a Resources folder beside the running executable, found through /proc/self/exe and worked
 * out again on each search. g_folderLock is held whenever the override is read or replaced.
 */
#include "platform/win32/Resource.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex g_folderLock;
// Owned here; only SetResourceFolder replaces or deletes it, and only under g_folderLock.
std::string* g_folder = nullptr;  // set by SetResourceFolder; null: the default

std::string DefaultFolder() {
  char exe[4096];
  // readlink does not terminate the string, hence the byte held back and the explicit length n. On
  // failure, the relative folder Resources is used.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "Resources";
  std::string path(exe, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/Resources";
}

std::string Folder() {
  std::lock_guard<std::mutex> guard(g_folderLock);
  // A copy is returned, so the lock is not held while the folder is scanned.
  return g_folder ? *g_folder : DefaultFolder();
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && strcasecmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

}  // namespace

std::string FindResourceFile(HMODULE, const char* name, const char* extension) {
  std::string stem;
  if (IS_INTRESOURCE(name)) {
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (id == 0) return {};
    stem = std::to_string(id);
  } else {
    stem = name;
    // Names that could leave the folder, through a slash or as . or .., find nothing.
    if (stem.empty() || stem.find('/') != std::string::npos || stem == "." || stem == "..") return {};
  }
  const std::string ext = extension ? extension : "";
  const std::string folder = Folder();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::vector<std::string> matches;
  while (const dirent* e = ::readdir(dir)) {
    const std::string file = e->d_name;
    // "<stem>.<anything>" or exactly "<stem><ext>".
    if (file.size() <= stem.size() || file[stem.size()] != '.') continue;
    if (strncasecmp(file.c_str(), stem.c_str(), stem.size()) != 0) continue;
    if (!ext.empty()) {
      // With an extension given, the file must be exactly stem plus extension, with case ignored:
      // 114.CUR matches .cur, but 2001.png.bak never matches .png.
      if (file.size() != stem.size() + ext.size() || !EndsWithNoCase(file, ext)) continue;
    } else if (file.find('.', stem.size() + 1) != std::string::npos) {
      continue;  // "114.cur.bak" is not resource 114
    }
    matches.push_back(file);
  }
  ::closedir(dir);
  if (matches.empty()) return {};
  // readdir gives no set order, so sorting makes the choice repeatable; for example, 12.bmp is
  // chosen over 12.txt.
  std::sort(matches.begin(), matches.end());
  return folder + "/" + matches.front();
}

void SetResourceFolder(const char* folder) {
  std::lock_guard<std::mutex> guard(g_folderLock);
  delete g_folder;
  g_folder = folder ? new std::string(folder) : nullptr;
}
