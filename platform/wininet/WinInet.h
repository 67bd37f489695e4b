// The HTTP part of WinINet that the framework's client calls, on libcurl.
//
// A session (InternetOpenA) holds the user agent; a connection
// (InternetConnectA) names host, port and whether TLS is used; a request
// (HttpOpenRequestA) is sent once, its reply headers are read when the send
// returns, and its body is read in pieces with InternetReadFile while it
// arrives. Handles are closed with InternetCloseHandle, children before
// their parents. Failures return null/FALSE with the reason in GetLastError.
//
// Differences that matter to callers: HTTP redirects are not followed (the
// caller sees the 3xx reply); https connections verify the certificate and
// the host name; every transfer has a connect time-out, is abandoned when
// no byte arrives for a while and has an overall deadline, so a server that
// drips bytes cannot hold a caller without bound; a caller may be asked,
// while any call of a request waits, whether to abandon it; a body that
// ends before its Content-Length makes the last InternetReadFile fail.
#pragma once

#include "platform/win32/BaseTypes.h"
#include "platform/win32/Handle.h"  // ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER

using HINTERNET = void*;
using INTERNET_PORT = WORD;
using DWORD_PTR = std::uintptr_t;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;

constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000;

constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;

constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
// This layer's own options (WinINet has none of their kind).
// A DWORD in milliseconds: the longest a request may take from its send to
// the end of its body. Set on a request already sent, it counts from now.
constexpr DWORD INTERNET_OPTION_REQUEST_DEADLINE = 0x4F520001;
// An INTERNET_ABORT_CHECK: asked about every 100 ms while a call of the
// request waits; when it answers true the call fails with
// ERROR_INTERNET_OPERATION_CANCELLED and the request is finished.
constexpr DWORD INTERNET_OPTION_ABORT_CHECK = 0x4F520002;
constexpr DWORD kDefaultRequestDeadlineMs = 120000;

struct INTERNET_ABORT_CHECK {
  bool (*shouldAbort)(void* context);  // null: never abandoned
  void* context;
};

// Error numbers left in GetLastError.
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_SEC_CERT_ERRORS = 12055;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;

// One buffer of HttpSendRequestExA (56 bytes, as on 64-bit Windows).
struct INTERNET_BUFFERSA {
  DWORD dwStructSize;
  INTERNET_BUFFERSA* Next;
  const char* lpcszHeader;
  DWORD dwHeadersLength;
  DWORD dwHeadersTotal;
  void* lpvBuffer;
  DWORD dwBufferLength;
  DWORD dwBufferTotal;
  DWORD dwOffsetLow;
  DWORD dwOffsetHigh;
};

// A session; `agent` becomes the User-Agent of every request. The proxy
// settings of the environment (http_proxy, https_proxy, no_proxy) are used
// with INTERNET_OPEN_TYPE_PRECONFIG; loopback addresses never go through a
// proxy.
HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass,
                        DWORD flags);

// A connection to `server` (a host name or an IP address) on `port`.
// INTERNET_FLAG_SECURE in `flags` makes every request of it https.
// Nothing is sent yet; an unreachable server shows at the first send.
HINTERNET InternetConnectA(HINTERNET session, const char* server, INTERNET_PORT port, const char* user,
                           const char* password, DWORD service, DWORD flags, DWORD_PTR context);

// A request `verb` for `object` (a path beginning with '/'; control
// characters and blanks are refused) on the connection. INTERNET_FLAG_SECURE
// in `flags` makes it https too.
HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* object, const char* version,
                           const char* referrer, const char** acceptTypes, DWORD flags, DWORD_PTR context);

// Adds "Name: value" header lines (CR LF separated; `length` -1 = up to the
// NUL) before the request is sent.
BOOL HttpAddRequestHeadersA(HINTERNET request, const char* headers, DWORD length, DWORD modifiers);

// Sends the request with the given body and waits for the reply's headers.
// FALSE when the server cannot be reached or answers no valid HTTP.
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headersLength, const void* body,
                      DWORD bodyLength);

// Starts a request whose body is written in parts: the buffer's bytes are
// the first part and dwBufferTotal the whole body length (0: not known in
// advance). InternetWriteFile adds parts; HttpEndRequestA sends and waits for
// the reply's headers. More bytes than announced, or fewer at the end, fail.
BOOL HttpSendRequestExA(HINTERNET request, INTERNET_BUFFERSA* buffersIn, INTERNET_BUFFERSA* buffersOut,
                        DWORD flags, DWORD_PTR context);
BOOL InternetWriteFile(HINTERNET request, const void* data, DWORD length, DWORD* written);
BOOL HttpEndRequestA(HINTERNET request, INTERNET_BUFFERSA* buffersOut, DWORD flags, DWORD_PTR context);

// Reply information as text. When the buffer is too small, FALSE with
// ERROR_INSUFFICIENT_BUFFER and *length set to the bytes needed (NUL
// included); on success *length is the text length. A header the reply
// lacks gives ERROR_HTTP_HEADER_NOT_FOUND. HTTP_QUERY_RAW_HEADERS_CRLF is the
// final reply's whole header block (status line first) with CR LF line ends.
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length, DWORD* index);

// Reads up to `toRead` body bytes, waiting until at least one arrives.
// *read = 0 with TRUE at the end of a complete body; FALSE when the
// transfer failed (a body shorter than announced, a lost connection, a
// time-out).
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read);

// Time-outs in milliseconds for connections and requests made afterwards
// from this handle (session or connection): INTERNET_OPTION_CONNECT_TIMEOUT
// to establish a connection, INTERNET_OPTION_RECEIVE_TIMEOUT for silence
// while a reply is awaited or read. Defaults 15 s and 30 s.
// INTERNET_OPTION_REQUEST_DEADLINE (default kDefaultRequestDeadlineMs) and
// INTERNET_OPTION_ABORT_CHECK (buffer: an INTERNET_ABORT_CHECK) as above;
// a request takes what its connection had, a connection its session's.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, void* buffer, DWORD length);

// Closes any handle; a request still running is abandoned.
BOOL InternetCloseHandle(HINTERNET handle);

// The certificate authorities (a PEM file) that https servers are verified
// against, in place of the system's; null or empty restores the system's.
// A process-wide setting that requests opened afterwards use; it exists so
// that tests can trust a certificate they made for a loopback server.
void InternetSetTrustedCaFile(const char* path);
