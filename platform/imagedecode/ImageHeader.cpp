/*
 * Works out a file's format from its leading signature and reads the width and height each image
 * claims, without decoding anything. ReadImageHeader picks one parser per signature. Each parser
 * reads only through Bytes, which fails any read past the buffer, and adds every image size it
 * finds to a Size accumulator. The result is copied out only when the parser succeeds. TGA has no
 * signature, so it is tried last and only when the caller allows it.
 */
#include "platform/imagedecode/ImageHeader.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Reads within the `size` bytes at `data`; a read past the end fails.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size, bool bigEndian = true)
      : data_(data), size_(size), bigEndian_(bigEndian) {}
  void SetBigEndian(bool big) { bigEndian_ = big; }
  // Checking offset first and then comparing count with size_ - offset means no sum can overflow;
  // with size 10, offset 8 and count 3, 3 > 2 gives false.
  bool Has(std::uint64_t offset, std::uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
  bool Match(std::uint64_t offset, const char* text) const {
    const std::size_t n = std::strlen(text);
    return Has(offset, n) && std::memcmp(data_ + offset, text, n) == 0;
  }
  bool U8(std::uint64_t offset, std::uint32_t* v) const {
    if (!Has(offset, 1)) return false;
    *v = data_[offset];
    return true;
  }
  bool U16(std::uint64_t offset, std::uint32_t* v) const { return Unsigned(offset, 2, v); }
  bool U32(std::uint64_t offset, std::uint32_t* v) const { return Unsigned(offset, 4, v); }
  bool U64(std::uint64_t offset, std::uint64_t* v) const {
    if (!Has(offset, 8)) return false;
    std::uint64_t r = 0;
    // Byte i of the result comes from the front for little-endian and from the back for
    // big-endian.
    for (int i = 0; i < 8; ++i) r |= std::uint64_t{data_[offset + (bigEndian_ ? 7 - i : i)]} << (8 * i);
    *v = r;
    return true;
  }
  std::size_t size() const { return size_; }

 private:
  bool Unsigned(std::uint64_t offset, int n, std::uint32_t* v) const {
    if (!Has(offset, n)) return false;
    std::uint32_t r = 0;
    // Big-endian bytes 01 02 as U16: i=0 takes 0x02 into bits 0-7, i=1 takes 0x01 into bits 8-15,
    // giving 0x0102.
    for (int i = 0; i < n; ++i) r |= std::uint32_t{data_[offset + (bigEndian_ ? n - 1 - i : i)]} << (8 * i);
    *v = r;
    return true;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  bool bigEndian_;
};

// Width and height are separate maxima, so for a multi-page file they may come from different
// pages.
struct Size {
  std::uint32_t width = 0, height = 0;
  std::uint64_t largest = 0, total = 0;
  void Add(std::uint32_t w, std::uint32_t h) {
    width = std::max(width, w);
    height = std::max(height, h);
    largest = std::max(largest, std::uint64_t{w} * h);
    const std::uint64_t pixels = std::uint64_t{w} * h;
    // The total stops at the largest uint64 instead of wrapping, so a sum of many pages never
    // falls back below a limit.
    total = pixels > ~std::uint64_t{0} - total ? ~std::uint64_t{0} : total + pixels;
  }
};

bool Png(const Bytes& b, Size* s) {
  std::uint32_t w, h;
  // IHDR must be the first chunk: 8 signature bytes and a 4-byte length put its type at 12, then
  // big-endian width at 16 and height at 20.
  if (!b.Match(12, "IHDR") || !b.U32(16, &w) || !b.U32(20, &h)) return false;
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  s->Add(w, h);
  return true;
}

// The first start-of-frame segment holds the size.
bool Jpeg(const Bytes& b, Size* s) {
  // Starts just after the FF D8 start-of-image marker.
  std::uint64_t pos = 2;
  for (;;) {
    std::uint32_t v;
    if (!b.U8(pos, &v) || v != 0xFF) return false;
    while (b.U8(pos, &v) && v == 0xFF) ++pos;
    std::uint32_t marker;
    if (!b.U8(pos, &marker)) return false;
    ++pos;
    // TEM and the restart markers stand alone and carry no length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame before the scan
    std::uint32_t length;
    if (!b.U16(pos, &length) || length < 2) return false;
    // C0-CF are frame markers except C4, C8 and CC.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      std::uint32_t h, w;
      // The segment is length (2 bytes), precision (1), height (2), width (2), so height is at
      // pos+3 and width at pos+5.
      if (!b.U16(pos + 3, &h) || !b.U16(pos + 5, &w) || w == 0 || h == 0) return false;
      s->Add(w, h);
      return true;
    }
    // The length counts its own two bytes, so pos lands on the next marker. Each step moves at
    // least 2 bytes and reads past the end fail, so the loop always ends.
    pos += length;
  }
}

