/*
 * Translates errno values into Win32 error numbers and result codes, and keeps a last-error value
 * for each thread.
 */
#include "platform/win32/OsError.h"

#include <cerrno>

namespace {
// thread_local: each thread sees only its own SetLastError value, which starts at ERROR_SUCCESS.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ECANCELED: return ERROR_CANCELLED;
    default: return 0xFFFFFFFFu;  // no Win32 equivalent
  }
}

HRESULT HResultFromErrno(int err) {
  if (err == 0) return S_OK;
  // Checked before the Win32 table, because ENOSPC would otherwise become
  // HRESULT_FROM_WIN32(ERROR_DISK_FULL), and EFBIG has no entry there at all.
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return STG_E_MEDIUMFULL;
  if (err == ENOMEM) return E_OUTOFMEMORY;
  DWORD w = Win32ErrorFromErrno(err);
  return w == 0xFFFFFFFFu ? E_FAIL : HRESULT_FROM_WIN32(w);
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD err) { t_lastError = err; }
