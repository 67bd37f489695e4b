/*
 * Drives one exchange with the feedback service. The public request methods fill a Request and
 * call Query, which walks the chain of steps on the socket held in m_socket; a guard releases that
 * socket on every return. Each step goes through RunStep: SendStep posts the form (and, for a bug
 * report, streams the report and a log snapshot after it), then ReceiveReply reads and parses the
 * XML answer. Query acts on each answer by step name: it follows redirects, hands version data to
 * the callback, or calls Download to fetch and check the installer.
 */
#include "framework/VlxNetFeedback.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/VlxErrorLog.h"
#include "framework/VlxMemoryContainer.h"
#include "framework/VlxNetDownload.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxNetService.h"
#include "framework/VlxNetSocket.h"
#include "framework/VlxNetUrl.h"
#include "framework/XmlDoc.h"
#include "framework/XmlTextConvert.h"

namespace {

// Written as it is after the form, so the report and log bytes that follow become the value of a
// Report field without being encoded; its length is 9.
constexpr const char kReportField[] = "&&Report=";
constexpr std::uint32_t kReportFieldLength = sizeof(kReportField) - 1;

// Texts go to the service in its code page; a text that is not UTF-8 is
// sent as it is.
std::string ToService(const char* utf8) {
  std::string out;
  // If the conversion fails, the UTF-8 bytes are sent unchanged, and a null text becomes "".
  if (!Utf8ToCp1251(utf8 ? utf8 : "", &out)) out = utf8 ? utf8 : "";
  return out;
}

// Succeeds only when the text and its NUL fit; a 512-byte buffer takes at most 511 characters, and
// on failure `out` is untouched.
bool CopyText(const char* text, char* out, std::size_t size) {
  const std::size_t n = std::strlen(text);
  if (n >= size) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

// Requires exactly 32 characters, each a digit or a-f; upper-case hex is refused.
bool IsDigestText(const char* text) {
  if (std::strlen(text) != 32) return false;
  for (const char* p = text; *p; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p)) && !(*p >= 'a' && *p <= 'f')) return false;
  }
  return true;
}

// The step of each kind that completes its exchange.
const char* FinalQuery(int kind) {
  // Kind 2 and any other value give null, which makes Query fail before sending anything.
  switch (kind) {
    case 1: return "Send_BugReport";
    case 3: return "Get_Update_ProgrammVersionsInfo";
    case 4: return "Get_Update_ProgrammUpdate";
    default: return nullptr;
  }
}

}  // namespace

VlxNetFeedback::VlxNetFeedback(VlxNetManager* net, VlxBaseFileManager* files, const char* programName,
                               const char* programVersion, const char* languageName,
                               const char* clientIdentification)
    : m_net(net), m_files(files) {
  // A longer text is cut to fit its buffer.
  std::snprintf(m_programName, sizeof(m_programName), "%s", programName ? programName : "");
  std::snprintf(m_programVersion, sizeof(m_programVersion), "%s", programVersion ? programVersion : "");
  std::snprintf(m_languageName, sizeof(m_languageName), "%s", languageName ? languageName : "");
  std::snprintf(m_clientIdentification, sizeof(m_clientIdentification), "%s",
                clientIdentification ? clientIdentification : "");
}

VlxNetFeedback::~VlxNetFeedback() { ReleaseSocket(); }

void VlxNetFeedback::ReleaseSocket() { VlxSafeRelease(m_socket); }

HRESULT VlxNetFeedback::Connect(const char* host, std::uint16_t port, bool secure) {
  if (!m_net) return E_FAIL;
  ReleaseSocket();
  // m_cancelOnly lets the socket's waits end when m_callback reports a cancel.
  HRESULT hr = m_net->CreateSocket(&m_socket, &m_cancelOnly);
  if (SUCCEEDED(hr)) hr = m_socket->Connect(host, port, secure);
  if (FAILED(hr)) ReleaseSocket();
  m_secure = secure;
  return hr;
}

