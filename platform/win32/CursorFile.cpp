/*
 * Turns a .cur file held in memory into a CursorImage, and reads resource cursors from disk.
 * ParseCursorFile checks the 6-byte header and picks the directory entry with the largest width
 * byte. It then decodes that entry's bitmap: the header, an optional palette, the bottom-up XOR
 * pixel rows and the AND mask. Bytes wraps every fixed-offset read of the file and of the image,
 * so each one fails instead of reading past the end. Pixels with alpha are returned as read;
 * otherwise the AND mask becomes alpha, and black-and-white cursors also get a monochrome form.
 */
#include "platform/win32/CursorFile.h"

#include <cstdint>
#include <fstream>

#include "platform/win32/Resource.h"

namespace win32_internal {

namespace {

// Largest accepted width or height; a directory width byte of 0 also stands for 256.
constexpr int kMaxSide = 256;

// Little-endian reads that fail past the end instead of reading it.
class Bytes {
 public:
  Bytes(const BYTE* data, std::uint64_t size) : m_data(data), m_size(size) {}
  // Offsets are 64-bit and are built from 16- and 32-bit fields, so at + 2 here and at + 4 below
  // cannot wrap past the check.
  bool U16(std::uint64_t at, std::uint32_t* v) const {
    if (at + 2 > m_size) return false;
    *v = static_cast<std::uint32_t>(m_data[at] | (m_data[at + 1] << 8));
    return true;
  }
  bool U32(std::uint64_t at, std::uint32_t* v) const {
    if (at + 4 > m_size) return false;
    *v = static_cast<std::uint32_t>(m_data[at]) | (static_cast<std::uint32_t>(m_data[at + 1]) << 8) |
         (static_cast<std::uint32_t>(m_data[at + 2]) << 16) | (static_cast<std::uint32_t>(m_data[at + 3]) << 24);
    return true;
  }
  // At does no bounds check: ParseCursorFile checks the palette, XOR and mask areas against Size
  // before it reads through it.
  const BYTE* At(std::uint64_t at) const { return m_data + at; }
  std::uint64_t Size() const { return m_size; }

 private:
  const BYTE* m_data;
  std::uint64_t m_size;
};

}  // namespace

bool ParseCursorFile(const BYTE* bytes, std::size_t size, CursorImage* image) {
  if (!bytes || !image) return false;
  const Bytes file(bytes, size);
  std::uint32_t reserved, type, count;
  if (!file.U16(0, &reserved) || !file.U16(2, &type) || !file.U16(4, &count)) return false;
  // Type 2 marks a cursor (an icon file has 1). Each directory entry is 16 bytes after the 6-byte
  // header, so a count of 3 needs at least 54 bytes.
  if (reserved != 0 || type != 2 || count == 0 || 6 + std::uint64_t{count} * 16 > file.Size()) return false;

  // The largest image of the directory.
  std::uint64_t best = 0;
  int bestSide = -1;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = 6 + std::uint64_t{i} * 16;
    // The entry's width byte, with 0 meaning 256. On a tie the first entry is kept, since only a
    // strictly larger side replaces best.
    const int side = bytes[entry] == 0 ? 256 : bytes[entry];
    if (side > bestSide) {
      bestSide = side;
      best = entry;
    }
  }
  std::uint32_t hotX, hotY, length, offset;
  // Within an entry, bytes 4 and 6 hold the hotspot, 8 the image's length and 12 its offset.
  if (!file.U16(best + 4, &hotX) || !file.U16(best + 6, &hotY) || !file.U32(best + 8, &length) ||
      !file.U32(best + 12, &offset))
    return false;
  // Summed in 64 bits, so a large offset plus a large length cannot wrap. 40 is the size of the
  // smallest bitmap info header.
  if (std::uint64_t{offset} + length > file.Size() || length < 40) return false;
  const Bytes dib(file.At(offset), length);

