/*
 * Implements the HTTP subset of WinINet on top of libcurl, handing out heap objects as opaque
 * handles in a chain of session, connection and request. Each handle carries a kind tag that every
 * entry point checks, and a child copies its parent's time-outs, deadline and abort check once,
 * when it is created. A request owns one curl easy handle, which Start attaches to its
 * connection's multi handle. Pump drives that multi handle, first until the reply headers arrive
 * and later, from InternetReadFile, until body bytes are buffered. The OnHeader and OnBody
 * callbacks fill the request's header text and body buffer, and the body transfer pauses at a size
 * limit until reads drain it.
 */
#include "platform/wininet/WinInet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/win32/OsError.h"

namespace {

// The tag is what As and InternetCloseHandle compare to refuse a pointer of the wrong kind. Closed
// is the only zero value.
enum class Kind : std::uint32_t { Session = 0x53455353, Connection = 0x434f4e4e, Request = 0x52455155, Closed = 0 };

// Settings shared by all three handle kinds. Children copy them at creation, so a later change on
// a parent does not reach children that already exist.
struct Handle {
  explicit Handle(Kind k) : kind(k) {}
  Kind kind;
  DWORD connectTimeoutMs = 15000;
  DWORD receiveTimeoutMs = 30000;
  DWORD deadlineMs = kDefaultRequestDeadlineMs;
  // With a null shouldAbort, Pump never asks whether to stop.
  INTERNET_ABORT_CHECK abortCheck{nullptr, nullptr};

  // Copies settings only, never the kind tag.
  void Inherit(const Handle& parent) {
    connectTimeoutMs = parent.connectTimeoutMs;
    receiveTimeoutMs = parent.receiveTimeoutMs;
    deadlineMs = parent.deadlineMs;
    abortCheck = parent.abortCheck;
  }
};

struct Session : Handle {
  Session() : Handle(Kind::Session) {}
  std::string agent;
  // True only for INTERNET_OPEN_TYPE_DIRECT. It makes each request set an empty proxy, which turns
  // proxy use off, including proxies named in the environment.
  bool direct = false;
};

struct Connection : Handle {
  Connection() : Handle(Kind::Connection) {}
  // Requests must be closed first, because a Request's destructor removes its easy handle from
  // this multi handle.
  ~Connection() {
    if (multi) curl_multi_cleanup(multi);
  }
  // Not owned. HttpOpenRequestA reads the agent and the direct flag from it.
  Session* session = nullptr;
  std::string host;
  INTERNET_PORT port = 80;
  bool secure = false;
  // Requests of one connection go through one multi handle, whose
  // connection cache keeps the server connection between them.
  CURLM* multi = nullptr;
};

// Guards g_caFile, because InternetSetTrustedCaFile and HttpOpenRequestA may run on different
// threads.
std::mutex g_caLock;
std::string g_caFile;  // empty: the system's authorities

// A reply body is held in memory only up to this size; beyond it the
// transfer pauses until the reader catches up.
constexpr std::size_t kBodyBufferLimit = 64 * 1024;

struct Request : Handle {
  Request() : Handle(Kind::Request) {}
  // Detaches from the connection's multi handle before freeing the easy handle, so the connection
  // must still be alive at that point.
  ~Request() {
    if (easy) {
      if (attached) curl_multi_remove_handle(connection->multi, easy);
      curl_easy_cleanup(easy);
    }
    if (headerList) curl_slist_free_all(headerList);
  }
  Connection* connection = nullptr;
  std::string verb;
  std::string url;
  curl_slist* headerList = nullptr;
  CURL* easy = nullptr;
  // True from a successful curl_multi_add_handle in Start until Abandon or destruction.
  bool attached = false;

  // Streamed body (HttpSendRequestExA).
  bool streaming = false;
  // Holds the bytes that CURLOPT_POSTFIELDS points at. libcurl does not copy that buffer, so it
  // must stay unchanged until the transfer ends.
  std::string body;
  std::uint64_t announced = 0;  // 0: not announced

