// The program's Internet session: one of the application's manager slots.
// Sockets made by it share its session handle (on any thread).
#pragma once

#include "framework/VlxBaseObject.h"
#include "framework/VlxNetSocket.h"
#include "platform/win32/ResultCodes.h"
#include "platform/wininet/WinInet.h"

class VlxNetManager : public VlxBaseObject {
 public:
  // `agent` (the user agent of every request) is copied, up to 511 characters.
  explicit VlxNetManager(const char* agent);
  ~VlxNetManager() override;

  // Opens the session: 0, or E_FAIL when it cannot be opened.
  HRESULT Init();
  // Closes the session. Sockets must be gone by then. Returns 0.
  HRESULT Shutdown();
  // Copies the text into every new socket, where nothing reads it. Returns 0.
  HRESULT SetServerName(const char* server);
  // A new unconnected socket sharing the session, with `callback` (may be
  // null) for progress. The caller owns its one reference. E_FAIL when the
  // session is not open.
  HRESULT CreateSocket(VlxNetSocket** socket, VlxNetSocketCallback* callback);

  HINTERNET GetInternetHandle() const { return m_internet; }
  // The user agent given at construction.
  const char* GetAgent() const { return m_agent; }

 private:
  char m_agent[512] = {};
  char m_server[512] = {};
  HINTERNET m_internet = nullptr;
};