HRESULT VlxNetFeedback::ConnectToService() {
  const VlxServiceEndpoint service = GetServiceEndpoint();
  // An empty host means no service is configured.
  if (!service.host[0]) return E_FAIL;  // no service: nothing leaves the machine
  return Connect(service.host, service.port, service.secure);
}

HRESULT VlxNetFeedback::SendBugReport(std::uint64_t bugAddress, VlxMemoryContainer* report) {
  Request r;
  r.kind = 1;
  r.bugAddress = bugAddress;
  r.report = report;
  return Query(r);
}

HRESULT VlxNetFeedback::GetVersionsInfo(VlxNetFeedbackCallback* callback) {
  m_callback = callback;
  Request r;
  r.kind = 3;
  return Query(r);
}

HRESULT VlxNetFeedback::DownloadUpdate(const char* version, VlxNetFeedbackCallback* callback) {
  m_callback = callback;
  Request r;
  r.kind = 4;
  // Only GetVersionsInfo and DownloadUpdate set m_callback; SendBugReport keeps whatever was set
  // before.
  if (!CopyText(version ? version : "", r.version, sizeof(r.version))) {
    ReleaseSocket();
    return E_FAIL;
  }
  return Query(r);
}

void VlxNetFeedback::OnProgress(float fraction) {
  if (m_callback) m_callback->OnProgress(fraction);
}

// Without a callback, nothing is ever cancelled.
int VlxNetFeedback::IsCancelled() { return m_callback ? m_callback->IsCancelled() : 0; }

HRESULT VlxNetFeedback::SendStep(const Request& request, const char* query, const char* path) {
  VlxMemoryContainer form;
  HRESULT hr = S_OK;
  // After the first failure, every later field is skipped and hr keeps that failure code.
  const auto field = [&](const char* name, const std::string& value) {
    if (SUCCEEDED(hr)) hr = form.AddFormField(name, value.c_str());
  };
  field("ProgrammName", ToService(m_programName));
  field("ProgrammVersion", ToService(m_programVersion));
  field("ProgrammmLanguage", ToService(m_languageName));
  field("ClientIdentification", ToService(m_clientIdentification));
  if (SUCCEEDED(hr)) hr = form.AddFormField("QueryVersion", 1);
  field("Query", query);
  if (request.kind == 3) field("UpdateType", "ProgrammVersionsInfo");
  if (request.kind == 4) field("UpdateType", "ProgrammUpdate");
  if (request.kind == 1) {
    char address[24];
    // At least eight digits, zero-padded: 0x1234 becomes "00001234", and a 40-bit address gives
    // ten digits.
    std::snprintf(address, sizeof(address), "%08llx", static_cast<unsigned long long>(request.bugAddress));
    field("BugAddress", address);
  }
  if (request.kind == 4) field("WantUpdateToVersion", ToService(request.version));
  if (FAILED(hr)) return hr;
  std::int32_t formLength = 0;
  const char* formData = form.GetData(&formLength);
  if (!formData) return E_OUTOFMEMORY;

  // The report travels only on the Send_BugReport step; the opening page step of kind 1 sends the
  // plain form.
  if (request.kind != 1 || std::strcmp(query, "Send_BugReport") != 0) {
    return m_socket->SendForm(path, "POST", formData, std::uint32_t(formLength));
  }
  // The report and a snapshot of the log follow the form as they are; the
  // snapshot keeps lines logged meanwhile by other threads out of a body
  // whose length is already announced.
  VlxMemoryContainer log;
  hr = VlxErrorLog::Instance()->AppendMemoryTo(&log);
  if (FAILED(hr)) return hr;
  // The length announced to BeginSend is the sum of every byte written below: for example, a
  // 100-byte form, 9 for the field prefix, a 50-byte report and a 30-byte log give 189.
  const std::int64_t total = std::int64_t(formLength) + kReportFieldLength +
                             (request.report ? request.report->GetLength() : 0) + log.GetLength();
  hr = m_socket->BeginSend(path, "POST", formData, std::uint32_t(formLength), total);
  if (SUCCEEDED(hr)) hr = m_socket->Write(kReportField, kReportFieldLength);
  // The report (which may be null) goes first and the log snapshot second, each chunk at its full
  // length, so NUL bytes are sent too.
  for (const VlxMemoryContainer* part : {static_cast<const VlxMemoryContainer*>(request.report),
                                         static_cast<const VlxMemoryContainer*>(&log)}) {
    if (!part) continue;
    for (std::uint32_t i = 0; i < part->GetCount() && SUCCEEDED(hr); ++i) {
      std::uint32_t length = 0;
      const char* chunk = part->GetChunk(i, &length);
      hr = m_socket->Write(chunk, length);
    }
  }
  // EndSend is reached only when every write succeeded.
  if (SUCCEEDED(hr)) hr = m_socket->EndSend();
  return hr;
}