  // Reply.
  bool started = false;
  // Set by OnHeader at the end of the final reply's headers, or by OnBody on the first body byte.
  // Start waits for it.
  bool headersDone = false;
  bool finished = false;
  CURLcode result = CURLE_OK;
  std::string block;     // header block being received
  std::string headers;   // the final reply's header block
  std::string received;  // body bytes not yet read
  // Offset of the next unread byte in received. Bytes before it have been read and are erased
  // lazily by OnBody.
  std::size_t readPos = 0;
  // Set when OnBody refused data. InternetReadFile resumes the transfer once every buffered byte
  // has been read.
  bool paused = false;
  // Fixed in Start from deadlineMs, or reset by InternetSetOptionA. Pump checks it on each round.
  std::chrono::steady_clock::time_point deadline;
  char errorText[CURL_ERROR_SIZE] = {};
};

std::once_flag g_curlInit;

// Only records the error. Each caller returns its own failure value.
void Fail(DWORD error) { SetLastError(error); }

// Refuses null and handles of another kind with ERROR_INVALID_HANDLE. For example, a connection
// handle passed to HttpQueryInfoA yields null.
template <class T>
T* As(HINTERNET h, Kind kind) {
  auto* base = static_cast<Handle*>(h);
  if (!base || base->kind != kind) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<T*>(base);
}

// Accepts 1 to 255 letters, digits, '.', '-', ':' and '_'. Characters such as '/', '@' and blanks
// are refused, so the host cannot change the shape of the URL that HttpOpenRequestA builds. The
// colon lets IPv6 literals through.
bool IsHostText(const char* host) {
  if (!host || !*host || std::strlen(host) > 255) return false;
  for (const char* p = host; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_')) return false;
  }
  return true;
}

// The path must start with '/'. Control characters, space, DEL and '#' are refused, while bytes
// above 0x7F pass. For example, "/a b" fails.
bool IsPathText(const char* path) {
  if (!path || path[0] != '/') return false;
  for (const char* p = path; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7F || c == '#') return false;
  }
  return true;
}

// Any curl code not listed here becomes ERROR_INTERNET_CONNECTION_ABORTED.
DWORD ErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SEC_CERT_ERRORS;
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    default: return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

// curl calls this once per header line, including the blank line that ends a block. A status line
// restarts the block, so the headers of an interim 1xx reply are discarded.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) r->block.clear();  // a new reply (after 1xx)
  r->block += line;
  if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &code);
    // Interim replies below 200 are not kept. Their blank line only ends their block.
    if (code >= 200 || code == 0) {
      r->headers = r->block;
      // Replies from some servers end lines with LF alone; callers read CR LF.
      std::string crlf;
      // Inserts a CR before each bare LF. For example, "A: b\n\n" becomes "A: b\r\n\r\n", and
      // lines that already end in CR LF are left as they are.
      for (std::size_t i = 0; i < r->headers.size(); ++i) {
        if (r->headers[i] == '\n' && (i == 0 || r->headers[i - 1] != '\r')) crlf += '\r';
        crlf += r->headers[i];
      }
      r->headers.swap(crlf);
      r->headersDone = true;
    }
  }
  return n;
}

// Returning CURL_WRITEFUNC_PAUSE leaves this chunk with curl, which delivers it again after the
// pause is lifted. With received at 70000 bytes and readPos at 4000, 66000 bytes are unread, which
// is at least 65536, so the transfer pauses.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  const size_t n = size * count;
  if (r->received.size() - r->readPos >= kBodyBufferLimit) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // Drops the already-read prefix only when it has reached the limit or everything has been read.
  // This keeps the buffer bounded without erasing on every chunk.
  if (r->readPos >= kBodyBufferLimit || (r->readPos > 0 && r->readPos == r->received.size())) {
    r->received.erase(0, r->readPos);
    r->readPos = 0;
  }
  r->received.append(data, n);
  // A body byte means the header phase is over, so Start's wait ends even if OnHeader did not mark
  // it.
  r->headersDone = true;
  return n;
}

// Ends the transfer with `code` (the deadline passed or the caller gave up).
void Abandon(Request* r, CURLcode code) {
  r->finished = true;
  r->result = code;
  if (r->attached) {
    curl_multi_remove_handle(r->connection->multi, r->easy);
    r->attached = false;
  }
  // What arrived but was not read is dropped: the body is incomplete.
  r->received.clear();
  r->readPos = 0;
}

