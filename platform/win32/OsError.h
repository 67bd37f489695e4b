// The one place where operating-system errors become result codes. Every
// stand-in that calls the C library or a system call reports its failure
// through these functions, so a full disk is STG_E_MEDIUMFULL everywhere.
#pragma once

#include "platform/win32/ResultCodes.h"

// The Win32 error number that corresponds to errno value `err`.
DWORD Win32ErrorFromErrno(int err);

// The result code for errno value `err`: ENOSPC and EDQUOT give
// STG_E_MEDIUMFULL, ENOMEM gives E_OUTOFMEMORY, everything else
// HRESULT_FROM_WIN32 of the matching Win32 error (E_FAIL when none fits).
HRESULT HResultFromErrno(int err);

// The calling thread's last error, as GetLastError/SetLastError keep it.
DWORD GetLastError();
void SetLastError(DWORD err);
