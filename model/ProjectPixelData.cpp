/*
 * Moves each sub-layer's pixel block between memory and a project file as a run of enciphered
 * containers, one per chunk of at most m_chunk plain bytes. ProjectPixelDataSize gives how many
 * file bytes such a run takes, which callers use to place the next block. A ProjectPixelBuffers
 * holds one plain scratch buffer and one container buffer that grow on demand through Reserve and
 * are reused across blocks. WritePixels, CopyContainers and ReadPixels all walk a block in the
 * same chunk order.
 */
#include "model/ProjectPixelData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/AesCipher.h"
#include "appframe/TextureCache.h"
#include "model/ProjectFileWriter.h"
#include "model/ovp/OvpSource.h"

// A block is some whole chunks plus one shorter last chunk. For example, 10485760 plain bytes with
// the default 4194304-byte chunk give two full containers and one for the 2097152 bytes left over.
// Zero bytes take zero.
std::uint64_t ProjectPixelDataSize(std::uint64_t plainBytes, std::uint32_t chunkSize) {
  const std::uint64_t whole = plainBytes / chunkSize, rest = plainBytes % chunkSize;
  return whole * AesContainerSize(chunkSize) + (rest ? AesContainerSize(rest) : 0);
}

HRESULT ProjectPixelBuffers::Allocate(std::uint32_t chunkSize) {
  if (chunkSize == 0) return E_INVALIDARG;
  m_chunk = chunkSize;
  return S_OK;
}

// The buffers only grow: once the container buffer fits a piece of this size, nothing is
// reallocated. A chunk size of zero (Allocate not called) becomes kProjectChunkSize here, so every
// transfer can start with Reserve.
HRESULT ProjectPixelBuffers::Reserve(std::uint64_t plainBytes) {
  if (m_chunk == 0) m_chunk = kProjectChunkSize;
  const std::uint64_t piece = std::min<std::uint64_t>(plainBytes, m_chunk);
  if (m_container.size() >= AesContainerSize(piece)) return S_OK;
  try {
    // Deciphering works in whole blocks: room for the last one.
    m_plain.resize(AesContainerSize(piece) - kAesContainerHeader);
    m_container.resize(AesContainerSize(piece));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ProjectPixelBuffers::WritePixels(const TextureCache& image, ProjectFileWriter& file, std::uint64_t at,
                                         std::uint64_t* written) {
  *written = 0;
  const std::uint64_t total = image.GetPixelBytes();
  if (HRESULT hr = Reserve(total); FAILED(hr)) return hr;
  for (std::uint64_t done = 0; done < total;) {
    const std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_chunk, total - done));
    if (HRESULT hr = image.ReadBytes(done, piece, m_plain.data()); FAILED(hr)) return hr;
    std::uint32_t length = 0;
    if (HRESULT hr = AesEncryptBuffer(m_plain.data(), m_container.data(), piece, &length); FAILED(hr)) return hr;
    // Each container is written right after the previous one, at `at` plus the bytes written so
    // far.
    if (HRESULT hr = file.WriteAt(at + *written, m_container.data(), length); FAILED(hr)) return hr;
    *written += length;
    done += piece;
  }
  return S_OK;
}

namespace {

// Reads the container of a chunk of `piece` plain bytes at `at` into
// `container`; false when it is not there or claims another length.
bool ReadContainer(const OvpSource& source, std::uint64_t at, std::uint32_t piece, std::uint8_t* container,
                   std::uint32_t* length) {
  *length = static_cast<std::uint32_t>(AesContainerSize(piece));
  if (!source.ReadAt(at, container, *length)) return false;
  // The container's first four bytes are its plain length, little-endian. The top byte is widened
  // before the shift so that a value of 128 or more is not shifted into an int's sign bit.
  const std::uint32_t plain = container[0] | (container[1] << 8) | (container[2] << 16) |
                              (static_cast<std::uint32_t>(container[3]) << 24);
  return plain == piece;
}

}  // namespace

HRESULT ProjectPixelBuffers::CopyContainers(const OvpSource& old, std::uint64_t oldOffset,
                                            std::uint64_t plainBytes, ProjectFileWriter& file, std::uint64_t at) {
  if (HRESULT hr = Reserve(plainBytes); FAILED(hr)) return hr;
  // Containers are copied byte for byte, so the source and the destination both advance by the
  // same `moved`.
  std::uint64_t moved = 0;
  for (std::uint64_t done = 0; done < plainBytes;) {
    const std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_chunk, plainBytes - done));
    std::uint32_t length = 0;
    if (!ReadContainer(old, oldOffset + moved, piece, m_container.data(), &length)) return E_FAIL;
    if (HRESULT hr = file.WriteAt(at + moved, m_container.data(), length); FAILED(hr)) return hr;
    moved += length;
    done += piece;
  }
  return S_OK;
}

HRESULT ProjectPixelBuffers::ReadPixels(const OvpSource& source, std::uint64_t offset, std::uint8_t* pixels,
                                        std::uint64_t plainBytes) {
  // The chunk size must be settled before the bounds check, which sizes the block with it. That
  // check tests offset > Size() first so that Size() - offset cannot wrap around.
  if (m_chunk == 0) m_chunk = kProjectChunkSize;
  // The whole block must be in the file before anything is read.
  if (offset > source.Size() || ProjectPixelDataSize(plainBytes, m_chunk) > source.Size() - offset) return E_FAIL;
  if (HRESULT hr = Reserve(plainBytes); FAILED(hr)) return hr;
  std::uint64_t at = offset;
  for (std::uint64_t done = 0; done < plainBytes;) {
    const std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_chunk, plainBytes - done));
    std::uint32_t length = 0, plain = 0;
    if (!ReadContainer(source, at, piece, m_container.data(), &length)) return E_FAIL;
    // Whole blocks are deciphered into the scratch chunk; only the chunk's
    // own bytes reach the pixels.
    if (FAILED(AesDecryptBuffer(m_container.data(), m_plain.data(), length, &plain)) || plain != piece)
      return E_FAIL;
    std::memcpy(pixels + done, m_plain.data(), piece);
    at += length;
    done += piece;
  }
  return S_OK;
}