// Runs the transfer until `done` says so or it ends. False when the multi
// interface itself fails.
template <class Done>
bool Pump(Request* r, Done done) {
  // Each round checks the abort callback, then the deadline, then performs transfers, reads
  // completion messages, and polls for up to 100 ms. That poll bounds how late an abort or a
  // deadline is noticed. An abandoned transfer still returns true, and callers read finished and
  // result.
  CURLM* multi = r->connection->multi;
  while (!r->finished && !done()) {
    if (r->abortCheck.shouldAbort && r->abortCheck.shouldAbort(r->abortCheck.context)) {
      Abandon(r, CURLE_ABORTED_BY_CALLBACK);
      break;
    }
    if (std::chrono::steady_clock::now() >= r->deadline) {
      Abandon(r, CURLE_OPERATION_TIMEDOUT);
      break;
    }
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == r->easy) {
        r->finished = true;
        r->result = msg->data.result;
      }
    }
    if (r->finished || done()) break;
    if (curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) return false;
  }
  return true;
}

// Starts the prepared request with `body` and waits for the reply headers.
BOOL Start(Request* r, const void* body, std::size_t bodyLength) {
  // A request is sent at most once.
  if (r->started) {
    Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  r->started = true;
  CURL* e = r->easy;
  // With a body, curl would switch to POST once POSTFIELDS is set, so CUSTOMREQUEST keeps the
  // method text "GET".
  if (r->verb == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    if (bodyLength > 0) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
  } else if (r->verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (r->verb != "POST") {
    // Verbs such as PUT or DELETE are sent as custom methods. POST needs nothing here, since
    // setting POSTFIELDS selects it.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
  }
  // POST gets POSTFIELDS even when empty, so it goes out with a zero-length body. HEAD never sends
  // a body.
  if (r->verb != "HEAD" && (bodyLength > 0 || r->verb == "POST")) {
    // A null body with a nonzero length is treated as an empty string of that length, so the
    // caller must pass a length of 0 when the body is null.
    r->body.assign(static_cast<const char*>(body ? body : ""), bodyLength);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r->body.data());
  }
  if (curl_multi_add_handle(r->connection->multi, e) != CURLM_OK) {
    Fail(ERROR_INTERNET_INTERNAL_ERROR);
    return FALSE;
  }
  r->attached = true;
  // The deadline counts from the send.
  r->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(r->deadlineMs);
  if (!Pump(r, [r] { return r->headersDone; })) {
    Fail(ERROR_INTERNET_INTERNAL_ERROR);
    return FALSE;
  }
  // The transfer ended without final headers. A result of CURLE_OK there means the server closed
  // without a valid reply.
  if (!r->headersDone) {
    Fail(ErrorFromCurl(r->result == CURLE_OK ? CURLE_WEIRD_SERVER_REPLY : r->result));
    return FALSE;
  }
  return TRUE;
}

// The value of the reply header `name` (last one wins), or false.
bool FindHeader(const std::string& block, const char* name, std::string* value) {
  bool found = false;
  const std::size_t nameLen = std::strlen(name);
  std::size_t pos = block.find('\n');  // skip the status line
  // The pos + 1 check stops at a trailing newline.
  while (pos != std::string::npos && pos + 1 < block.size()) {
    const std::size_t start = pos + 1;
    std::size_t end = block.find('\n', start);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > nameLen && line[nameLen] == ':' && strncasecmp(line.c_str(), name, nameLen) == 0) {
      std::size_t v = nameLen + 1;
      while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
      std::size_t w = line.size();
      while (w > v && (line[w - 1] == ' ' || line[w - 1] == '\t')) --w;
      *value = line.substr(v, w - v);
      found = true;
    }
    pos = end;
  }
  return found;
}

