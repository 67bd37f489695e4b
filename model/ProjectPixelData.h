// The pixel data of a project file: each sub-layer's pixel block cut into
// chunks of kProjectChunkSize plain bytes, each chunk its own enciphered
// container (u32 plain length, 16-byte blocks), back to back from the
// surface's pixel offset.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/ResultCodes.h"

class OvpSource;
class ProjectFileWriter;
class TextureCache;

constexpr std::uint32_t kProjectChunkSize = 4194304;

// Bytes the containers of a pixel block of `plainBytes` take in the file.
std::uint64_t ProjectPixelDataSize(std::uint64_t plainBytes, std::uint32_t chunkSize = kProjectChunkSize);

// Two reusable buffers (a plain chunk and its container), so that no
// second copy of an image is ever held.
class ProjectPixelBuffers {
 public:
  // Sets the chunk size; the buffers grow to what a block needs (at most a
  // chunk) when it is first used.
  HRESULT Allocate(std::uint32_t chunkSize = kProjectChunkSize);

  // Enciphers the image's pixels chunk by chunk and writes the containers
  // at file offset `at`; *written receives the bytes they take.
  HRESULT WritePixels(const TextureCache& image, ProjectFileWriter& file, std::uint64_t at,
                      std::uint64_t* written);
  // Copies the containers of a block of `plainBytes` from `old` at
  // `oldOffset` to `at` unchanged. E_FAIL (with what was copied so far
  // written) when a container is missing or its plain length is not the
  // chunk's: the old file no longer holds that block.
  HRESULT CopyContainers(const OvpSource& old, std::uint64_t oldOffset, std::uint64_t plainBytes,
                         ProjectFileWriter& file, std::uint64_t at);
  // Reads and deciphers the containers of a block of `plainBytes` from
  // `source` at `offset` into `pixels`. E_FAIL when a container lies
  // outside the source or its plain length is not the chunk's; never
  // writes past `plainBytes` bytes of `pixels`.
  HRESULT ReadPixels(const OvpSource& source, std::uint64_t offset, std::uint8_t* pixels,
                     std::uint64_t plainBytes);

 private:
  // Room for one piece of `piece` plain bytes; E_OUTOFMEMORY.
  HRESULT Reserve(std::uint64_t piece);
  std::uint32_t m_chunk = 0;
  std::vector<std::uint8_t> m_plain;
  std::vector<std::uint8_t> m_container;
};