// Every page (image file directory) of a classic or big TIFF; a file whose
// directories loop or run past 4096 pages is refused.
bool Tiff(Bytes b, Size* s) {
  std::uint32_t magic;
  // Anything not starting "MM" is read little-endian, as "II" files are.
  b.SetBigEndian(b.Match(0, "MM"));
  if (!b.U16(2, &magic)) return false;
  // 43 marks a BigTIFF, with 8-byte offsets and counts; any other version is read as classic.
  const bool big = magic == 43;
  std::uint64_t offset;
  if (big) {
    std::uint32_t bytesize;
    // A BigTIFF header must give an offset size of 8 at byte 4, and the first directory's offset
    // is at byte 8.
    if (!b.U16(4, &bytesize) || bytesize != 8 || !b.U64(8, &offset)) return false;
  } else {
    std::uint32_t o;
    if (!b.U32(4, &o)) return false;
    offset = o;
  }
  std::vector<std::uint64_t> seen;
  while (offset != 0) {
    // Remembering every directory offset stops a chain that points back on itself.
    if (seen.size() >= 4096 || std::find(seen.begin(), seen.end(), offset) != seen.end()) return false;
    seen.push_back(offset);
    std::uint64_t count;
    std::uint32_t count16;
    if (big ? !b.U64(offset, &count) : !b.U16(offset, &count16)) return false;
    if (!big) count = count16;
    const std::uint64_t entrySize = big ? 20 : 12;
    const std::uint64_t first = offset + (big ? 8 : 2);
    // Testing count against size / entrySize first keeps count * entrySize from overflowing. After
    // this the tag and type reads below cannot fail.
    if (count > b.size() / entrySize || !b.Has(first, count * entrySize)) return false;
    std::uint32_t width = 0, height = 0;
    bool widthRead = false, heightRead = false;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t e = first + i * entrySize;
      std::uint32_t tag, type, value = 0;
      b.U16(e, &tag);
      b.U16(e + 2, &type);
      if (tag != 256 && tag != 257) continue;
      // libtiff reads the first entry of a tag that a directory repeats and
      // ignores the others: the size checked must be the one decoded.
      bool& read = tag == 256 ? widthRead : heightRead;
      if (read) continue;
      read = true;
      // The inline value field follows tag, type and count: at 8 in a classic entry, at 12 in a
      // big one.
      const std::uint64_t at = e + (big ? 12 : 8);
      // Only SHORT (3), LONG (4) and, in a BigTIFF, LONG8 (16) are taken; any other type refuses
      // the whole file.
      if (type == 3) {
        b.U16(at, &value);
      } else if (type == 4) {
        b.U32(at, &value);
      } else if (type == 16 && big) {
        std::uint64_t v64;
        b.U64(at, &v64);
        // A 64-bit width above 32 bits is clamped to the largest 32-bit value, so it still fails
        // any limit.
        value = v64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v64);
      } else {
        return false;
      }
      (tag == 256 ? width : height) = value;
    }
    // A directory that lacks either size tag refuses the file.
    if (width == 0 || height == 0) return false;
    s->Add(width, height);
    // The next directory's offset follows the last entry.
    const std::uint64_t next = first + count * entrySize;
    if (big) {
      if (!b.U64(next, &offset)) return false;
    } else {
      std::uint32_t o;
      if (!b.U32(next, &o)) return false;
      offset = o;
    }
  }
  // A first directory offset of 0 leaves no pages, and that is refused.
  return !seen.empty();
}

