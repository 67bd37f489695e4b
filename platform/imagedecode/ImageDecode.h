// The one decode path for every picture that comes from outside the
// program (textures, image files, project images). The bytes are read by us
// from a regular file, their format is recognised from the first bytes
// against an allow-list (PNG, JPEG, TIFF, BMP, GIF, WebP when GraphicsMagick
// has it; TGA only when the caller names it), the sizes the header claims
// are checked against the caller's limits, and only then GraphicsMagick
// decodes them from memory with that format fixed, under process-wide
// resource limits, with running programs and fetching URLs refused. Pixels
// come out as 8-bit samples, scaled from GraphicsMagick's
// 16-bit quantum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imagedecode/ImageHeader.h"
#include "platform/win32/ResultCodes.h"

// Refusals of the decode path (facility ITF).
constexpr HRESULT IMAGEDECODE_E_FORMAT = MakeResult(0x80040A01);        // not an allowed format
constexpr HRESULT IMAGEDECODE_E_TOO_LARGE = MakeResult(0x80040A02);     // file or claimed size past the limits
constexpr HRESULT IMAGEDECODE_E_CORRUPT = MakeResult(0x80040A03);       // the decoder failed on the data
constexpr HRESULT IMAGEDECODE_E_NOT_REGULAR = MakeResult(0x80040A04);   // a directory, FIFO, device, ...

struct ImageDecodeLimits {
  std::uint32_t maxWidth;
  std::uint32_t maxHeight;
  std::uint64_t maxPixels;      // of one image, and of all images of a file together
  std::uint64_t maxFileBytes;   // of the file read
};

// Textures: what the video card takes.
constexpr ImageDecodeLimits kTextureDecodeLimits = {16384, 16384, std::uint64_t{1} << 26, std::uint64_t{1} << 28};
// The user's pictures (layers of a project).
constexpr ImageDecodeLimits kPictureDecodeLimits = {30000, 30000, std::uint64_t{1} << 27, std::uint64_t{1} << 31};

struct ImageDecodeOptions {
  ImageDecodeLimits limits = kPictureDecodeLimits;
  bool allowTga = false;        // try the bytes as TGA when they have no signature
  bool firstImageOnly = false;  // only the first image of a multi-image file
  bool keepCmyk = false;        // CMYK images as K, Y, M, C, A instead of BGRA
};

// One image of a file.
struct DecodedImage {
  std::uint32_t width = 0;   // columns
  std::uint32_t height = 0;  // rows
  // The image's place on its page (layered TIFF, GIF frames).
  std::int64_t pageX = 0;
  std::int64_t pageY = 0;
  std::uint32_t pageWidth = 0;
  std::uint32_t pageHeight = 0;
  bool hasAlpha = false;
  // Pixels: B, G, R, A (4 bytes), or when `cmyk` K, Y, M, C, A (5 bytes, ink
  // amounts, 255 full ink); rows top-down, no padding. Alpha 255 is opaque
  // and 255 everywhere for an image without alpha.
  bool cmyk = false;
  std::string layerName;  // the image's "[layer-name]" attribute, or empty
  std::vector<std::uint8_t> pixels;
};

struct DecodedImageList {
  ImageFormat format = ImageFormat::Unknown;
  std::vector<DecodedImage> images;
};

// Decodes `size` bytes. 0 with at least one image; IMAGEDECODE_E_FORMAT,
// IMAGEDECODE_E_TOO_LARGE (claimed or decoded sizes past the limits, all
// pages a header lists counted together and refused before any is decoded,
// or a GraphicsMagick resource limit reached), IMAGEDECODE_E_CORRUPT (also
// for data that ends early or is damaged, which GraphicsMagick reports only
// as a warning), E_OUTOFMEMORY; *out is left empty on failure.
HRESULT DecodeImage(const std::uint8_t* data, std::size_t size, const ImageDecodeOptions& options,
                    DecodedImageList* out);

// Reads the regular file at `path` (never a directory, FIFO or device: it
// is opened without blocking and checked first) and decodes it as above.
// TGA is allowed when the options allow it or the name ends in ".tga".
// Besides DecodeImage's results: IMAGEDECODE_E_NOT_REGULAR, the file
// system's errors (HResultFromErrno), IMAGEDECODE_E_TOO_LARGE for a file
// larger than the limits' maxFileBytes.
HRESULT DecodeImageFile(const char* path, const ImageDecodeOptions& options, DecodedImageList* out);

// Reads a whole regular file of at most `maxBytes` bytes into *bytes, with
// the errors of DecodeImageFile.
HRESULT ReadRegularFile(const char* path, std::uint64_t maxBytes, std::vector<std::uint8_t>* bytes);

// GraphicsMagick's resource limits, made process-wide the first time any
// function here runs: the most any caller's limits allow.
struct MagickResourceLimits {
  std::int64_t memory, map, disk, width, height, pixels;
};
MagickResourceLimits CurrentMagickResourceLimits();
