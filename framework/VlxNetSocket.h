// One connection to one server, on which one request at a time is sent and
// its reply received. Made by VlxNetManager::CreateSocket; used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "framework/VlxBaseObject.h"
#include "framework/VlxNetSocketCallback.h"
#include "platform/win32/ResultCodes.h"
#include "platform/wininet/WinInet.h"

class VlxBaseFile;
class VlxMemoryContainer;

class VlxNetSocket : public VlxBaseObject {
 public:
  // What QueryReplyStatus reads from a reply.
  struct ReplyStatus {
    std::int32_t statusCode = 0;
    std::string rawHeaders;  // the whole header block, CR LF line ends
    char contentType[512] = {};
  };

  // `server` (may be null) is kept for the caller; `callback` (may be null,
  // not owned) receives progress while a reply is read and is asked, while
  // any request of the socket waits for the server, whether to give up.
  VlxNetSocket(const char* server, VlxNetSocketCallback* callback);
  // Closes the request, then the connection.
  ~VlxNetSocket() override;

  // The session the connection is made in (borrowed, never closed here).
  void SetInternetHandle(HINTERNET internet);
  // Opens a connection to host:port (TLS when `secure`); nothing is sent
  // yet. 0 or E_FAIL.
  HRESULT Connect(const char* host, std::uint16_t port, bool secure = false);
  // Closes request and connection. Returns 0.
  HRESULT Disconnect();
  const char* GetHost() const { return m_host; }

  // Sends `verb` for `path` with the form headers and `body` (may be null)
  // and waits for the reply's headers. E_FAIL without a connection, while a
  // request is open, or when the server cannot be reached; E_ABORT when the
  // callback cancelled the wait. Every request ends within its deadline
  // (the network layer's default; a download to a file gets kDownloadDeadlineMs).
  HRESULT SendForm(const char* path, const char* verb, const void* body, std::uint32_t length);
  // The same with a body sent in parts: `first` now, further parts with
  // Write, the request completed by EndSend. `total` is the whole body
  // length (-1: not known).
  HRESULT BeginSend(const char* path, const char* verb, const void* first, std::uint32_t firstLength,
                    std::int64_t total);
  HRESULT Write(const void* data, std::uint32_t length);
  HRESULT EndSend();

  // Fills `status` from the open request. A piece the reply lacks stays as
  // in a fresh record. Returns 0 (E_FAIL when no request is open).
  HRESULT QueryReplyStatus(ReplyStatus* status);

  // Reads the reply body into `out`, one chunk per piece of at most 1,023
  // bytes; fills `status` first when given. Before every piece `cancel` (may
  // be null) is asked whether to stop. 0 when the whole body arrived,
  // E_ABORT when cancelled, E_FAIL when no request is open, the transfer
  // broke off (a lost connection, a body shorter than announced, the
  // deadline passed) or the body is longer than `limit` bytes (0: no limit
  // but the container's; an announced length past it fails before any
  // byte is read). The request is closed in every case, so the socket can
  // send again.
  HRESULT Receive(VlxMemoryContainer* out, ReplyStatus* status, VlxNetSocketCallback* cancel,
                  std::uint64_t limit = 0);
  // The same into an open file; the status is required and must be 200
  // (else E_FAIL). A failed write returns its code.
  HRESULT ReceiveToFile(VlxBaseFile* file, ReplyStatus* status, VlxNetSocketCallback* cancel);

  // The reply's announced Content-Length, 0 when none was announced.
  std::uint64_t GetContentLength() const { return m_contentLength; }

  // The overall deadline of a download into a file: an installer may be
  // large and the line slow, but never without bound.
  static constexpr DWORD kDownloadDeadlineMs = 60 * 60 * 1000;

 private:
  HRESULT OpenRequest(const char* path, const char* verb);
  void CloseRequest();
  // The failure of a send that did not get its reply: E_ABORT when it was
  // cancelled, else E_FAIL. Closes the request.
  HRESULT SendFailed();
  static bool ShouldAbort(void* self);
  template <class Sink>
  HRESULT ReadBody(VlxNetSocketCallback* cancel, Sink sink);

  char m_server[512] = {};
  char m_host[512] = {};
  VlxNetSocketCallback* m_callback;
  VlxNetSocketCallback* m_cancel = nullptr;  // the running Receive's
  std::uint64_t m_contentLength = 0;
  bool m_secure = false;
  HINTERNET m_internet = nullptr;
  HINTERNET m_connection = nullptr;
  HINTERNET m_request = nullptr;
};
