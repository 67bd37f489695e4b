/*
 * Release decrements the count, or runs OnFinalRelease then deletes.
 */
#include "framework/VlxBaseObject.h"

VlxBaseObject* VlxBaseObject::Release() {
  if (m_refCount > 1) {
    --m_refCount;
    return this;
  }
  OnFinalRelease();
  delete this;
  return nullptr;
}
