/*
 * Emulates global memory on the C heap. Each handle is the address of a BlockHeader, and the
 * caller's bytes follow right after it. The calls other than GlobalAlloc check the tag through
 * HeaderOf, so null and unknown pointers get a null, zero or FALSE result instead of being used.
 */
#include "platform/win32/GlobalMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/win32/Handle.h"
#include "platform/win32/OsError.h"
#include "platform/win32/ResultCodes.h"

namespace {

// Placed in front of the caller's bytes. The tag lets a stray pointer be
// refused instead of freed; alignment keeps the caller's bytes max-aligned.
struct alignas(std::max_align_t) BlockHeader {
  std::uint64_t tag;
  // The byte count asked for, without the header.
  SIZE_T size;
  // Raised by each GlobalLock and lowered by GlobalUnlock down to 0; GlobalFree does not look at
  // it.
  long locks;
};
constexpr std::uint64_t kTag = 0x4F52564C474C4F42ull;  // "ORVLGLOB"

BlockHeader* HeaderOf(HGLOBAL mem) {
  if (mem == nullptr) return nullptr;
  auto* h = static_cast<BlockHeader*>(mem);
  return h->tag == kTag ? h : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // Refuses sizes whose sum with the header would overflow, such as SIZE_MAX.
  if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Zero bytes still allocate the header, so the handle is not null.
  void* raw = std::malloc(sizeof(BlockHeader) + bytes);
  if (raw == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* h = new (raw) BlockHeader{kTag, bytes, 0};
  if (flags & GMEM_ZEROINIT) std::memset(h + 1, 0, bytes);
  return h;
}

void* GlobalLock(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++h->locks;
  return h + 1;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Example: after two locks, the first unlock leaves 1 and returns TRUE, and the second leaves 0
  // and returns FALSE. An unlock at 0 stays at 0.
  if (h->locks > 0) --h->locks;
  if (h->locks > 0) return TRUE;
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  return h == nullptr ? 0 : h->size;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (mem == nullptr) return nullptr;
  BlockHeader* h = HeaderOf(mem);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  // Clears the tag so the header no longer matches kTag.
  h->tag = 0;
  std::free(h);
  return nullptr;
}