// For the text "200", a *length of 3 fails and is set to 4. A *length of 4 copies 4 bytes,
// including the NUL, and sets *length to 3.
BOOL CopyOut(const std::string& text, void* buffer, DWORD* length) {
  if (!length) {
    Fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!buffer || *length < text.size() + 1) {
    *length = DWORD(text.size() + 1);
    Fail(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = DWORD(text.size());
  return TRUE;
}

// Loopback ranges first, then the first non-empty value of no_proxy or NO_PROXY, with the
// lowercase name tried first.
std::string NoProxyList() {
  // Loopback is always reached directly, whatever the environment says.
  std::string list = "localhost,127.0.0.0/8,::1";
  for (const char* var : {"no_proxy", "NO_PROXY"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      list += ',';
      list += v;
      break;
    }
  }
  return list;
}

}  // namespace

// The proxy and bypass arguments are ignored. call_once makes curl's global setup run a single
// time across threads.
HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char*, const char*, DWORD) {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto* s = new Session();
  s->agent = agent ? agent : "";
  // Any other access type, PRECONFIG included, leaves libcurl to take the proxy from the
  // environment.
  s->direct = accessType == INTERNET_OPEN_TYPE_DIRECT;
  return s;
}

// User, password and context are ignored. No network traffic happens here.
HINTERNET InternetConnectA(HINTERNET session, const char* server, INTERNET_PORT port, const char*, const char*,
                           DWORD service, DWORD flags, DWORD_PTR) {
  Session* s = As<Session>(session, Kind::Session);
  if (!s) return nullptr;
  if (service != INTERNET_SERVICE_HTTP || !IsHostText(server)) {
    Fail(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto* c = new Connection();
  c->session = s;
  c->host = server;
  c->secure = (flags & INTERNET_FLAG_SECURE) != 0;
  // A port of 0 becomes 443 for TLS and 80 otherwise.
  c->port = port ? port : (c->secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
  c->Inherit(*s);
  c->multi = curl_multi_init();
  if (!c->multi) {
    delete c;
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return c;
}

// A null or empty object becomes "/", and a null or empty verb becomes "GET". A verb must be all
// uppercase letters, so "get" is refused.
HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* object, const char*, const char*,
                           const char**, DWORD flags, DWORD_PTR) {
  Connection* c = As<Connection>(connection, Kind::Connection);
  if (!c) return nullptr;
  const std::string path = object && *object ? object : "/";
  std::string method = verb && *verb ? verb : "GET";
  if (!IsPathText(path.c_str()) ||
      !std::all_of(method.begin(), method.end(), [](unsigned char ch) { return std::isupper(ch); })) {
    Fail(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto* r = new Request();
  r->connection = c;
  r->Inherit(*c);
  r->verb = method;
  const bool secure = c->secure || (flags & INTERNET_FLAG_SECURE);
  const bool ipv6 = c->host.find(':') != std::string::npos;
  r->url = std::string(secure ? "https://" : "http://") + (ipv6 ? "[" : "") + c->host + (ipv6 ? "]" : "") + ":" +
           std::to_string(c->port) + path;
  r->easy = curl_easy_init();
  if (!r->easy) {
    delete r;
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  CURL* e = r->easy;
  curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // Stops curl from using signals, which matters in a multithreaded process.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  {
    std::lock_guard<std::mutex> lock(g_caLock);
    if (!g_caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, g_caFile.c_str());  // curl copies the text
  }
  curl_easy_setopt(e, CURLOPT_USERAGENT, c->session->agent.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(r->connectTimeoutMs));
  // The transfer fails when it stays under 1 byte/s for the receive time-out, rounded up to whole
  // seconds with a minimum of 1. For example, 30000 ms gives 30 s, 1500 ms gives 2 s and 0 ms
  // gives 1 s.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(std::max<DWORD>(1, (r->receiveTimeoutMs + 999) / 1000)));
  if (c->session->direct) {
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  } else {
    const std::string noProxy = NoProxyList();
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());  // curl copies the text
  }
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, r);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errorText);
  // No "Expect: 100-continue" round trip before a body.
  r->headerList = curl_slist_append(nullptr, "Expect:");
  return r;
}

// The modifiers are ignored and every line is appended. Lines split on LF, with a trailing CR
// stripped and blank lines skipped. A bare CR or a line without a colon fails the call, but lines
// appended before it stay in the list.
BOOL HttpAddRequestHeadersA(HINTERNET request, const char* headers, DWORD length, DWORD) {
  Request* r = As<Request>(request, Kind::Request);
  if (!r) return FALSE;
  if (!headers || r->started) {
    Fail(r->started ? ERROR_INTERNET_INCORRECT_HANDLE_STATE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Given an explicit length, the text also stops at the first NUL within that length.
  const std::string text = length == DWORD(-1) ? std::string(headers) : std::string(headers, strnlen(headers, length));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      if (line.find('\r') != std::string::npos || line.find(':') == std::string::npos) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      curl_slist* grown = curl_slist_append(r->headerList, line.c_str());
      if (!grown) {
        Fail(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
      }
      r->headerList = grown;
    }
    start = end + 1;
  }
  return TRUE;
}

// Extra headers are added before the list is passed to curl. A null body sends zero bytes whatever
// bodyLength says.
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headersLength, const void* body,
                      DWORD bodyLength) {
  Request* r = As<Request>(request, Kind::Request);
  if (!r) return FALSE;
  if (headers && !HttpAddRequestHeadersA(request, headers, headersLength, HTTP_ADDREQ_FLAG_ADD)) return FALSE;
  curl_easy_setopt(r->easy, CURLOPT_HTTPHEADER, r->headerList);
  return Start(r, body, body ? bodyLength : 0);
}

// Only switches the request to streaming and stores the first part. Nothing is sent until
// HttpEndRequestA.
BOOL HttpSendRequestExA(HINTERNET request, INTERNET_BUFFERSA* in, INTERNET_BUFFERSA*, DWORD, DWORD_PTR) {
  Request* r = As<Request>(request, Kind::Request);
  if (!r) return FALSE;
  if (r->started || r->streaming) {
    Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  r->streaming = true;
  r->body.clear();
  r->announced = 0;
  if (in) {
    if (in->lpcszHeader &&
        !HttpAddRequestHeadersA(request, in->lpcszHeader, in->dwHeadersLength, HTTP_ADDREQ_FLAG_ADD)) {
      return FALSE;
    }
    r->announced = in->dwBufferTotal;
    if (in->lpvBuffer && in->dwBufferLength) r->body.assign(static_cast<const char*>(in->lpvBuffer), in->dwBufferLength);
    // An announced length of 0 means no limit is checked.
    if (r->announced && r->body.size() > r->announced) {
      Fail(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return TRUE;
}

// Valid only between HttpSendRequestExA and HttpEndRequestA. Parts are gathered in memory. With 10
// bytes announced and 6 held, writing 5 fails, because 11 is more than 10, and nothing is
// appended.
BOOL InternetWriteFile(HINTERNET request, const void* data, DWORD length, DWORD* written) {
  if (written) *written = 0;
  Request* r = As<Request>(request, Kind::Request);
  if (!r) return FALSE;
  if (!r->streaming || r->started || (length && !data)) {
    Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (r->announced && r->body.size() + length > r->announced) {
    Fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  r->body.append(static_cast<const char*>(data), length);
  if (written) *written = length;
  return TRUE;
}

// When a length was announced, the body must match it exactly.
BOOL HttpEndRequestA(HINTERNET request, INTERNET_BUFFERSA*, DWORD, DWORD_PTR) {
  Request* r = As<Request>(request, Kind::Request);
  if (!r) return FALSE;
  if (!r->streaming || r->started) {
    Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (r->announced && r->body.size() != r->announced) {
    Fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  curl_easy_setopt(r->easy, CURLOPT_HTTPHEADER, r->headerList);
  std::string body;
  // Start reassigns r->body from the pointer it is given. Moving the bytes into a local first
  // keeps that assignment from reading the same string it overwrites.
  body.swap(r->body);
  return Start(r, body.data(), body.size());
}

// Only valid once headers are done. The index argument is ignored. The status code comes from
// curl, not from parsing the header text.
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length, DWORD*) {
  Request* r = As<Request>(request, Kind::Request);
  if (!r) return FALSE;
  if (!r->headersDone) {
    Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  std::string value;
  switch (infoLevel) {
    case HTTP_QUERY_STATUS_CODE: {
      long code = 0;
      curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &code);
      value = std::to_string(code);
      break;
    }
    case HTTP_QUERY_CONTENT_LENGTH:
      if (!FindHeader(r->headers, "Content-Length", &value)) {
        Fail(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
      }
      break;
    case HTTP_QUERY_CONTENT_TYPE:
      if (!FindHeader(r->headers, "Content-Type", &value)) {
        Fail(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
      }
      break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      value = r->headers;
      break;
    default:
      Fail(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  return CopyOut(value, buffer, length);
}

// A toRead of 0 returns TRUE without waiting. Otherwise the call pumps until an unread byte exists
// or the transfer has ended.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read) {
  if (read) *read = 0;
  Request* r = As<Request>(request, Kind::Request);
  if (!r) return FALSE;
  if (!r->started || !read || (toRead && !buffer)) {
    Fail(r->started ? ERROR_INVALID_PARAMETER : ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (toRead == 0) return TRUE;
  // The transfer resumes only when the buffer is fully drained, so a paused chunk is appended to
  // an empty unread region.
  if (r->readPos == r->received.size() && r->paused) {
    r->paused = false;
    curl_easy_pause(r->easy, CURLPAUSE_CONT);
  }
  if (!Pump(r, [r] { return r->readPos < r->received.size(); })) {
    Fail(ERROR_INTERNET_INTERNAL_ERROR);
    return FALSE;
  }
  const std::size_t available = r->received.size() - r->readPos;
  // No bytes means the transfer has finished. An error code reports failure, including an
  // abandoned transfer whose buffered bytes Abandon dropped.
  if (available == 0) {
    if (r->result != CURLE_OK) {
      Fail(ErrorFromCurl(r->result));
      return FALSE;
    }
    return TRUE;  // end of a complete body
  }
  const std::size_t n = std::min<std::size_t>(available, toRead);
  std::memcpy(buffer, r->received.data() + r->readPos, n);
  r->readPos += n;
  *read = DWORD(n);
  return TRUE;
}

// Any kind of handle is accepted. The connect and receive time-outs only matter before
// HttpOpenRequestA passes them to curl, so setting them on a request changes nothing. An abort
// check set on a request takes effect in its next Pump.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, void* buffer, DWORD length) {
  auto* h = static_cast<Handle*>(handle);
  if (!h || h->kind == Kind::Closed) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (option == INTERNET_OPTION_ABORT_CHECK) {
    if (!buffer || length < sizeof(INTERNET_ABORT_CHECK)) {
      Fail(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::memcpy(&h->abortCheck, buffer, sizeof(INTERNET_ABORT_CHECK));
    return TRUE;
  }
  if (!buffer || length < sizeof(DWORD)) {
    Fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD ms;
  std::memcpy(&ms, buffer, sizeof(ms));
  if (option == INTERNET_OPTION_CONNECT_TIMEOUT) {
    h->connectTimeoutMs = ms;
  } else if (option == INTERNET_OPTION_RECEIVE_TIMEOUT) {
    h->receiveTimeoutMs = ms;
  } else if (option == INTERNET_OPTION_REQUEST_DEADLINE) {
    h->deadlineMs = ms;
    // On a request not yet sent, Start derives the deadline from deadlineMs instead.
    if (h->kind == Kind::Request && static_cast<Request*>(h)->started)
      static_cast<Request*>(h)->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  } else {
    Fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// Deletes through the concrete type, so the Connection and Request destructors release their curl
// handles.
BOOL InternetCloseHandle(HINTERNET handle) {
  auto* h = static_cast<Handle*>(handle);
  if (!h) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  switch (h->kind) {
    case Kind::Session: delete static_cast<Session*>(h); return TRUE;
    case Kind::Connection: delete static_cast<Connection*>(h); return TRUE;
    case Kind::Request: delete static_cast<Request*>(h); return TRUE;
    default: Fail(ERROR_INVALID_HANDLE); return FALSE;
  }
}

// Requests opened earlier keep the authorities they were given. An empty path makes
// HttpOpenRequestA leave CURLOPT_CAINFO at curl's default.
void InternetSetTrustedCaFile(const char* path) {
  std::lock_guard<std::mutex> lock(g_caLock);
  g_caFile = path ? path : "";
}
