// Creating a file that must not exist yet. Files written under private
// names beside their targets (staged results, set-aside copies, temporary
// files) use this: whatever someone else put at such a name beforehand, a
// link to another file, a named pipe, a device, is never opened, followed
// or waited on.
#pragma once

#include "platform/win32/ResultCodes.h"

// Creates `path` as a new, empty regular file open for writing (O_CREAT |
// O_EXCL | O_NOFOLLOW), with 0666 less the umask. *fd receives the
// descriptor (the caller closes it), -1 on failure. S_OK, or the failure
// as HResultFromErrno gives it: HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)
// when anything at all has the name, a dangling link included.
HRESULT CreateNewFile(const char* path, int* fd);
