/*
 * Keeps a list of byte chunks, each a private copy ending in a NUL, along with a running byte
 * total and a joined copy that is built only when asked for. Append is the only way chunks are
 * added, and each successful call drops the joined copy so that GetData rebuilds it; Clear empties
 * all three. AddFormField percent-encodes name and value through FormEncode and appends the field
 * after an "&&" chunk, removing that separator again if the field itself cannot be added.
 */
#include "framework/VlxMemoryContainer.h"

#include "framework/VlxBaseFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Copies letters, digits and -._~ as they are and writes any other byte as % followed by two
// upper-case hex digits, high nibble first; a space (0x20) becomes "%20" and the UTF-8 pair D0 96
// becomes "%D0%96".
std::string FormEncode(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

HRESULT VlxMemoryContainer::Append(const void* data, std::uint32_t length) {
  // m_total is 64-bit, so the sum cannot wrap; with m_total at 2^31-10, appending 20 bytes is
  // refused.
  if (m_total + length > INT32_MAX) return E_OUTOFMEMORY;
  if (length != 0 && !data) return E_POINTER;
  try {
    MemoryElement e;
    // Each step that can throw comes before m_chunks, m_total and m_joined are touched, so a
    // bad_alloc leaves the container unchanged.
    e.data.reset(new char[std::size_t(length) + 1]);
    if (length) std::memcpy(e.data.get(), data, length);
    e.data[length] = '\0';
    e.length = length;
    m_chunks.push_back(std::move(e));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  m_joined.reset();
  m_total += length;
  return S_OK;
}

HRESULT VlxMemoryContainer::Append(const char* text) {
  if (!text) return E_POINTER;
  std::size_t n = std::strlen(text);
  if (n > INT32_MAX) return E_OUTOFMEMORY;
  return Append(text, static_cast<std::uint32_t>(n));
}

const char* VlxMemoryContainer::GetChunk(std::uint32_t index, std::uint32_t* length) const {
  const MemoryElement& e = m_chunks[index];
  if (length) *length = e.length;
  return e.data.get();
}

const char* VlxMemoryContainer::GetChunk(std::uint32_t index) const { return m_chunks[index].data.get(); }

const char* VlxMemoryContainer::GetData(std::int32_t* length) {
  if (!m_joined) {
    // Sized from m_total, which Append keeps equal to the sum of the chunk lengths, so the copy
    // loop below exactly fills the block before its NUL.
    char* block = new (std::nothrow) char[m_total + 1];
    if (!block) {
      if (length) *length = 0;
      return nullptr;
    }
    std::size_t at = 0;
    for (const MemoryElement& e : m_chunks) {
      if (e.length) std::memcpy(block + at, e.data.get(), e.length);
      at += e.length;
    }
    block[at] = '\0';
    m_joined.reset(block);
  }
  // Narrowing is exact because Append never lets m_total pass INT32_MAX.
  if (length) *length = static_cast<std::int32_t>(m_total);
  return m_joined.get();
}

void VlxMemoryContainer::Clear() {
  m_chunks.clear();
  m_chunks.shrink_to_fit();
  m_joined.reset();
  m_total = 0;
}

HRESULT VlxMemoryContainer::WriteTo(VlxBaseFile* file) const {
  if (!file) return E_POINTER;
  for (const MemoryElement& e : m_chunks) {
    HRESULT hr = file->Printf("%s", e.data.get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT VlxMemoryContainer::AddFormField(const char* name, const char* value) {
  if (!name || !value) return E_POINTER;
  std::string field;
  try {
    field = FormEncode(name) + "=" + FormEncode(value);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (field.size() > INT32_MAX) return E_OUTOFMEMORY;
  // The separator is its own chunk, so a form of two fields has three chunks: "a=1", "&&", "b=2".
  const bool separate = !m_chunks.empty();
  if (separate) {
    HRESULT hr = Append("&&", 2);
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = Append(field.data(), static_cast<std::uint32_t>(field.size()));
  // The separator is then the last chunk and its 2 bytes were the last added to m_total, so
  // popping it restores the count and the total. The joined copy stays dropped and is rebuilt on
  // the next GetData.
  if (FAILED(hr) && separate) {  // no dangling separator
    m_chunks.pop_back();
    m_total -= 2;
  }
  return hr;
}

HRESULT VlxMemoryContainer::AddFormField(const char* name, int value) {
  // 16 bytes hold the longest int text, "-2147483648", and its NUL.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return AddFormField(name, text);
}
