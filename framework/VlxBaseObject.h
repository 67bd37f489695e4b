// Root of every reference-counted object of the framework and the program.
// The count starts at 1 (the creator's reference). It is a plain integer:
// an object shared between threads is guarded by its owner's lock.
#pragma once

#include <cstdint>

class VlxBaseObject {
 public:
  VlxBaseObject() = default;
  VlxBaseObject(const VlxBaseObject&) = delete;
  VlxBaseObject& operator=(const VlxBaseObject&) = delete;

  // Runs once, at the Release that ends the object's life, just before the
  // destructor. Empty here; files use it to close themselves.
  virtual void OnFinalRelease() {}
  virtual ~VlxBaseObject() = default;

  void AddRef() { ++m_refCount; }

  // Drops one reference. Returns this while references remain; otherwise
  // runs OnFinalRelease, deletes the object and returns null, so callers
  // can write `p = p->Release();`.
  VlxBaseObject* Release();

  std::uint32_t GetRefCount() const { return m_refCount; }

 private:
  std::uint32_t m_refCount = 1;
};

// Releases *pp (when set) and clears it.
template <class T>
inline void VlxSafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}
