/*
 * Hands out slot numbers counting up from kFirstSlot, reusing given-back slots lowest first.
 */
#include "ui/ThumbnailSlots.h"

#include <algorithm>
#include <functional>

std::uint32_t ThumbnailSlots::Take() {
  if (m_free.empty()) return m_next++;
  const std::uint32_t slot = m_free.back();
  m_free.pop_back();
  return slot;
}

void ThumbnailSlots::Free(std::uint32_t slot) {
  if (slot < kFirstSlot || slot >= m_next) return;
  // Descending order puts the lowest free slot at the back for Take.
  auto at = std::lower_bound(m_free.begin(), m_free.end(), slot, std::greater<>());
  if (at != m_free.end() && *at == slot) return;
  m_free.insert(at, slot);
}
