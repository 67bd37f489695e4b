// The class factory of the thumbnail class: makes CThumbnail objects.
#pragma once

#include <atomic>

#include "platform/com/Unknown.h"

class CThumbnailClassFactory final : public IClassFactory {
 public:
  // Reference count 0; counted in the library's object count until destroyed.
  CThumbnailClassFactory();

  // IUnknown and IClassFactory give the factory; others E_NOINTERFACE.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // A new CThumbnail asked for `iid`: CLASS_E_NOAGGREGATION with an outer
  // object, E_OUTOFMEMORY, or the object's QueryInterface result (the
  // object is destroyed again when that fails).
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  // S_OK; the library's lifetime follows its live objects only.
  HRESULT LockServer(BOOL lock) override;

 private:
  ~CThumbnailClassFactory();
  std::atomic<ULONG> m_refs{0};
};
