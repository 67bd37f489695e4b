// Texture slots of the layer panel's thumbnail pictures. Every thumbnail
// that shows a texture binds it to a dialog texture slot of its own; a
// slot goes back to the pool when its thumbnail is removed and the next
// thumbnail takes it again, so the dialogs' slot tables stay as large as
// the most thumbnails that ever lived at once, however often the panel is
// rebuilt. Slots start above the skin's slots.
#pragma once

#include <cstdint>
#include <vector>

class ThumbnailSlots {
 public:
  // The first slot handed out; the skin's textures lie below it.
  static constexpr std::uint32_t kFirstSlot = 255;

  // A free slot: the lowest one given back, else a new one.
  std::uint32_t Take();
  // Gives a slot back for reuse. Slots below kFirstSlot (the skin's) and
  // slots already free are ignored.
  void Free(std::uint32_t slot);
  // How many slots were ever handed out: the size the slot tables reach.
  std::uint32_t GetHighWater() const { return m_next - kFirstSlot; }

 private:
  std::uint32_t m_next = kFirstSlot;
  std::vector<std::uint32_t> m_free;  // kept sorted, highest first
};
