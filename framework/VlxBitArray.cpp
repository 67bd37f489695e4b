/*
 * Keeps flags four per 32-bit word in one owned block; Set and Test check each index against the
 * word count.
 */
#include "framework/VlxBitArray.h"

#include <new>

HRESULT VlxBitArray::Resize(std::uint32_t n) {
  // 64-bit arithmetic so n near 2^32 cannot wrap; n = 9 gives (9 + 3) / 4 + 1 = 4 words.
  const std::uint64_t words = (std::uint64_t{n} + 3) / 4 + 1;
  // Old block freed and count zeroed first, so a failed allocation leaves an empty array.
  m_words.reset();
  m_wordCount = 0;
  m_words.reset(new (std::nothrow) std::uint32_t[words]());
  if (!m_words) return E_OUTOFMEMORY;
  m_wordCount = static_cast<std::int32_t>(words);
  return S_OK;
}

void VlxBitArray::Set(std::uint32_t i) {
  if (i / 4 >= static_cast<std::uint32_t>(m_wordCount)) return;
  m_words[i / 4] |= 1u << (i % 4);
}

int VlxBitArray::Test(std::uint32_t i) const {
  if (i / 4 >= static_cast<std::uint32_t>(m_wordCount)) return 0;
  return (m_words[i / 4] >> (i % 4)) & 1u;
}

void VlxBitArray::Fill(int value) {
  const std::uint32_t word = (value & 0xFF) ? 0xFFFFFFFFu : 0u;
  for (std::int32_t w = 0; w < m_wordCount; ++w) m_words[w] = word;
}
