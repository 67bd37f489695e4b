/*
 * Implements registry calls on top of ini files: each root maps to a file and each key path to a
 * section, read with ReadProfile and changed under EditProfile's lock. Opened keys are heap
 * OpenKey records cast to HKEY; Resolve turns either a root constant or such a record into a root,
 * a path and a writable flag, which every call does first. Reads parse the whole file each time;
 * writes run a change callback on the parsed document and report its outcome through locals
 * captured by the lambda.
 */
#include "platform/registry/Registry.h"

#include "platform/profile/IniDocument.h"
#include "platform/profile/ProfileEdit.h"
#include "platform/shell/ShellFolders.h"
#include "platform/win32/OsError.h"
#include "platform/win32/ResultCodes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// Win32 status numbers with no named constant here: 87 is invalid parameter and 6 is invalid
// handle.
constexpr LSTATUS kInvalidParameter = 87;
constexpr LSTATUS kInvalidHandle = 6;

// An opened key: its root and its path below the root.
struct OpenKey {
  // Resolve and RegCloseKey reject any handle whose first field does not hold this value.
  std::uint32_t magic = 0x4B455921;  // tells an opened key from garbage
  HKEY root;
  std::string path;
  // Set from the requested access when the handle is made; writes through the handle check it.
  bool writable;
};

// Guards both override paths, which RegSetRootFile may change while other threads call RootFile.
std::mutex g_filesLock;
std::string g_machineFile, g_userFile;

bool IsRoot(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// For HKLM this is the folder of the running program plus "Registry.ini"; if the path has no '/',
// rfind gives npos and npos + 1 is 0, so only the bare name is left. Other roots use the
// application-data folder. An empty string means the location could not be found.
std::string DefaultFile(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) {
    char exe[4096];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0) return std::string();
    std::string path(exe, n);
    return path.substr(0, path.rfind('/') + 1) + "Registry.ini";
  }
  char config[MAX_PATH];
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, config))) return std::string();
  return std::string(config) + "/Orvalen/Registry.ini";
}

// HKCU and HKCR both use the user file, since only HKLM selects the machine file; an empty
// override falls back to the default location.
std::string RootFile(HKEY root) {
  std::lock_guard<std::mutex> hold(g_filesLock);
  const std::string& set = root == HKEY_LOCAL_MACHINE ? g_machineFile : g_userFile;
  return set.empty() ? DefaultFile(root) : set;
}

// HKEY_CLASSES_ROOT is the user's Software\Classes, as per-user classes
// are on Windows.
std::string SectionOf(HKEY root, const std::string& path) {
  // For example CLSID\{abc} under HKCR becomes the section Software\Classes\CLSID\{abc} in the
  // user file.
  return root == HKEY_CLASSES_ROOT ? "Software\\Classes\\" + path : path;
}

// Joins a key path and a subkey, dropping empty parts; false for a path
// that cannot be a section name.
bool JoinPath(const std::string& base, const char* sub, std::string* out) {
  // Both separators split parts and empty parts are dropped, so base "Software" with sub "A/B\\C"
  // gives "Software\A\B\C". A null or empty sub gives back the base unchanged. ']' and line breaks
  // are refused because they would end the section header or the line.
  std::string result = base;
  std::string part;
  for (const char* p = sub ? sub : "";; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (!part.empty()) result += (result.empty() ? "" : "\\") + part;
      part.clear();
      if (*p == '\0') break;
    } else if (*p == ']' || *p == '\n' || *p == '\r') {
      return false;
    } else {
      part += *p;
    }
  }
  *out = result;
  return true;
}

// Roots resolve to an empty path and are treated as writable; RegSetValueExA refuses values
// directly on a root separately.
bool Resolve(HKEY key, HKEY* root, std::string* path, bool* writable) {
  if (IsRoot(key)) {
    *root = key;
    path->clear();
    *writable = true;
    return true;
  }
  OpenKey* open = reinterpret_cast<OpenKey*>(key);
  if (!open || open->magic != 0x4B455921) return false;
  *root = open->root;
  *path = open->path;
  *writable = open->writable;
  return true;
}

// Both a null and an empty name select the default value, stored under "@".
const char* ValueName(const char* name) { return name && *name ? name : "@"; }

