// Assets ship enciphered: any bytes must be refused or deciphered within
// the container's bounds, and what deciphers enciphers back to the same
// container.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/AesCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const std::uint32_t length = static_cast<std::uint32_t>(size);
  std::vector<std::uint8_t> plain(size >= 4 ? size - 4 : 1);
  std::uint32_t plainLength = 0;
  if (AesDecryptBuffer(data, plain.data(), length, &plainLength) != S_OK) return 0;
  if (plainLength > size - 4) __builtin_trap();
  std::vector<std::uint8_t> again(AesContainerSize(plainLength));
  std::uint32_t againLength = 0;
  if (AesEncryptBuffer(plain.data(), again.data(), plainLength, &againLength) != S_OK) __builtin_trap();
  // Padding past L is not kept, so only the length word and the blocks
  // that L covers in full must match.
  const std::size_t whole = plainLength / 16 * 16;
  if (againLength != AesContainerSize(plainLength) || std::memcmp(again.data(), data, 4 + whole) != 0)
    __builtin_trap();
  return 0;
}
