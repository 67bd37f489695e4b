/*
 * Keeps directory entries sorted by tag on insertion and finds one by scanning from the front.
 */
#include "framework/TiffDirectoryTable.h"

void TiffDirectoryTable::AddEntry(const TDT_Element& e) {
  std::uint32_t i = m_entries.GetCount();
  while (i > 0 && m_entries[i - 1].tag > e.tag) --i;
  m_entries.InsertAt(i, e);
}

const TDT_Element* TiffDirectoryTable::FindEntry(std::uint16_t tag) const {
  for (std::uint32_t i = 0; i < m_entries.GetCount(); ++i) {
    if (m_entries[i].tag == tag) return &m_entries[i];
  }
  return nullptr;
}