LSTATUS StatusFromWrite(BOOL ok) {
  if (ok) return ERROR_SUCCESS;
  DWORD err = GetLastError();
  // Falls back to access denied when the failed write left no error code, so a failure never turns
  // into ERROR_SUCCESS.
  return err ? static_cast<LSTATUS>(err) : static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
}

LSTATUS MakeHandle(HKEY root, const std::string& path, REGSAM access, HKEY* result) {
  OpenKey* key = new (std::nothrow) OpenKey;
  if (!key) return ERROR_NOT_ENOUGH_MEMORY;
  key->root = root;
  key->path = path;
  // Any of set-value, create-subkey or delete access makes the handle writable; KEY_READ (0x20019)
  // has none of those bits, while KEY_ALL_ACCESS has all of them.
  key->writable = (access & (KEY_SET_VALUE | 0x0004 /* create subkey */ | 0x00010000 /* delete */)) != 0;
  *result = reinterpret_cast<HKEY>(key);
  return ERROR_SUCCESS;
}

}  // namespace

void RegSetRootFile(HKEY root, const char* iniPath) {
  std::lock_guard<std::mutex> hold(g_filesLock);
  (root == HKEY_LOCAL_MACHINE ? g_machineFile : g_userFile) = iniPath ? iniPath : "";
}

LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
  if (!result) return kInvalidParameter;
  *result = nullptr;
  HKEY root;
  std::string base, path;
  bool writable;
  if (!Resolve(key, &root, &base, &writable)) return kInvalidHandle;
  // An empty joined path would name the root itself, which cannot be opened as a key here.
  if (!JoinPath(base, subKey, &path) || path.empty()) return ERROR_FILE_NOT_FOUND;
  try {
    IniDocument doc;
    // Opening only reads the file, so a read-only file still opens with write access; the write
    // itself fails later.
    if (!ReadProfile(RootFile(root).c_str(), &doc) || !doc.HasSection(SectionOf(root, path)))
      return ERROR_FILE_NOT_FOUND;
    return MakeHandle(root, path, access, result);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, void*, HKEY* result,
                        DWORD* disposition) {
  if (!result) return kInvalidParameter;
  *result = nullptr;
  HKEY root;
  std::string base, path;
  bool writable;
  if (!Resolve(key, &root, &base, &writable)) return kInvalidHandle;
  if (!JoinPath(base, subKey, &path) || path.empty()) return kInvalidParameter;
  try {
    const std::string file = RootFile(root);
    // No file location means the key cannot be created anywhere.
    if (file.empty()) return ERROR_PATH_NOT_FOUND;
    bool created = false;
    const std::string section = SectionOf(root, path);
    BOOL ok = EditProfile(file.c_str(), true, [&](IniDocument& doc) {
      // Returning false for an existing section leaves the file untouched, and created stays
      // false, so the disposition reports an opened key.
      if (doc.HasSection(section)) return false;
      created = true;
      return doc.AddSection(section);
    });
    if (!ok) return StatusFromWrite(ok);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    // Adds KEY_SET_VALUE so a handle from create is always writable, whatever access was asked
    // for.
    return MakeHandle(root, path, access | KEY_SET_VALUE, result);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  HKEY root;
  std::string path;
  bool writable;
  if (!Resolve(key, &root, &path, &writable)) return kInvalidHandle;
  if (data && !size) return kInvalidParameter;
  try {
    IniDocument doc;
    std::string text;
    if (!ReadProfile(RootFile(root).c_str(), &doc) || !doc.Get(SectionOf(root, path), ValueName(name), &text))
      return ERROR_FILE_NOT_FOUND;
    DWORD kind = REG_SZ;
    std::string bytes;
    unsigned number = 0;
    int used = 0;
    // Only an exact 14-character "dword:" plus 8 hex digits is a number: %n must report all 14
    // characters consumed. For example "dword:deadbeef" gives 0xDEADBEEF, and any other text is
    // returned as a string.
    if (text.size() == 14 && std::sscanf(text.c_str(), "dword:%8x%n", &number, &used) == 1 && used == 14) {
      kind = REG_DWORD;
      std::uint32_t v = number;
      bytes.assign(reinterpret_cast<const char*>(&v), 4);
    } else {
      bytes = text;
      // The size of a string includes its NUL, so "Apartment" needs 10 bytes.
      bytes += '\0';
    }
    if (type) *type = kind;
    DWORD need = static_cast<DWORD>(bytes.size());
    // With no size pointer, only the type is reported.
    if (!size) return ERROR_SUCCESS;
    if (!data) {
      *size = need;
      return ERROR_SUCCESS;
    }
    // A too-small buffer is left unwritten, and the needed size is returned with ERROR_MORE_DATA
    // so the caller can retry.
    if (*size < need) {
      *size = need;
      return static_cast<LSTATUS>(ERROR_MORE_DATA);
    }
    std::memcpy(data, bytes.data(), need);
    *size = need;
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  HKEY root;
  std::string path;
  bool writable;
  if (!Resolve(key, &root, &path, &writable)) return kInvalidHandle;
  // Values cannot be set on a root itself, even though Resolve marks roots writable.
  if (!writable || IsRoot(key)) return ERROR_ACCESS_DENIED;
  std::string text;
  if (type == REG_SZ) {
    if (!data) return kInvalidParameter;
    const char* s = reinterpret_cast<const char*>(data);
    // The string ends at its first NUL or at size bytes, whichever comes first, so "Thumbnails"
    // with size 11 is stored as "\"Thumbnails\"".
    text = "\"" + std::string(s, strnlen(s, size)) + "\"";
  } else if (type == REG_DWORD) {
    if (!data || size < 4) return kInvalidParameter;
    std::uint32_t v;
    std::memcpy(&v, data, 4);
    char buffer[16];
    // 0xDEADBEEF becomes "dword:deadbeef", 14 characters plus the NUL, within the 16-byte buffer.
    std::snprintf(buffer, sizeof buffer, "dword:%08x", v);
    text = buffer;
  } else {
    return kInvalidParameter;
  }
  try {
    const std::string section = SectionOf(root, path);
    bool refused = false;
    BOOL ok = EditProfile(RootFile(root).c_str(), true, [&](IniDocument& doc) {
      if (doc.Set(section, ValueName(name), text)) return true;
      refused = true;
      return false;
    });
    // A value the document refused, such as one with a line break, is an invalid parameter rather
    // than a file error.
    if (refused) return kInvalidParameter;
    return StatusFromWrite(ok);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegDeleteValueA(HKEY key, const char* name) {
  HKEY root;
  std::string path;
  bool writable;
  if (!Resolve(key, &root, &path, &writable)) return kInvalidHandle;
  if (!writable) return ERROR_ACCESS_DENIED;
  try {
    bool found = false;
    const std::string section = SectionOf(root, path);
    // A missing file is not created here; the change then does not run, found stays false and the
    // result is not found.
    BOOL ok = EditProfile(RootFile(root).c_str(), false, [&](IniDocument& doc) {
      found = doc.DeleteKey(section, ValueName(name));
      return found;
    });
    if (!ok) return StatusFromWrite(ok);
    return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegDeleteKeyA(HKEY key, const char* subKey) {
  HKEY root;
  std::string base, path;
  bool writable;
  if (!Resolve(key, &root, &base, &writable)) return kInvalidHandle;
  if (!JoinPath(base, subKey, &path) || path.empty()) return ERROR_FILE_NOT_FOUND;
  try {
    LSTATUS status = ERROR_SUCCESS;
    const std::string section = SectionOf(root, path);
    BOOL ok = EditProfile(RootFile(root).c_str(), false, [&](IniDocument& doc) {
      if (!doc.HasSection(section)) {
        status = ERROR_FILE_NOT_FOUND;
        return false;
      }
      // A section with any subsection below it is refused, so keys must be deleted from the
      // deepest subkey up.
      if (doc.HasSectionPrefix(section + "\\")) {
        status = ERROR_ACCESS_DENIED;
        return false;
      }
      return doc.DeleteSection(section);
    });
    if (!ok) return StatusFromWrite(ok);
    return status;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LSTATUS RegCloseKey(HKEY key) {
  // Roots are constants, not allocations, so closing one does nothing.
  if (IsRoot(key)) return ERROR_SUCCESS;
  OpenKey* open = reinterpret_cast<OpenKey*>(key);
  if (!open || open->magic != 0x4B455921) return kInvalidHandle;
  open->magic = 0;
  delete open;
  return ERROR_SUCCESS;
}
