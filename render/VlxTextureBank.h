// Loads each texture file once, by its exact (case-sensitive) name, and
// keeps it until the bank dies.
#pragma once

#include <cstdint>

#include "framework/VlxBaseObject.h"
#include "render/VlxTexture.h"

class VlxBaseVideoManager;

struct VlxTextureBankEntry {
  static constexpr std::uint32_t kNameSize = 512;
  char name[kNameSize];
  _VlxTexture* texture;  // the bank's reference; may be null
  VlxTextureBankEntry* next;
};

class VlxTextureBank : public VlxBaseObject {
 public:
  // The video manager is not referenced and must outlive the bank.
  explicit VlxTextureBank(VlxBaseVideoManager* video);
  // Releases every texture and frees every entry.
  ~VlxTextureBank() override;

  // *out := the texture of that name, loaded with CreateTextureFromFile on
  // first request. The bank keeps its reference and *out carries none: a
  // caller that keeps the texture AddRefs it. Returns 0 for a known name,
  // else the load's result; a failed load is not remembered, so the next
  // request tries again. E_POINTER for null arguments, E_INVALIDARG for a
  // name of kNameSize bytes or more, E_OUTOFMEMORY when the entry cannot
  // be made (the loaded texture is released then).
  HRESULT GetTexture(const char* name, _VlxTexture** out);
  // The entry of that name, or null; loads nothing.
  VlxTextureBankEntry* Find(const char* name) const;
  // Links a new entry at the front; the bank takes over the caller's
  // reference to texture. E_POINTER / E_INVALIDARG as above and
  // E_OUTOFMEMORY leave the reference with the caller.
  HRESULT Add(const char* name, _VlxTexture* texture);

 private:
  VlxBaseVideoManager* m_video;
  // An empty head entry; newest entries follow it.
  VlxTextureBankEntry* m_first;
};
