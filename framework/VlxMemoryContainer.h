// A list of byte chunks with a cached joined copy. Carries the log's
// in-memory copy, HTTP form bodies and replies, crash reports and change
// lists. One thread at a time; no lock.
#pragma once

#include "platform/win32/ResultCodes.h"

#include <cstdint>
#include <memory>
#include <vector>

class VlxBaseFile;

class VlxMemoryContainer {
 public:
  // One chunk: a private copy of the bytes followed by one NUL byte that
  // `length` does not count.
  struct MemoryElement {
    std::unique_ptr<char[]> data;
    std::uint32_t length = 0;
  };

  VlxMemoryContainer() = default;
  VlxMemoryContainer(const VlxMemoryContainer&) = delete;
  VlxMemoryContainer& operator=(const VlxMemoryContainer&) = delete;
  ~VlxMemoryContainer() { Clear(); }

  // Adds a copy of `length` bytes (NUL included in the copy) as one new chunk
  // at the end and drops the joined copy. E_OUTOFMEMORY when memory runs
  // out or the total would pass 2^31-1 bytes (GetLength is signed 32-bit);
  // the container is then unchanged.
  HRESULT Append(const void* data, std::uint32_t length);
  // The same with the text up to its NUL.
  HRESULT Append(const char* text);

  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_chunks.size()); }
  // index must be below GetCount().
  const char* GetChunk(std::uint32_t index, std::uint32_t* length) const;
  const char* GetChunk(std::uint32_t index) const;

  // Sum of the chunk lengths.
  std::int32_t GetLength() const { return static_cast<std::int32_t>(m_total); }

  // The concatenation of every chunk followed by a NUL, built on first use
  // and kept until the next Append or Clear; *length (when given) receives
  // its length. "" for an empty container; null only when memory ran out.
  const char* GetData(std::int32_t* length = nullptr);

  // Frees every chunk and the joined copy.
  void Clear();

  // Writes every chunk in order to the open file as text (up to the chunk's
  // first NUL). Returns S_OK or the first write failure.
  HRESULT WriteTo(VlxBaseFile* file) const;

  // Appends a form field name=value, preceded by a chunk "&&" when the
  // container is not empty. Name and value are percent-encoded (everything
  // but letters, digits and -._~), so a value cannot add or change fields.
  HRESULT AddFormField(const char* name, const char* value);
  HRESULT AddFormField(const char* name, int value);

 private:
  std::vector<MemoryElement> m_chunks;
  std::uint64_t m_total = 0;
  std::unique_ptr<char[]> m_joined;
};