HRESULT VlxNetFeedback::ReceiveReply(XmlDoc* reply) {
  VlxMemoryContainer body;
  VlxNetSocket::ReplyStatus status;
  // No progress callback is used for replies, and a reply over kMaxReplyBytes is refused.
  const HRESULT hr = m_socket->Receive(&body, &status, nullptr, kMaxReplyBytes);
  if (FAILED(hr)) return hr;
  // A reply is accepted only with status 200 and when HasServiceMarker accepts its raw headers;
  // otherwise the result is E_FAIL, whatever the body holds.
  if (status.statusCode != 200 || !HasServiceMarker(status.rawHeaders, GetServiceSiteName())) return E_FAIL;
  std::int32_t length = 0;
  const char* data = body.GetData(&length);
  if (!data) return E_OUTOFMEMORY;
  return reply->Parse(data, std::size_t(length));
}

HRESULT VlxNetFeedback::RunStep(const Request& request, const char* query, const char* path, XmlDoc* reply) {
  const HRESULT hr = SendStep(request, query, path);
  if (FAILED(hr)) return hr;
  return ReceiveReply(reply);
}

HRESULT VlxNetFeedback::Download(const Request& request, XmlDoc* reply) {
  XmlElementRef program = reply->GetRoot().GetChild("Programm");
  const std::string url = program.GetChild("FileNamePath").GetTextUtf8();
  const std::string hash = program.GetChild("FileHash").GetTextUtf8();
  // An installer is only ever accepted with a digest to check it against.
  if (!IsDigestText(hash.c_str())) return NTE_BAD_HASH;
  if (!m_callback) return E_FAIL;
  // A program to be run comes over https only (its certificate verified),
  // and from where the service itself may send the client.
  char scheme[VLX_URL_PART_SIZE], host[VLX_URL_PART_SIZE], path[VLX_URL_PART_SIZE];
  std::uint16_t port = 0;
  HRESULT hr = SplitUrl(url.c_str(), scheme, host, path, &port);
  if (FAILED(hr)) return hr;
  if (!IsSecureScheme(scheme) || !IsAllowedServiceTarget(host, port, true, m_secure)) {
    VLX_LOG(4, "VlxNetFeedback: installer address %s refused", url.c_str());
    return E_FAIL;
  }
  // The callback fills the buffer; its last byte is forced to NUL so the path always ends inside
  // it.
  char target[512] = {};
  hr = m_callback->GetTargetPath(0, target);
  if (FAILED(hr)) return hr;
  target[sizeof(target) - 1] = '\0';
  // A single attempt means a digest mismatch is not retried. Passing `this` routes the download's
  // progress and cancel checks to m_callback through OnProgress and IsCancelled.
  hr = DownloadFileWithMd5(m_net, m_files, url.c_str(), target, hash.c_str(), 1, this);
  if (FAILED(hr)) return hr;
  // Called only after the verified file has taken the target's name.
  m_callback->OnDownloaded(target, request.version);
  return S_OK;
}

