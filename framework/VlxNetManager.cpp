/*
 * Owns the program's one WinINet session opened with the given user agent, and hands out sockets
 * that share its handle.
 */
#include "framework/VlxNetManager.h"

#include <cstdio>

VlxNetManager::VlxNetManager(const char* agent) { std::snprintf(m_agent, sizeof(m_agent), "%s", agent ? agent : ""); }

VlxNetManager::~VlxNetManager() { Shutdown(); }

HRESULT VlxNetManager::Init() {
  // Repeated Init calls keep the session already open.
  if (m_internet) return S_OK;
  m_internet = InternetOpenA(m_agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  return m_internet ? S_OK : E_FAIL;
}

HRESULT VlxNetManager::Shutdown() {
  if (m_internet) {
    InternetCloseHandle(m_internet);
    // Clearing the handle makes the destructor's Shutdown call do nothing after an explicit
    // Shutdown.
    m_internet = nullptr;
  }
  return S_OK;
}

HRESULT VlxNetManager::SetServerName(const char* server) {
  std::snprintf(m_server, sizeof(m_server), "%s", server ? server : "");
  return S_OK;
}

HRESULT VlxNetManager::CreateSocket(VlxNetSocket** socket, VlxNetSocketCallback* callback) {
  *socket = nullptr;
  if (!m_internet) return E_FAIL;
  auto* s = new VlxNetSocket(m_server, callback);
  s->SetInternetHandle(m_internet);
  *socket = s;
  return S_OK;
}