bool Gif(Bytes b, Size* s) {
  b.SetBigEndian(false);
  std::uint32_t w, h;
  // Only the logical screen size at bytes 6 and 8 is read; frames are not walked.
  if (!b.U16(6, &w) || !b.U16(8, &h) || w == 0 || h == 0) return false;
  s->Add(w, h);
  return true;
}

bool Bmp(Bytes b, Size* s, bool* opaque) {
  b.SetBigEndian(false);
  std::uint32_t header, w, h, bits;
  // A DIB header size of 12 is the small form with 16-bit sizes; 16 or more has 32-bit ones.
  if (!b.U32(14, &header)) return false;
  *opaque = b.U16(header == 12 ? 24 : 28, &bits) && bits <= 24;
  if (header == 12) {
    if (!b.U16(18, &w) || !b.U16(20, &h)) return false;
  } else if (header >= 16) {
    if (!b.U32(18, &w) || !b.U32(22, &h)) return false;
    if (w > 0x7FFFFFFFu) return false;
    // A negative height means top-down rows; negating 0xFFFFFFF7 (-9) gives 9.
    if (h > 0x7FFFFFFFu) h = 0u - h;  // top-down rows
  } else {
    return false;
  }
  // 0x80000000 negates to itself and is refused here.
  if (w == 0 || h == 0 || h > 0x7FFFFFFFu) return false;
  s->Add(w, h);
  return true;
}

bool WebP(Bytes b, Size* s) {
  b.SetBigEndian(false);
  std::uint32_t w = 0, h = 0, v;
  if (b.Match(12, "VP8 ")) {
    std::uint32_t a, c, d;
    // A lossy frame starts with the keyframe code 9D 01 2A at bytes 23-25.
    if (!b.U8(23, &a) || !b.U8(24, &c) || !b.U8(25, &d) || a != 0x9D || c != 0x01 || d != 0x2A) return false;
    if (!b.U16(26, &w) || !b.U16(28, &h)) return false;
    // The two top bits of each 16-bit field are scale bits, not size.
    w &= 0x3FFF;
    h &= 0x3FFF;
  } else if (b.Match(12, "VP8L")) {
    if (!b.U8(20, &v) || v != 0x2F || !b.U32(21, &v)) return false;
    // The lossless form stores width-1 and height-1 in 14 bits each after the 0x2F byte; low bits
    // 19 give width 20.
    w = (v & 0x3FFF) + 1;
    h = ((v >> 14) & 0x3FFF) + 1;
  } else if (b.Match(12, "VP8X")) {
    std::uint32_t lo, hi;
    if (!b.U16(24, &lo) || !b.U8(26, &hi)) return false;
    // The extended form stores 24-bit canvas width-1 and height-1, so the +1 cannot overflow or
    // give zero.
    w = (lo | hi << 16) + 1;
    if (!b.U16(27, &lo) || !b.U8(29, &hi)) return false;
    h = (lo | hi << 16) + 1;
  } else {
    return false;
  }
  if (w == 0 || h == 0) return false;
  s->Add(w, h);
  return true;
}

