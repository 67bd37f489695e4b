/*
 * Opens a shared library with dlopen, looks up its four server exports with dlsym and keeps them
 * as function pointers. Each wrapper forwards to its pointer, or returns E_UNEXPECTED while none
 * is held. Load first closes any library held before, so a failed Load leaves the object empty;
 * the destructor closes the last one.
 */
#include "platform/com/InProcServer.h"

#include <dlfcn.h>

InProcServer::~InProcServer() {
  if (m_handle) ::dlclose(m_handle);
}

bool InProcServer::Load(const std::string& path, std::string* error) {
  if (m_handle) {
    ::dlclose(m_handle);
    m_handle = nullptr;
  }
  m_getClassObject = nullptr;
  m_canUnloadNow = nullptr;
  m_register = nullptr;
  m_unregister = nullptr;
  // A bare name gets "./" so dlopen treats it as relative to the working directory rather than
  // searching: "libm.so.6" becomes "./libm.so.6".
  const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  void* h = ::dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    if (error) *error = ::dlerror();
    return false;
  }
  auto find = [&](const char* name) -> void* {
    void* p = ::dlsym(h, name);
    // Only the first missing export is recorded, since later misses find the message already set.
    if (p == nullptr && error && error->empty()) *error = std::string("no export ") + name;
    return p;
  };
  // Clears a message left by an earlier failure; without this, find would never record a missing
  // export.
  if (error) error->clear();
  void* get = find("DllGetClassObject");
  void* can = find("DllCanUnloadNow");
  void* reg = find("DllRegisterServer");
  void* unreg = find("DllUnregisterServer");
  // All four are required; otherwise the library is closed again and nothing is kept.
  if (!get || !can || !reg || !unreg) {
    ::dlclose(h);
    return false;
  }
  m_handle = h;
  m_getClassObject = reinterpret_cast<DllGetClassObjectFn>(get);
  m_canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(can);
  m_register = reinterpret_cast<DllRegisterServerFn>(reg);
  m_unregister = reinterpret_cast<DllUnregisterServerFn>(unreg);
  return true;
}

HRESULT InProcServer::GetClassObject(REFCLSID clsid, REFIID iid, void** out) const {
  if (!m_getClassObject) {
    // Clears *out, as a failed QueryInterface does, so the caller never keeps a stale pointer.
    if (out) *out = nullptr;
    return E_UNEXPECTED;
  }
  return m_getClassObject(clsid, iid, out);
}

HRESULT InProcServer::CanUnloadNow() const { return m_canUnloadNow ? m_canUnloadNow() : E_UNEXPECTED; }
HRESULT InProcServer::RegisterServer() const { return m_register ? m_register() : E_UNEXPECTED; }
HRESULT InProcServer::UnregisterServer() const { return m_unregister ? m_unregister() : E_UNEXPECTED; }
