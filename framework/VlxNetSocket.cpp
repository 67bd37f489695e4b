/*
 * Drives one HTTP request at a time over a WinInet connection. SetInternetHandle supplies the
 * session and Connect opens the connection. SendForm, or BeginSend with Write and EndSend, sends a
 * request with the form headers. Receive or ReceiveToFile then reads the reply and closes the
 * request. m_request is the single open request, and OpenRequest refuses while it is set.
 * QueryReplyStatus stores the announced length in m_contentLength, which ReadBody uses for
 * progress and to reject a short body, while ShouldAbort lets the network layer consult both the
 * constructor's callback and m_cancel.
 */
#include "framework/VlxNetSocket.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/VlxBaseFile.h"
#include "framework/VlxMemoryContainer.h"
#include "platform/win32/OsError.h"

namespace {

constexpr DWORD kConnectFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                                INTERNET_FLAG_PRAGMA_NOCACHE;
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | kConnectFlags;
constexpr const char* kFormHeaders[] = {"Content-Type: application/x-www-form-urlencoded", "Accept: */*",
                                        "Cache-Control: no-cache"};

// One reply text of any length; false when the reply lacks it.
bool QueryText(HINTERNET request, DWORD level, std::string* out) {
  // Starts at 512 bytes. On ERROR_INSUFFICIENT_BUFFER the call has put the needed size in len, so
  // the buffer is resized to it and the call repeated once. Any other error, or a second failure,
  // returns false.
  std::vector<char> buf(512);
  for (int tries = 0; tries < 2; ++tries) {
    DWORD len = DWORD(buf.size());
    if (HttpQueryInfoA(request, level, buf.data(), &len, nullptr)) {
      out->assign(buf.data(), len);
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buf.resize(len);
  }
  return false;
}

}  // namespace

VlxNetSocket::VlxNetSocket(const char* server, VlxNetSocketCallback* callback) : m_callback(callback) {
  std::snprintf(m_server, sizeof(m_server), "%s", server ? server : "");
}

VlxNetSocket::~VlxNetSocket() { Disconnect(); }

void VlxNetSocket::SetInternetHandle(HINTERNET internet) {
  m_internet = internet;
  m_connection = nullptr;
}

HRESULT VlxNetSocket::Connect(const char* host, std::uint16_t port, bool secure) {
  Disconnect();
  std::snprintf(m_host, sizeof(m_host), "%s", host ? host : "");
  m_secure = secure;
  m_connection = InternetConnectA(m_internet, m_host, port, nullptr, nullptr, INTERNET_SERVICE_HTTP,
                                  kConnectFlags | (secure ? INTERNET_FLAG_SECURE : 0), 0);
  return m_connection ? S_OK : E_FAIL;
}

HRESULT VlxNetSocket::Disconnect() {
  CloseRequest();
  if (m_connection) {
    InternetCloseHandle(m_connection);
    m_connection = nullptr;
  }
  return S_OK;
}

void VlxNetSocket::CloseRequest() {
  if (m_request) {
    InternetCloseHandle(m_request);
    m_request = nullptr;
  }
}

// Static because the network layer calls it with only the pointer registered in OpenRequest. True
// when either the constructor's callback or the running Receive's callback answers nonzero.
bool VlxNetSocket::ShouldAbort(void* self) {
  auto* s = static_cast<VlxNetSocket*>(self);
  return (s->m_callback && s->m_callback->IsCancelled()) || (s->m_cancel && s->m_cancel->IsCancelled());
}

HRESULT VlxNetSocket::SendFailed() {
  // The error is read before CloseRequest, whose own call could change the thread's last error.
  const bool cancelled = GetLastError() == ERROR_INTERNET_OPERATION_CANCELLED;
  CloseRequest();
  return cancelled ? E_ABORT : E_FAIL;
}

HRESULT VlxNetSocket::OpenRequest(const char* path, const char* verb) {
  // This keeps one request at a time: a second send before Receive has closed the first gets
  // E_FAIL, and so does a socket that never connected.
  if (!m_connection || m_request) return E_FAIL;
  m_request = HttpOpenRequestA(m_connection, verb, path, "HTTP/1.1", nullptr, nullptr,
                               kRequestFlags | (m_secure ? INTERNET_FLAG_SECURE : 0), 0);
  if (!m_request) return E_FAIL;
  // A stop of the program must not wait for a slow server.
  INTERNET_ABORT_CHECK check{&VlxNetSocket::ShouldAbort, this};
  // Every failure after the handle exists closes it again, so a failed OpenRequest leaves
  // m_request null and the socket free to try anew.
  if (!InternetSetOptionA(m_request, INTERNET_OPTION_ABORT_CHECK, &check, sizeof(check))) {
    CloseRequest();
    return E_FAIL;
  }
  for (const char* header : kFormHeaders) {
    if (!HttpAddRequestHeadersA(m_request, header, DWORD(-1), HTTP_ADDREQ_FLAG_ADD)) {
      CloseRequest();
      return E_FAIL;
    }
  }
  m_contentLength = 0;
  return S_OK;
}

HRESULT VlxNetSocket::SendForm(const char* path, const char* verb, const void* body, std::uint32_t length) {
  const HRESULT hr = OpenRequest(path, verb);
  if (FAILED(hr)) return hr;
  if (!HttpSendRequestA(m_request, nullptr, 0, body, body ? length : 0)) return SendFailed();
  return S_OK;
}

HRESULT VlxNetSocket::BeginSend(const char* path, const char* verb, const void* first, std::uint32_t firstLength,
                                std::int64_t total) {
  const HRESULT hr = OpenRequest(path, verb);
  if (FAILED(hr)) return hr;
  // The total travels as a DWORD, so a longer body is refused before anything is sent; -1
  // (unknown) becomes 0.
  if (total > std::int64_t(UINT32_MAX)) {
    CloseRequest();
    return E_FAIL;
  }
  INTERNET_BUFFERSA in{};
  in.dwStructSize = sizeof(in);
  in.lpvBuffer = const_cast<void*>(first);
  in.dwBufferLength = first ? firstLength : 0;
  in.dwBufferTotal = total < 0 ? 0 : DWORD(total);
  if (!HttpSendRequestExA(m_request, &in, nullptr, 0, 0)) {
    CloseRequest();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT VlxNetSocket::Write(const void* data, std::uint32_t length) {
  if (!m_request) return E_FAIL;
  DWORD written = 0;
  // A short write fails too: 100 bytes asked and 60 written gives E_FAIL.
  return InternetWriteFile(m_request, data, length, &written) && written == length ? S_OK : E_FAIL;
}

HRESULT VlxNetSocket::EndSend() {
  if (!m_request) return E_FAIL;
  if (!HttpEndRequestA(m_request, nullptr, 0, 0)) return SendFailed();
  return S_OK;
}

HRESULT VlxNetSocket::QueryReplyStatus(ReplyStatus* status) {
  if (!m_request || !status) return E_FAIL;
  std::string text;
  if (QueryText(m_request, HTTP_QUERY_STATUS_CODE, &text)) status->statusCode = std::atoi(text.c_str());
  if (QueryText(m_request, HTTP_QUERY_CONTENT_LENGTH, &text)) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // Accepted only when digits were read and nothing follows: "5000" gives 5000, while "50x" or
    // an empty text leaves the 0 set by OpenRequest.
    if (end != text.c_str() && *end == '\0') m_contentLength = v;
  }
  if (QueryText(m_request, HTTP_QUERY_CONTENT_TYPE, &text)) {
    std::snprintf(status->contentType, sizeof(status->contentType), "%s", text.c_str());
  }
  if (QueryText(m_request, HTTP_QUERY_RAW_HEADERS_CRLF, &text)) status->rawHeaders = text;
  return S_OK;
}

template <class Sink>
HRESULT VlxNetSocket::ReadBody(VlxNetSocketCallback* cancel, Sink sink) {
  // Reads ask for sizeof(buffer) - 1 bytes, leaving room for the NUL written after each piece; a
  // piece is at most 1,023 bytes.
  char buffer[1024];
  std::uint64_t total = 0;
  HRESULT result = S_OK;
  for (;;) {
    if (cancel && cancel->IsCancelled()) {
      result = E_ABORT;
      break;
    }
    DWORD read = 0;
    if (!InternetReadFile(m_request, buffer, sizeof(buffer) - 1, &read)) {
      // A transfer that broke off is not a complete body.
      result = GetLastError() == ERROR_INTERNET_OPERATION_CANCELLED ? E_ABORT : E_FAIL;
      break;
    }
    if (read == 0) break;
    total += read;
    // Only the constructor's callback hears progress, and only with an announced length: after
    // 1,023 of 5,000 bytes it gets about 0.205, at the end 1.0.
    if (m_callback && m_contentLength != 0) m_callback->OnProgress(float(double(total) / double(m_contentLength)));
    buffer[read] = '\0';
    result = sink(buffer, read);
    if (FAILED(result)) break;
  }
  // A body that ended cleanly but short of the announced length, e.g. 1,500 of 4,000 bytes, still
  // fails.
  if (SUCCEEDED(result) && m_contentLength != 0 && total != m_contentLength) result = E_FAIL;
  // Both steps run on every way out of the loop, so the socket can send again and ShouldAbort
  // stops reading this Receive's callback.
  CloseRequest();
  m_cancel = nullptr;
  return result;
}

HRESULT VlxNetSocket::Receive(VlxMemoryContainer* out, ReplyStatus* status, VlxNetSocketCallback* cancel,
                              std::uint64_t limit) {
  if (!m_request) return E_FAIL;
  if (status) QueryReplyStatus(status);
  else {
    ReplyStatus scratch;  // the progress needs the announced length
    QueryReplyStatus(&scratch);
  }
  // An announced length above the limit fails before any byte is read. Without an announcement the
  // sink enforces the limit as pieces arrive.
  if (limit != 0 && m_contentLength > limit) {
    CloseRequest();
    return E_FAIL;
  }
  m_cancel = cancel;
  std::uint64_t held = 0;
  // held counts every byte even when out is null, so with limit 1,000 the first 1,023-byte piece
  // fails before it is appended.
  return ReadBody(cancel, [out, limit, &held](const char* data, DWORD n) {
    held += n;
    if (limit != 0 && held > limit) return E_FAIL;
    return out ? out->Append(data, n) : S_OK;
  });
}

HRESULT VlxNetSocket::ReceiveToFile(VlxBaseFile* file, ReplyStatus* status, VlxNetSocketCallback* cancel) {
  if (!m_request || !status || !file) {
    CloseRequest();
    return E_FAIL;
  }
  QueryReplyStatus(status);
  // Any other status, 404 included, closes the request without writing to the file.
  if (status->statusCode != 200) {
    CloseRequest();
    return E_FAIL;
  }
  DWORD deadline = kDownloadDeadlineMs;
  InternetSetOptionA(m_request, INTERNET_OPTION_REQUEST_DEADLINE, &deadline, sizeof(deadline));
  m_cancel = cancel;
  return ReadBody(cancel, [file](const char* data, DWORD n) { return file->Write(data, 1, n); });
}