HRESULT VlxNetFeedback::Query(const Request& request) {
  // Every return from Query, successful or not, closes the connection.
  struct SocketGuard {
    VlxNetFeedback* self;
    ~SocketGuard() { self->ReleaseSocket(); }
  } guard{this};

  const char* finalQuery = FinalQuery(request.kind);
  // Without a successful Connect first, there is no socket and the request fails.
  if (!finalQuery || !m_socket) return E_FAIL;
  char query[512];
  char path[512] = "/";
  std::snprintf(query, sizeof(query), "%s", request.kind == 1 ? "GetPage_BugReport" : "GetPage_Update");
  bool completed = false;

  for (int step = 0; step < kMaxSteps; ++step) {
    XmlDoc reply;
    HRESULT hr = RunStep(request, query, path, &reply);
    if (FAILED(hr)) return hr;
    // `root` refers into `reply`, so it is valid only during this step.
    XmlElementRef& root = reply.GetRoot();
    if (std::strcmp(root.GetChild("Result").GetText(), "OK") != 0) return E_FAIL;

    // Only the opening page step may redirect. "Relative" replaces the path on the same
    // connection; "Absolute" goes through Connect, which drops the old socket and records whether
    // the new one uses https.
    if (std::strcmp(query, "GetPage_BugReport") == 0 || std::strcmp(query, "GetPage_Update") == 0) {
      const std::string type = root.GetChild("RedirectPageType").GetText();
      const std::string page = root.GetChild("Page").GetTextUtf8();
      if (type == "Relative") {
        if (!CopyText(page.c_str(), path, sizeof(path))) return E_FAIL;
      } else if (type == "Absolute") {
        char scheme[VLX_URL_PART_SIZE], host[VLX_URL_PART_SIZE], urlPath[VLX_URL_PART_SIZE];
        std::uint16_t port = 0;
        hr = SplitUrl(page.c_str(), scheme, host, urlPath, &port);
        if (FAILED(hr)) return hr;
        // The report, the log and the client's identity go to the service
        // only, and never in the clear once they went over https, whatever
        // a reply says.
        if (!IsAllowedServiceTarget(host, port, IsSecureScheme(scheme), m_secure)) {
          VLX_LOG(4, "VlxNetFeedback: redirect to %s%s:%u refused", scheme, host, unsigned(port));
          return E_FAIL;
        }
        hr = Connect(host, port, IsSecureScheme(scheme));
        if (FAILED(hr)) return hr;
        std::snprintf(path, sizeof(path), "%s", urlPath);
      } else {
        return E_FAIL;  // an unknown page type ends the exchange before anything was sent
      }
    } else if (std::strcmp(query, "Send_BugReport") == 0) {
      // Nothing more to read: the report was accepted.
    } else if (std::strcmp(query, "Get_Update_ProgrammVersionsInfo") == 0) {
      // The delay is read only when its element exists.
      if (root.HasChild("TimeBeforeStartAutomaticUpdate") && m_callback) {
        m_callback->OnAutoUpdateDelay(root.GetChild("TimeBeforeStartAutomaticUpdate").GetInt());
      }
      XmlElementRef versions = root.GetChild("ProgrammVersionsInfo");
      if (m_callback) m_callback->ParseVersionsInfo(versions);
    } else if (std::strcmp(query, "Get_Update_ProgrammUpdate") == 0) {
      hr = Download(request, &reply);
      if (FAILED(hr)) return hr;
    } else {
      return E_FAIL;
    }
    // Reaching the final step does not end the chain; the service may name further steps. For
    // example, if the replies name Get_Update_ProgrammVersionsInfo after GetPage_Update and then
    // nothing, kind 3 returns S_OK after two steps.
    if (std::strcmp(query, finalQuery) == 0) completed = true;

    const std::string next = root.GetChild("NextQuery").GetText();
    // If the chain stops before the final step, the result is E_FAIL.
    if (next.empty()) return completed ? S_OK : E_FAIL;
    if (!CopyText(next.c_str(), query, sizeof(query))) return E_FAIL;
  }
  // Reached after kMaxSteps (16) steps without an empty NextQuery.
  return E_FAIL;
}
