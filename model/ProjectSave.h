// Saving the project to a project file (.ovp). The application's save
// commands call this; it shows its own messages.
#pragma once

#include "platform/win32/ResultCodes.h"

class ConvertInfo;
class ProjectFileHost;

// Writes `model` (with the host's ICM mode and preview) to `path`. The new
// file is written beside `path` under a private name, synced and renamed
// over it, so a failed or interrupted save leaves the old file whole.
// With `newFile` 0 and a project last loaded or saved as version 24 or
// later, the pixel blocks that the file at `path` still holds for a
// sub-layer (its ProjectDataOffset) are copied into the new file unchanged
// instead of being enciphered again; a block that is no longer there is
// written from memory. `newFile` 1 writes every block from memory.
//
// S_OK: every sub-layer's ProjectDataOffset refers to the new file and the
// host's loaded version is 25. On failure nothing in the model or the host
// changes, the message has been shown ("message_error_out_of_disk_space"
// for a full disk, else "message_error_cannot_create_file" with the file
// name and the code) and the code is returned: STG_E_MEDIUMFULL,
// E_OUTOFMEMORY or the write's failure. A project holding a number that is
// not finite is refused before the file is touched: E_INVALIDARG after
// "message_error_save_value_not_finite" with the file name.
HRESULT SaveProject(ConvertInfo& model, ProjectFileHost& host, const char* path, int newFile);
