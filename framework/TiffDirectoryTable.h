// The image file directory of a TIFF being written or read: its entries in
// ascending tag order, each the four fields a directory entry has on disk.
#pragma once

#include <cstdint>

#include "framework/VlxArray.h"

// Field types of directory entries.
enum : std::uint16_t {
  TDT_BYTE = 1,
  TDT_ASCII = 2,
  TDT_SHORT = 3,
  TDT_LONG = 4,
  TDT_RATIONAL = 5,
};

struct TDT_Element {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;  // the value itself when it fits in 4 bytes, else its file offset
};

class TiffDirectoryTable {
 public:
  // Inserts `e` after every entry whose tag is less than or equal to its
  // tag, so the table stays sorted and equal tags keep their arrival order.
  // Throws std::bad_alloc when the table cannot grow.
  void AddEntry(const TDT_Element& e);

  // Entry `index`, which must be below GetEntryCount().
  const TDT_Element& GetEntry(std::uint32_t index) const { return m_entries[index]; }
  std::uint32_t GetEntryCount() const { return m_entries.GetCount(); }

  // The first entry with `tag`, or null.
  const TDT_Element* FindEntry(std::uint16_t tag) const;

  void Clear() { m_entries.Clear(); }

 private:
  VlxArray<TDT_Element> m_entries;
};
