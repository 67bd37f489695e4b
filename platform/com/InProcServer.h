// An in-process COM server loaded the way a host loads one: the shared
// library is opened with dlopen and its four exports looked up by name.
// The library is closed when the object goes, and only then; callers
// release every object they got from it first.
#pragma once

#include <string>

#include "platform/com/Unknown.h"

// The exports every in-process server offers.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

class InProcServer {
 public:
  InProcServer() = default;
  ~InProcServer();
  InProcServer(const InProcServer&) = delete;
  InProcServer& operator=(const InProcServer&) = delete;

  // Opens the library at `path` (a path with a '/', so that the loader's
  // search path plays no part). False, with the loader's message in
  // `error`, when it cannot be opened or lacks an export.
  bool Load(const std::string& path, std::string* error);

  // The exports; E_UNEXPECTED before a successful Load.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const;
  HRESULT CanUnloadNow() const;
  HRESULT RegisterServer() const;
  HRESULT UnregisterServer() const;

 private:
  void* m_handle = nullptr;
  DllGetClassObjectFn m_getClassObject = nullptr;
  DllCanUnloadNowFn m_canUnloadNow = nullptr;
  DllRegisterServerFn m_register = nullptr;
  DllUnregisterServerFn m_unregister = nullptr;
};
