/*
 * Keeps a singly linked list of name-to-texture entries behind an empty head entry. GetTexture
 * validates the name and looks it up with Find. On a miss it loads through the video manager and
 * links the texture in with Add. The destructor walks the whole list, head included, and releases
 * each texture.
 */
#include "render/VlxTextureBank.h"

#include <cstring>
#include <new>

#include "platform/win32/ResultCodes.h"
#include "render/VlxBaseVideoManager.h"

VlxTextureBank::VlxTextureBank(VlxBaseVideoManager* video)
    : m_video(video), m_first(new VlxTextureBankEntry{{}, nullptr, nullptr}) {}

VlxTextureBank::~VlxTextureBank() {
  while (m_first) {
    VlxTextureBankEntry* next = m_first->next;
    VlxSafeRelease(m_first->texture);
    delete m_first;
    m_first = next;
  }
}

VlxTextureBankEntry* VlxTextureBank::Find(const char* name) const {
  if (!name) return nullptr;
  // The search starts after the head. Add links at the front and does not check for duplicates, so
  // a name added twice finds its newest entry.
  for (VlxTextureBankEntry* e = m_first->next; e; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

HRESULT VlxTextureBank::Add(const char* name, _VlxTexture* texture) {
  if (!name) return E_POINTER;
  const std::size_t length = std::strlen(name);
  // A cut name could match a different file's name.
  if (length >= VlxTextureBankEntry::kNameSize) return E_INVALIDARG;
  auto* entry = new (std::nothrow) VlxTextureBankEntry{{}, texture, m_first->next};
  if (!entry) return E_OUTOFMEMORY;
  // The earlier check keeps length at most 511, so copying length + 1 bytes, terminator included,
  // always fits in name.
  std::memcpy(entry->name, name, length + 1);
  m_first->next = entry;
  return 0;
}

HRESULT VlxTextureBank::GetTexture(const char* name, _VlxTexture** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!name || !m_video) return E_POINTER;
  if (std::strlen(name) >= VlxTextureBankEntry::kNameSize) return E_INVALIDARG;
  // The length is checked before the lookup, so a name that could never be stored is refused
  // without calling the loader.
  if (VlxTextureBankEntry* e = Find(name)) {
    *out = e->texture;
    return 0;
  }
  _VlxTexture* texture = nullptr;
  const HRESULT hr = m_video->CreateTextureFromFile(name, &texture);
  if (FAILED(hr)) return hr;
  const HRESULT added = Add(name, texture);
  if (FAILED(added)) {
    // The loaded texture's reference is dropped here because no entry took it over.
    VlxSafeRelease(texture);
    return added;
  }
  *out = texture;
  return hr;
}
