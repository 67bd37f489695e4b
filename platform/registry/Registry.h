// The registry on ini files. HKEY_LOCAL_MACHINE lives in "Registry.ini"
// beside the program; HKEY_CURRENT_USER and HKEY_CLASSES_ROOT live in
// "Registry.ini" in the data folder ($XDG_CONFIG_HOME/Orvalen). A key is a
// section named by its path ("Software\Orvalen\Orvalen"), a value a line
// in it ("@" for the default value). Texts (REG_SZ) are stored quoted,
// numbers (REG_DWORD) as dword:XXXXXXXX.
#pragma once

#include "platform/win32/BaseTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

// Status results: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such key or
// value), ERROR_ACCESS_DENIED (read-only key or file, key with subkeys),
// ERROR_MORE_DATA (buffer too small; *size tells the need), 87 (invalid
// parameter: unknown type, a text that would not stay one line).

// Opens an existing key below `key` (a root or an opened key).
LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Opens or creates the key; *disposition (may be null) tells which.
LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                        REGSAM access, void* securityAttributes, HKEY* result, DWORD* disposition);
// Reads a value. data may be null to learn the size; REG_SZ sizes count
// the NUL.
LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Writes a REG_SZ (data up to its NUL within size) or REG_DWORD value.
LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueA(HKEY key, const char* name);
// Deletes a key that has no subkeys.
LSTATUS RegDeleteKeyA(HKEY key, const char* subKey);
LSTATUS RegCloseKey(HKEY key);

// Where a root's values live (tests, portable installs); null restores the
// default file.
void RegSetRootFile(HKEY root, const char* iniPath);