bool Tga(Bytes b, Size* s) {
  b.SetBigEndian(false);
  std::uint32_t idLength, mapType, type, mapLength, mapEntry, w, h, depth, descriptor;
  // The whole 18-byte header must be present, so none of the unchecked reads that follow can fail.
  if (!b.Has(0, 18)) return false;
  b.U8(0, &idLength);
  b.U8(1, &mapType);
  b.U8(2, &type);
  b.U16(5, &mapLength);
  b.U8(7, &mapEntry);
  b.U16(12, &w);
  b.U16(14, &h);
  b.U8(16, &depth);
  b.U8(17, &descriptor);
  if (mapType > 1 || w == 0 || h == 0) return false;
  // The two top descriptor bits must be clear, and the low four bits may not exceed the pixel
  // depth.
  if ((descriptor & 0xC0) != 0 || (descriptor & 0x0F) > depth) return false;
  // Bit 8 marks run-length data; 1, 2 and 3 are colour-mapped, true-colour and grey.
  const std::uint32_t base = type & ~8u;
  switch (base) {
    case 1:
      if (mapType != 1 || mapLength == 0 || (depth != 8 && depth != 16)) return false;
      break;
    case 2:
      if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
      break;
    case 3:
      if (depth != 8 && depth != 16) return false;
      break;
    default:
      return false;
  }
  if (type != base && type != (base | 8)) return false;
  std::uint64_t mapBytes = 0;
  if (mapType == 1) {
    if (mapEntry != 15 && mapEntry != 16 && mapEntry != 24 && mapEntry != 32) return false;
    // Map entries are whole bytes, so 15-bit entries take 2 each.
    mapBytes = std::uint64_t{mapLength} * ((mapEntry + 7) / 8);
  }
  // Pixel data starts after the header, the identification field and the colour map, and all of
  // these must be in the bytes.
  const std::uint64_t pixels = 18 + std::uint64_t{idLength} + mapBytes;
  if (!b.Has(0, pixels)) return false;
  // Uncompressed pixels must all be there.
  if (type == base && !b.Has(pixels, std::uint64_t{w} * h * ((depth + 7) / 8))) return false;
  s->Add(w, h);
  return true;
}

}  // namespace

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Tiff: return "TIFF";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::WebP: return "WEBP";
    case ImageFormat::Tga: return "TGA";
    case ImageFormat::Unknown: break;
  }
  // Unknown, or any value outside the enum, gives "".
  return "";
}

bool ReadImageHeader(const std::uint8_t* data, std::size_t size, bool allowTga, ImageHeader* out) {
  if (!data || !out) return false;
  const Bytes b(data, size);
  Size s;
  ImageFormat format = ImageFormat::Unknown;
  bool ok = false;
  bool opaque = false;
  // Signatures are tested in a fixed order, and the first match decides the format even when its
  // parser then fails.
  if (b.Match(0, "\x89PNG\r\n\x1A\n")) {
    format = ImageFormat::Png;
    ok = Png(b, &s);
  } else if (b.Has(0, 3) && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    format = ImageFormat::Jpeg;
    ok = Jpeg(b, &s);
  } else if (b.Match(0, "II*") || b.Match(0, "MM") || b.Match(0, "II+")) {
    format = ImageFormat::Tiff;
    ok = (b.Match(0, "II*\0") || b.Match(0, "II+") || b.Match(0, "MM\0*") || b.Match(0, "MM\0+")) && b.Has(0, 8) &&
         Tiff(b, &s);
  } else if (b.Match(0, "GIF87a") || b.Match(0, "GIF89a")) {
    format = ImageFormat::Gif;
    ok = Gif(b, &s);
  } else if (b.Match(0, "BM")) {
    format = ImageFormat::Bmp;
    ok = Bmp(b, &s, &opaque);
  } else if (b.Match(0, "RIFF") && b.Match(8, "WEBP")) {
    format = ImageFormat::WebP;
    ok = WebP(b, &s);
  } else if (allowTga) {
    format = ImageFormat::Tga;
    ok = Tga(b, &s);
  }
  // *out is written only on success.
  if (!ok) return false;
  out->format = format;
  out->width = s.width;
  out->height = s.height;
  out->largestPixels = s.largest;
  out->totalPixels = s.total;
  out->opaque = opaque;
  return true;
}

bool HasTgaExtension(const char* path) {
  if (!path) return false;
  const std::size_t n = std::strlen(path);
  // Compares only the last four characters, so a path of exactly ".tga" also matches.
  return n >= 4 && strcasecmp(path + n - 4, ".tga") == 0;
}
