/*
 * Makes CThumbnail objects and is counted in the library's object count like them. Its reference
 * count works as CThumbnail's: the factory deletes itself when the count falls to zero.
 */
#include "thumbnail/server/CThumbnailClassFactory.h"

#include <new>

#include "thumbnail/server/CThumbnail.h"
#include "thumbnail/server/ObjectCount.h"

CThumbnailClassFactory::CThumbnailClassFactory() { IncrementObjectCount(); }

CThumbnailClassFactory::~CThumbnailClassFactory() { DecrementObjectCount(); }

HRESULT CThumbnailClassFactory::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CThumbnailClassFactory::AddRef() { return m_refs.fetch_add(1) + 1; }

ULONG CThumbnailClassFactory::Release() {
  const ULONG left = m_refs.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT CThumbnailClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  // With nothrow, a failed allocation becomes E_OUTOFMEMORY instead of an exception.
  auto* thumbnail = new (std::nothrow) CThumbnail;
  if (thumbnail == nullptr) return E_OUTOFMEMORY;
  // Held across the query so that a failed query destroys the object.
  static_cast<IPersistFile*>(thumbnail)->AddRef();
  const HRESULT hr = thumbnail->QueryInterface(iid, out);
  // After a successful query the caller's reference keeps the object alive; after a failed one
  // this release brings the count to 0 and deletes it.
  static_cast<IPersistFile*>(thumbnail)->Release();
  return hr;
}

HRESULT CThumbnailClassFactory::LockServer(BOOL) { return S_OK; }
