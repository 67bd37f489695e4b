// The shell's folder queries on XDG base directories, and the file-system
// calls that go with them. Paths are UTF-8 with '/' separators; a result
// that does not fit the caller's buffer is refused, never cut into another
// path.
#pragma once

#include "platform/win32/BaseTypes.h"
#include "platform/win32/ResultCodes.h"

constexpr int CSIDL_APPDATA = 0x001a;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// CSIDL_APPDATA: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config (the account's home when HOME is unset). `path` holds
// MAX_PATH bytes. S_OK, E_INVALIDARG for any other folder, E_FAIL when no
// folder is known or it does not fit.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, char* path);

// The program's private temporary folder, with a trailing '/': a folder
// of mode 0700 owned by this user under $TMPDIR (when absolute) or /tmp. A
// folder of that name that another user owns or others can enter is not
// used; a fresh one is made instead. Returns the length written, the size
// needed (with the NUL) when `buffer` is too small, or 0 on failure.
DWORD GetTempPathA(DWORD size, char* buffer);

// The path of the running program (/proc/self/exe); `module` must be null.
// Returns its length, or 0 (ERROR_INSUFFICIENT_BUFFER style: nothing cut)
// when it does not fit `size` bytes with its NUL.
DWORD GetModuleFileNameA(HMODULE module, char* path, DWORD size);

// TRUE when something exists at the path.
BOOL PathFileExistsA(const char* path);

// Makes one folder (mode 0777 less the umask). FALSE with
// ERROR_ALREADY_EXISTS when something is there already, or the error.
BOOL CreateDirectoryA(const char* path, void* securityAttributes);
