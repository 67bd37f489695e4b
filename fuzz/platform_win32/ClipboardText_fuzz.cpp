// Clipboard text comes from any program on the desktop as UTF-8 and goes to
// the program as UTF-16 (and back): any bytes must convert within the sizes
// the conversions promise, and valid text must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const int bytes = static_cast<int>(size);
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, bytes, nullptr, 0);
  if (units <= 0) __builtin_trap();  // lenient mode converts anything
  std::vector<WCHAR> wide(static_cast<std::size_t>(units));
  if (MultiByteToWideChar(CP_UTF8, 0, text, bytes, wide.data(), units) != units) __builtin_trap();
  const int back = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (back <= 0) __builtin_trap();
  std::vector<char> utf8(static_cast<std::size_t>(back));
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), back, nullptr, nullptr) != back)
    __builtin_trap();
  // Text that was valid UTF-8 survives the round trip byte for byte.
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, bytes, nullptr, 0) > 0 &&
      (static_cast<std::size_t>(back) != size || std::memcmp(utf8.data(), text, size) != 0))
    __builtin_trap();
  // A destination one unit short is refused, never overrun.
  if (units > 1) {
    std::vector<WCHAR> small(static_cast<std::size_t>(units - 1));
    if (MultiByteToWideChar(CP_UTF8, 0, text, bytes, small.data(), units - 1) != 0) __builtin_trap();
  }
  // The UTF-16 reading of the same bytes, as a block on the clipboard may
  // hold unpaired surrogates.
  if (size >= 2) {
    std::vector<WCHAR> raw(size / 2);
    std::memcpy(raw.data(), data, raw.size() * sizeof(WCHAR));
    const int n = WideCharToMultiByte(CP_UTF8, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0, nullptr,
                                      nullptr);
    if (n > 0) {
      std::vector<char> out(static_cast<std::size_t>(n));
      WideCharToMultiByte(CP_UTF8, 0, raw.data(), static_cast<int>(raw.size()), out.data(), n, nullptr, nullptr);
    }
  }
  return 0;
}
