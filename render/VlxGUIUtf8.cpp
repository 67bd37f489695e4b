#include "render/VlxGUIUtf8.h"

#include <cstring>

std::size_t VlxGUIUtf8Prefix(const char* text, std::size_t maxBytes) {
  std::size_t n = 0;
  while (n < maxBytes && text[n] != 0) ++n;
  if (text[n] == 0) return n;
  // Cut: step back over continuation bytes to the start of the character
  // that did not fit whole.
  std::size_t cut = n;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

void VlxGUICopyUtf8(char* buffer, std::size_t size, const char* text) {
  if (size == 0) return;
  if (text == nullptr) text = "";
  const std::size_t n = VlxGUIUtf8Prefix(text, size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}
