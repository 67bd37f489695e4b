/*
 * Turns uncompressed Windows bitmap files into 32-bit top-down DIB sections. LoadImageA finds the
 * file, either as a resource or from a path, reads it whole under a size limit, passes the bytes
 * to CreateBitmapFromBmpFile and then checks the requested size. The decoder checks every header
 * field and offset against the byte count before reading any pixels. It then copies each pixel as
 * B, G, R, 0, looking paletted pixels up in the colour table.
 */
#include "platform/gdi/ImageResource.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/Input.h"
#include "platform/win32/OsError.h"
#include "platform/win32/Resource.h"
#include "platform/win32/ResultCodes.h"

namespace {

// Bitmaps the program ships are a few hundred pixels wide.
constexpr std::int64_t kMaxSide = 16384;
// 256 << 20 bytes, which is 256 MiB.
constexpr std::streamsize kMaxFileBytes = std::streamsize{256} << 20;

// File fields are little-endian and read byte by byte, so alignment and host byte order do not
// matter.
std::uint32_t U16(const BYTE* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

HBITMAP CreateBitmapFromBmpFile(const BYTE* bytes, std::size_t size) {
  // Widened to 64 bits so that sums such as 14 + headerSize and pixelsAt + stride * height cannot
  // wrap.
  const std::uint64_t n = size;
  // The file needs at least the 14-byte file header and a 40-byte info header.
  if (!bytes || n < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
  const std::uint64_t pixelsAt = U32(bytes + 10);
  const BYTE* dib = bytes + 14;
  const std::uint64_t headerSize = U32(dib);
  if (headerSize < 40 || 14 + headerSize > n) return nullptr;
  const auto width = static_cast<std::int32_t>(U32(dib + 4));
  const auto rawHeight = static_cast<std::int32_t>(U32(dib + 8));
  const std::uint32_t planes = U16(dib + 12), bpp = U16(dib + 14), compression = U32(dib + 16);
  const std::uint32_t colorsUsed = U32(dib + 32);
  const bool topDown = rawHeight < 0;
  // Kept in 64 bits so that negating INT32_MIN does not overflow; the side check below then
  // refuses it.
  const std::int64_t height = topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
  if (planes != 1 || compression != 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) return nullptr;
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return nullptr;
  std::uint64_t colors = 0;
  if (bpp <= 8) {
    // A colour count of 0 means a full palette, for example 256 entries at 8 bits. A larger count
    // is refused.
    colors = colorsUsed ? colorsUsed : (1u << bpp);
    if (colors > (1u << bpp)) return nullptr;
  }
  const std::uint64_t paletteAt = 14 + headerSize;
  if (paletteAt + colors * 4 > n) return nullptr;
  // Each file row is padded to 4 bytes. 7 pixels at 24 bits are 168 bits, which give (168 + 31) /
  // 32 * 4 = 24 bytes; 9 pixels at 1 bit give 4 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
  // The pixels must start after the palette, and every row must fit inside the file.
  if (pixelsAt < paletteAt + colors * 4 || pixelsAt + stride * static_cast<std::uint64_t>(height) > n) return nullptr;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* out = static_cast<BYTE*>(bits);
  for (std::int64_t y = 0; y < height; ++y) {
    // Bottom-up files store the last row first, so rows are read in reverse to produce top-down
    // output.
    const std::uint64_t fileRow = static_cast<std::uint64_t>(topDown ? y : height - 1 - y);
    const BYTE* in = bytes + pixelsAt + fileRow * stride;
    // Output rows are width * 4 bytes; at 32 bits there is no padding.
    BYTE* row = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (std::int32_t x = 0; x < width; ++x) {
      BYTE* px = row + static_cast<std::size_t>(x) * 4;
      if (bpp <= 8) {
        // Packed pixels are read from the most significant bits down. At 4 bits, x = 2 uses shift
        // 4 (the high nibble) and x = 3 uses shift 0.
        const int perByte = 8 / static_cast<int>(bpp);
        const int shift = 8 - static_cast<int>(bpp) * (x % perByte + 1);
        const std::uint32_t index = (in[x / perByte] >> shift) & ((1u << bpp) - 1);
        // An index past the palette leaves the output pixel as it was.
        if (index < colors) {
          const BYTE* q = bytes + paletteAt + std::uint64_t{index} * 4;
          px[0] = q[0];
          px[1] = q[1];
          px[2] = q[2];
        }
      } else {
        // A pixel takes 3 bytes at 24 bits and 4 at 32; the fourth byte of a 32-bit pixel is not
        // read, and the output always gets 0 there.
        const BYTE* p = in + static_cast<std::size_t>(x) * (bpp / 8);
        px[0] = p[0];
        px[1] = p[1];
        px[2] = p[2];
      }
      px[3] = 0;
    }
  }
  return bitmap;
}

HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags) {
  // Only resource cursors are supported. A cursor with LR_LOADFROMFILE falls through to the
  // invalid-parameter branch below.
  if (type == IMAGE_CURSOR && !(flags & LR_LOADFROMFILE)) return LoadCursorA(instance, name);
  if (type != IMAGE_BITMAP || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string path;
  if (flags & LR_LOADFROMFILE) {
    // An integer resource ID cannot serve as a file path.
    if (IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    path = name;
  } else {
    // An empty result means no resource file was found, which the next check reports as
    // ERROR_FILE_NOT_FOUND.
    path = FindResourceFile(instance, name, ".bmp");
  }
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  // The file size comes from seeking to the end. An empty file, a failed tellg (-1) and a file
  // over the limit all count as invalid data.
  const std::streamoff length = in.tellg();
  in.seekg(0);
  if (length <= 0 || length > kMaxFileBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::vector<BYTE> bytes(static_cast<std::size_t>(length));
  in.read(reinterpret_cast<char*>(bytes.data()), length);
  // Trims the buffer to the bytes actually read, so a short read ends in a decode failure rather
  // than zero padding.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  HBITMAP bitmap = CreateBitmapFromBmpFile(bytes.data(), bytes.size());
  if (!bitmap) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  BITMAP b{};
  GetObjectA(bitmap, sizeof b, &b);
  // 0 accepts any size in that direction; any other value must equal the bitmap's own size. On a
  // mismatch the bitmap is freed first.
  if ((cx != 0 && cx != b.bmWidth) || (cy != 0 && cy != b.bmHeight)) {
    DeleteObject(bitmap);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return bitmap;
}
