#include "thumbnail/server/OVPThumb.h"

#include <new>

#include "platform/com/ComResults.h"
#include "thumbnail/server/CThumbnailClassFactory.h"
#include "thumbnail/server/ObjectCount.h"
#include "thumbnail/server/Registration.h"

// Loading the library changes nothing in the host process: no entry-point
// work is needed beyond what the exports do when called.

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_OVPThumb) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) CThumbnailClassFactory;
  if (factory == nullptr) return E_OUTOFMEMORY;
  // Held across the query so that a failed query destroys the factory.
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

HRESULT DllCanUnloadNow() { return ObjectCount() == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() { return RegisterThumbnailer(); }

HRESULT DllUnregisterServer() { return UnregisterThumbnailer(); }
