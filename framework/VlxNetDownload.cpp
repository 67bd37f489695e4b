#include "framework/VlxNetDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/VlxBaseFileManager.h"
#include "framework/VlxMd5.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxNetUrl.h"
#include "platform/win32/OsError.h"

namespace {

// One try: fetch into `target` (here a temporary name). The file is
// complete and closed on 0; on a failure it is removed.
HRESULT FetchOnce(VlxNetManager* net, VlxBaseFileManager* files, const char* host, std::uint16_t port, bool secure,
                  const char* path, const char* target, VlxNetSocketCallback* callback) {
  VlxBaseFile* file = nullptr;
  HRESULT hr = files->OpenFile(target, VLX_FILE_WRITE | VLX_FILE_BINARY, &file);
  if (FAILED(hr)) return hr;
  VlxNetSocket* socket = nullptr;
  hr = net->CreateSocket(&socket, callback);
  if (SUCCEEDED(hr)) hr = socket->Connect(host, port, secure);
  if (SUCCEEDED(hr)) hr = socket->SendForm(path, "GET", nullptr, 0);
  if (SUCCEEDED(hr)) {
    VlxNetSocket::ReplyStatus status;
    hr = socket->ReceiveToFile(file, &status, callback);
  }
  VlxSafeRelease(socket);
  // Close reports whether everything reached the disk; a failed transfer
  // still closes (and so commits) the part written, which is removed below.
  const HRESULT closed = file->Close();
  file->Release();
  if (SUCCEEDED(hr)) hr = closed;
  if (FAILED(hr)) std::remove(target);
  return hr;
}

}  // namespace

HRESULT Md5OfFile(VlxBaseFileManager* files, const char* path, char hex[33]) {
  hex[0] = '\0';
  VlxBaseFile* file = nullptr;
  HRESULT hr = files->OpenFile(path, VLX_FILE_READ | VLX_FILE_BINARY, &file);
  if (FAILED(hr)) return hr;
  Md5Context ctx;
  Md5Init(&ctx);
  char buffer[1024];
  for (;;) {
    std::uint32_t read = 0;
    hr = file->Read(buffer, 1, sizeof(buffer), &read);
    if (FAILED(hr)) break;
    if (read == 0) break;
    Md5Update(&ctx, buffer, read);
  }
  file->Release();
  if (FAILED(hr)) return hr;
  std::uint8_t digest[16];
  Md5Final(digest, &ctx);
  Md5ToHex(digest, hex);
  return S_OK;
}

HRESULT DownloadFileWithMd5(VlxNetManager* net, VlxBaseFileManager* files, const char* url, const char* target,
                            const char* expectedMd5, int attempts, VlxNetSocketCallback* callback) {
  if (!net || !files || !target || !*target) return E_FAIL;
  char scheme[VLX_URL_PART_SIZE], host[VLX_URL_PART_SIZE], path[VLX_URL_PART_SIZE];
  std::uint16_t port = 0;
  const HRESULT split = SplitUrl(url, scheme, host, path, &port);
  if (FAILED(split)) return split;
  // The file arrives under a name of its own beside the target and takes
  // the target's name only whole and verified: a failed try leaves what
  // was at the target.
  const std::string partial = std::string(target) + kPartialSuffix;
  HRESULT hr = S_OK;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (callback && callback->IsCancelled()) return E_ABORT;
    // The partial file is made new here, never reached through a link or
    // taken over from someone else: whatever sits at its name is refused.
    const int made = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0) return E_ACCESSDENIED;
    ::close(made);
    hr = FetchOnce(net, files, host, port, IsSecureScheme(scheme), path, partial.c_str(), callback);
    if (FAILED(hr)) return hr;
    if (expectedMd5 && *expectedMd5) {
      char hex[33];
      hr = Md5OfFile(files, partial.c_str(), hex);
      if (SUCCEEDED(hr) && std::strcmp(hex, expectedMd5) != 0) hr = NTE_BAD_HASH;
    }
    // Only a file (or nothing) at the target is replaced; a link or
    // anything else planted there is refused.
    struct stat st {};
    if (SUCCEEDED(hr) && ::lstat(target, &st) == 0 && !S_ISREG(st.st_mode)) hr = E_ACCESSDENIED;
    if (SUCCEEDED(hr)) {
      if (std::rename(partial.c_str(), target) == 0) return S_OK;
      hr = HResultFromErrno(errno);
    }
    std::remove(partial.c_str());
    if (hr != NTE_BAD_HASH) return hr;
  }
  return hr;
}