  std::uint32_t headerSize, rawWidth, rawHeight, planes, bpp, compression, colorsUsed;
  if (!dib.U32(0, &headerSize) || !dib.U32(4, &rawWidth) || !dib.U32(8, &rawHeight) || !dib.U16(12, &planes) ||
      !dib.U16(14, &bpp) || !dib.U32(16, &compression) || !dib.U32(32, &colorsUsed))
    return false;
  const auto width = static_cast<std::int32_t>(rawWidth);
  // The stored height covers both the XOR rows and the AND mask, so it is twice the image's: 64
  // gives 32 rows. Read as signed, a negative height fails the range check below.
  const auto doubledHeight = static_cast<std::int32_t>(rawHeight);
  // Bitmaps only (a PNG image starts differently and fails here).
  if (headerSize < 40 || headerSize > dib.Size() || compression != 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  if (width < 1 || width > kMaxSide || doubledHeight < 2 || doubledHeight / 2 > kMaxSide) return false;
  const int height = doubledHeight / 2;
  std::uint64_t colors = 0;
  if (bpp <= 8) {
    // colorsUsed 0 means a full palette, e.g. 1 << 4 = 16 entries at 4 bits.
    colors = colorsUsed ? colorsUsed : (1u << bpp);
    if (colors > (1u << bpp)) return false;
  }
  // Rows are padded to 32 bits: width 18 at 4 bits is 72 bits, rounded up to 96, so 12 bytes.
  const std::uint64_t xorStride = ((std::uint64_t(width) * bpp + 31) / 32) * 4;
  // One mask bit per pixel, padded the same way: width 18 needs 4 bytes.
  const std::uint64_t andStride = ((std::uint64_t(width) + 31) / 32) * 4;
  const std::uint64_t paletteAt = headerSize;
  const std::uint64_t xorAt = paletteAt + colors * 4;
  const std::uint64_t andAt = xorAt + xorStride * std::uint64_t(height);
  // andAt is checked below; when the mask does not fit, it counts as absent.
  const bool hasMask = andAt + andStride * std::uint64_t(height) <= dib.Size();
  // The AND mask may only be left out where the pixels carry alpha.
  if (andAt > dib.Size() || (!hasMask && bpp != 32)) return false;

  CursorImage out;
  out.width = width;
  out.height = height;
  // A hotspot outside the image is clamped to its last column or row.
  out.hotX = static_cast<int>(hotX < std::uint32_t(width) ? hotX : std::uint32_t(width - 1));
  out.hotY = static_cast<int>(hotY < std::uint32_t(height) ? hotY : std::uint32_t(height - 1));
  out.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::vector<bool> andBits(out.argb.size(), false);
  // Set by any 32-bit pixel whose alpha byte is not zero; it decides below whether the mask is
  // used at all.
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom up.
    const std::uint64_t row = std::uint64_t(height - 1 - y);
    const BYTE* x0r = dib.At(xorAt + row * xorStride);
    const BYTE* andRow = hasMask ? dib.At(andAt + row * andStride) : nullptr;
    for (int x = 0; x < width; ++x) {
      DWORD argb = 0;
      if (bpp == 32) {
        const BYTE* p = x0r + x * 4;
        // Stored as B, G, R, A; packed as 0xAARRGGBB.
        argb = static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<DWORD>(p[3]) << 24);
        anyAlpha = anyAlpha || p[3] != 0;
      } else if (bpp == 24) {
        const BYTE* p = x0r + x * 3;
        argb = static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16));
      } else {
        // Pixels smaller than a byte start at its high bits: at 4 bits, x = 3 is byte 1 with shift
        // 8 - 4 * 2 = 0, the low nibble.
        const int perByte = 8 / static_cast<int>(bpp);
        const int shift = 8 - static_cast<int>(bpp) * (x % perByte + 1);
        const std::uint32_t index = (x0r[x / perByte] >> shift) & ((1u << bpp) - 1);
        // An index past a short palette leaves the pixel black.
        if (index < colors) {
          const BYTE* q = dib.At(paletteAt + std::uint64_t{index} * 4);
          argb = static_cast<DWORD>(q[0] | (q[1] << 8) | (q[2] << 16));
        }
      }
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      out.argb[i] = argb;
      // The mask's high bit comes first. Without a mask every bit is 0, so every pixel counts as
      // opaque.
      andBits[i] = andRow && ((andRow[x / 8] >> (7 - x % 8)) & 1);
    }
  }

  // When alpha is present, the mask is ignored and the pixels are returned as read.
  if (anyAlpha) {
    *image = std::move(out);
    return true;
  }
  // Without alpha the AND mask decides: 0 draws the colour, 1 with black
  // leaves the screen, 1 with a colour inverts the screen.
  bool blackAndWhite = width % 8 == 0;
  for (std::size_t i = 0; i < out.argb.size(); ++i) {
    const DWORD rgb = out.argb[i] & 0xFFFFFF;
    // Any opaque pixel that is neither black nor white rules out the monochrome form; masked
    // pixels of any colour are still allowed.
    if (!andBits[i] && rgb != 0 && rgb != 0xFFFFFF) blackAndWhite = false;
  }
  if (blackAndWhite) {
    out.monochrome = true;
    const std::size_t stride = static_cast<std::size_t>(width) / 8;
    out.data.assign(stride * static_cast<std::size_t>(height), 0);
    out.mask.assign(out.data.size(), 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        const bool colour = (out.argb[i] & 0xFFFFFF) != 0;
        const bool black = !andBits[i] && !colour;
        const bool white = !andBits[i] && colour;
        const bool invert = andBits[i] && colour;
        const std::size_t byte = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) / 8;
        const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
        if (black || invert) out.data[byte] |= bit;
        if (black || white) out.mask[byte] |= bit;
      }
  }
  // Colour form: the mask becomes alpha; inverting pixels, which SDL
  // cannot draw in colour, show black.
  for (std::size_t i = 0; i < out.argb.size(); ++i) {
    // This also runs for monochrome cursors, so argb is filled in either form.
    if (!andBits[i]) {
      out.argb[i] |= 0xFF000000u;
    } else {
      // A masked black pixel becomes 0, fully transparent.
      out.argb[i] = (out.argb[i] & 0xFFFFFF) ? 0xFF000000u : 0;
    }
  }
  *image = std::move(out);
  return true;
}

bool ReadResourceCursor(HINSTANCE instance, const char* name, CursorImage* image) {
  // An empty path means no file was found for this name.
  const std::string path = FindResourceFile(instance, name, ".cur");
  if (path.empty()) return false;
  // A cursor file holds a few 256 x 256 images at the most.
  constexpr std::streamsize kMaxBytes = 4 << 20;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Reads at most kMaxBytes; a longer file is taken only up to that size.
  std::vector<BYTE> bytes(static_cast<std::size_t>(kMaxBytes));
  in.read(reinterpret_cast<char*>(bytes.data()), kMaxBytes);
  // gcount is the number of bytes actually read, so a short file shrinks the buffer to its true
  // size.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return ParseCursorFile(bytes.data(), bytes.size(), image);
}

}  // namespace win32_internal
