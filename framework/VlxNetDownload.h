// Fetching a file over HTTP with a digest check.
#pragma once

#include "framework/VlxNetSocketCallback.h"
#include "platform/win32/ResultCodes.h"

class VlxNetManager;

constexpr const char kPartialSuffix[] = ".part";
class VlxBaseFileManager;

// Fetches `url` (http or https) into `target` and, when `expectedMd5` is
// given and not empty, checks the file's MD5 (32 lower-case hexadecimal
// digits) against it. Up to `attempts` tries (0 or less: nothing is done,
// 0 is returned); a digest mismatch starts the next try, any other failure
// ends at once. `callback` (may be null) gets progress and may cancel.
//
// The file arrives as `target` + kPartialSuffix and is renamed to `target`
// only when whole and its digest matched.
// 0 only when the whole body arrived with status 200, every byte reached
// the file and the digest (if any) matches. Otherwise E_FAIL (bad URL, no
// connection, status not 200, a short or broken body), E_ABORT (cancelled),
// NTE_BAD_HASH (the digest differs after the last try), the file
// manager's code or the rename's, E_ACCESSDENIED when something already
// sits at the partial name or something other than a file at `target` (a
// link planted there); in every failure what was at `target`
// stays as it was and no partial file is left.
HRESULT DownloadFileWithMd5(VlxNetManager* net, VlxBaseFileManager* files, const char* url, const char* target,
                            const char* expectedMd5, int attempts, VlxNetSocketCallback* callback);

// The MD5 of a file as 32 lower-case hexadecimal digits and a NUL, read
// through the file manager in pieces of 1,024 bytes. 0 or the file's code.
HRESULT Md5OfFile(VlxBaseFileManager* files, const char* path, char hex[33]);
