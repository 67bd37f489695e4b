// A fixed array of flags, four to a 32-bit word (bit i mod 4 of word
// i div 4), used to mark processed items.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32/ResultCodes.h"

class VlxBitArray {
 public:
  VlxBitArray() = default;

  // Room for n flags, all clear: ceil(n / 4) + 1 words. Replaces an earlier
  // block. E_OUTOFMEMORY (the array is then empty) when it cannot be had.
  HRESULT Resize(std::uint32_t n);
  // Flags at or beyond the array's room are ignored by Set and read as 0.
  void Set(std::uint32_t i);
  int Test(std::uint32_t i) const;
  // Every word all ones when the low byte of value is not 0, else all 0.
  void Fill(int value);

  std::int32_t GetWordCount() const { return m_wordCount; }
  const std::uint32_t* GetWords() const { return m_words.get(); }

 private:
  std::unique_ptr<std::uint32_t[]> m_words;
  std::int32_t m_wordCount = 0;
};
