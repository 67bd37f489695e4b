// What a picture file's first bytes claim: its format, from the allow-list
// of formats the program decodes, and its size, read from the header
// without decoding anything. The decode path refuses whatever this does not
// recognise, and sizes past its limits, before a decoder sees the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ImageFormat { Unknown, Png, Jpeg, Tiff, Bmp, Gif, WebP, Tga };

// GraphicsMagick's name of the format ("PNG", "JPEG", ...); "" for Unknown.
const char* ImageFormatName(ImageFormat format);

struct ImageHeader {
  ImageFormat format = ImageFormat::Unknown;
  // The largest width and height any image of the file claims (a TIFF's
  // pages, a GIF's screen and frames).
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The largest width x height of one image of the file.
  std::uint64_t largestPixels = 0;
  // width x height of all images the header lists together (every page of
  // a TIFF; a GIF's screen, whose frames only the decoder finds).
  std::uint64_t totalPixels = 0;
  // The format cannot carry transparency here (a BMP of 24 bits or fewer,
  // whatever masks its header lists).
  bool opaque = false;
};

// Reads the header of `size` bytes at `data`. TGA has no signature: it is
// considered only when `allowTga` is set (the caller knows the bytes are
// meant as TGA, e.g. by the file's extension), and then only when its
// 18-byte header is consistent (colour-map type, image type, size, depth,
// colour map and identification within the bytes). Every offset read is
// checked against `size`. False, with *out unchanged, when the bytes are of
// no allowed format, the header is cut short or claims a zero size.
bool ReadImageHeader(const std::uint8_t* data, std::size_t size, bool allowTga, ImageHeader* out);

// True when `path` ends in ".tga" (any letter case).
bool HasTgaExtension(const char* path);
