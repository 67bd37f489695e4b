// IUnknown and IClassFactory: plain C++ interfaces with COM's rules.
//
// An object hands out interface pointers through QueryInterface, which
// adds a reference on success and sets *out to null on failure. AddRef and
// Release return the count after the change; the object deletes itself when
// Release brings it to 0. Callers never delete an interface pointer (hence
// the protected destructors). The slot order is COM's.
#pragma once

#include "platform/com/ComResults.h"
#include "platform/com/Guid.h"
#include "platform/win32/BaseTypes.h"

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  // A new object of the factory's class, asked for interface `iid`.
  // CLASS_E_NOAGGREGATION when `outer` is given.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
  // Keeps the server loaded or lets it go (servers may ignore it).
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Our own identifiers (not Windows' values).
inline constexpr IID IID_IUnknown = {0x6f1a0c00, 0x2b71, 0x4e5d, {0x9a, 0x10, 0x4f, 0x52, 0x56, 0x4c, 0x00, 0x01}};
inline constexpr IID IID_IClassFactory = {0x6f1a0c01, 0x2b71, 0x4e5d, {0x9a, 0x10, 0x4f, 0x52, 0x56, 0x4c, 0x00, 0x02}};
