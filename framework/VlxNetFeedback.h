// The client of the program's feedback and update web service. Each
// exchange is a chain of form POSTs: the service answers every step with an
// XML document that says whether it succeeded, may send the client to
// another page or host, and names the next step. One object serves one
// exchange on the calling thread: construct, Connect, one request, destroy.
#pragma once

#include <cstdint>

#include "framework/VlxNetFeedbackCallback.h"
#include "framework/VlxNetSocketCallback.h"
#include "platform/win32/ResultCodes.h"

class VlxBaseFileManager;
class VlxMemoryContainer;
class VlxNetManager;
class VlxNetSocket;
class XmlDoc;

class VlxNetFeedback : public VlxNetSocketCallback {
 public:
  struct Request {
    std::int32_t kind = 0;  // 1 bug report, 3 versions information, 4 program update
    std::uint64_t bugAddress = 0;  // sent as 8 or more hexadecimal digits
    VlxMemoryContainer* report = nullptr;  // kind 1, may be null
    char version[512] = {};               // kind 4
  };

  // The texts are copied (UTF-8; they travel in code page 1251); the
  // managers are borrowed. `files` may be null when nothing is downloaded.
  VlxNetFeedback(VlxNetManager* net, VlxBaseFileManager* files, const char* programName, const char* programVersion,
                 const char* languageName, const char* clientIdentification);
  ~VlxNetFeedback() override;
  VlxNetFeedback(const VlxNetFeedback&) = delete;
  VlxNetFeedback& operator=(const VlxNetFeedback&) = delete;

  // Opens a connection to host:port (TLS when `secure`). E_FAIL without a
  // net manager or when no connection can be made.
  HRESULT Connect(const char* host, std::uint16_t port, bool secure = false);
  // Connects to the configured service (VlxNetService.h). E_FAIL, without
  // touching the network, when no service is configured.
  HRESULT ConnectToService();

  // The three exchanges; Connect first. Each ends with the connection
  // closed. 0 only when the exchange reached its final step (the report was
  // sent, the versions were read, the installer was downloaded and its
  // digest matched); otherwise the failure code (E_FAIL, E_ABORT when a
  // download was cancelled, NTE_BAD_HASH when its digest differs, or the
  // code of the connection, file or callback).
  HRESULT SendBugReport(std::uint64_t bugAddress, VlxMemoryContainer* report);
  HRESULT GetVersionsInfo(VlxNetFeedbackCallback* callback);
  HRESULT DownloadUpdate(const char* version, VlxNetFeedbackCallback* callback);
  HRESULT Query(const Request& request);

  // Forwarded to the feedback callback while an installer downloads.
  void OnProgress(float fraction) override;
  int IsCancelled() override;

  // A chain longer than this is a service fault, not a conversation.
  static constexpr int kMaxSteps = 16;
  // A service reply longer than this is refused unread: no XML answer of
  // the service comes near it.
  static constexpr std::uint64_t kMaxReplyBytes = 16u << 20;

 private:
  HRESULT RunStep(const Request& request, const char* query, const char* path, XmlDoc* reply);
  HRESULT SendStep(const Request& request, const char* query, const char* path);
  HRESULT ReceiveReply(XmlDoc* reply);
  HRESULT Download(const Request& request, XmlDoc* reply);
  void ReleaseSocket();

  // Lets every wait of the service socket end when the feedback callback
  // gives up (the program stops); a reply's progress is not shown.
  struct CancelOnly : VlxNetSocketCallback {
    explicit CancelOnly(VlxNetFeedback* owner) : m_owner(owner) {}
    int IsCancelled() override { return m_owner->IsCancelled(); }
    VlxNetFeedback* m_owner;
  };
  CancelOnly m_cancelOnly{this};
  bool m_secure = false;  // the service connection uses https

  VlxNetManager* m_net;
  VlxBaseFileManager* m_files;
  VlxNetSocket* m_socket = nullptr;
  char m_programName[512] = {};
  char m_programVersion[512] = {};
  char m_languageName[512] = {};
  char m_clientIdentification[1024] = {};
  VlxNetFeedbackCallback* m_callback = nullptr;
};
