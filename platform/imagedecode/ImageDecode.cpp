/*
 * Reads a picture from a regular file into memory, checks its signature and the sizes its header
 * claims against the caller's limits, and only then lets GraphicsMagick decode it with the format
 * fixed. DecodeImageFile reads the bytes through ReadRegularFile and passes them to DecodeImage.
 * DecodeImage decodes every image and has Convert turn each into 8-bit BGRA rows, or K, Y, M, C, A
 * rows when CMYK is kept. Results are built apart and moved into *out only on success.
 */
#include "platform/imagedecode/ImageDecode.h"

#include <magick/api.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "platform/imagedecode/MagickSession.h"
#include "platform/win32/OsError.h"

namespace {

// ToByte relies on ScaleQuantumToChar for these two quantum depths.
static_assert(QuantumDepth == 8 || QuantumDepth == 16, "8 or 16-bit GraphicsMagick quantum expected");

// Quantum to 8 bits as GraphicsMagick (and ImageMagick's 8-bit export)
// scale it.
inline std::uint8_t ToByte(Quantum q) { return ScaleQuantumToChar(q); }

// Owns a GraphicsMagick ExceptionInfo for one decode and destroys it on every return path.
struct ExceptionScope {
  ExceptionInfo info;
  ExceptionScope() { GetExceptionInfo(&info); }
  ~ExceptionScope() { DestroyExceptionInfo(&info); }
};

struct ImageInfoDeleter {
  void operator()(ImageInfo* p) const { DestroyImageInfo(p); }
};
struct ImageListDeleter {
  void operator()(Image* p) const { DestroyImageList(p); }
};

// The && short-circuits, so the product is formed only when both sides are within 32-bit limits
// and cannot overflow 64 bits.
bool WithinLimits(std::uint64_t width, std::uint64_t height, const ImageDecodeLimits& limits) {
  return width <= limits.maxWidth && height <= limits.maxHeight && width * height <= limits.maxPixels;
}

HRESULT Convert(Image* image, bool keepCmyk, bool opaque, DecodedImage* out, ExceptionInfo* ex) {
  // GraphicsMagick applies a BMP's alpha mask also to 24-bit pixels.
  if (opaque) image->matte = 0;
  const bool cmyk = image->colorspace == CMYKColorspace && keepCmyk;
  // Any colourspace other than a kept CMYK is transformed to RGB before reading.
  if (!cmyk && !IsRGBCompatibleColorspace(image->colorspace)) {
    if (!TransformColorspace(image, RGBColorspace)) return IMAGEDECODE_E_CORRUPT;
  }
  out->width = static_cast<std::uint32_t>(image->columns);
  out->height = static_cast<std::uint32_t>(image->rows);
  out->pageX = image->page.x;
  out->pageY = image->page.y;
  out->pageWidth = static_cast<std::uint32_t>(image->page.width);
  out->pageHeight = static_cast<std::uint32_t>(image->page.height);
  out->hasAlpha = image->matte != 0;
  out->cmyk = cmyk;
  if (const ImageAttribute* name = GetImageAttribute(image, "[layer-name]"); name && name->value)
    out->layerName = name->value;
  const std::size_t bpp = cmyk ? 5 : 4;
  // May throw std::bad_alloc, which DecodeImage catches.
  out->pixels.resize(std::size_t{out->width} * out->height * bpp);
  std::uint8_t* d = out->pixels.data();
  for (unsigned long y = 0; y < image->rows; ++y) {
    const PixelPacket* p = AcquireImagePixels(image, 0, static_cast<long>(y), image->columns, 1, ex);
    if (!p) return IMAGEDECODE_E_CORRUPT;
    // For CMYK, opacity carries black, so alpha comes from the index channel.
    const IndexPacket* alphaIndexes = cmyk && image->matte ? AccessImmutableIndexes(image) : nullptr;
    for (unsigned long x = 0; x < image->columns; ++x, ++p) {
      if (cmyk) {
        d[0] = ToByte(p->opacity);  // black
        d[1] = ToByte(p->blue);     // yellow
        d[2] = ToByte(p->green);    // magenta
        d[3] = ToByte(p->red);      // cyan
        d[4] = alphaIndexes ? static_cast<std::uint8_t>(255 - ToByte(alphaIndexes[x])) : 255;
      } else {
        d[0] = ToByte(p->blue);
        d[1] = ToByte(p->green);
        d[2] = ToByte(p->red);
        // GraphicsMagick opacity 0 means opaque, hence 255 minus it.
        d[3] = image->matte ? static_cast<std::uint8_t>(255 - ToByte(p->opacity)) : 255;
      }
      d += bpp;
    }
  }
  return S_OK;
}

}  // namespace

HRESULT DecodeImage(const std::uint8_t* data, std::size_t size, const ImageDecodeOptions& options,
                    DecodedImageList* out) {
  if (!out) return E_POINTER;
  // Cleared first, so *out stays empty on every failure.
  out->format = ImageFormat::Unknown;
  out->images.clear();
  if (!data || size == 0) return IMAGEDECODE_E_FORMAT;
  if (size > options.limits.maxFileBytes) return IMAGEDECODE_E_TOO_LARGE;
  ImageHeader header;
  if (!ReadImageHeader(data, size, options.allowTga, &header)) return IMAGEDECODE_E_FORMAT;
  // Each dimension is checked with the other set to 1, so only the width, height and pixel limits
  // for that side apply. When every image is wanted, the header's total over all pages is held to
  // maxPixels as well.
  if (!WithinLimits(header.width, 1, options.limits) || !WithinLimits(1, header.height, options.limits) ||
      header.largestPixels > options.limits.maxPixels ||
      (!options.firstImageOnly && header.totalPixels > options.limits.maxPixels))
    return IMAGEDECODE_E_TOO_LARGE;

  // Must run before any GraphicsMagick call.
  EnsureMagickReady();
  ExceptionScope ex;
  const char* name = ImageFormatName(header.format);
  const MagickInfo* coder = GetMagickInfo(name, &ex.info);
  if (!coder || !coder->decoder) return IMAGEDECODE_E_FORMAT;
  // GraphicsMagick picks its coder from the bytes again, whatever format it
  // is given; it must see the format we checked (and nothing in a TGA).
  const char* seen = GetImageMagick(data, size);
  // TGA has no signature, so GraphicsMagick must recognise nothing in it. Any other format must be
  // recognised as exactly the checked one.
  if (header.format == ImageFormat::Tga ? seen != nullptr : (!seen || std::strcmp(seen, name) != 0))
    return IMAGEDECODE_E_FORMAT;

  std::unique_ptr<ImageInfo, ImageInfoDeleter> info(CloneImageInfo(nullptr));
  if (!info) return E_OUTOFMEMORY;
  std::strncpy(info->magick, name, MaxTextExtent - 1);
  // Asks GraphicsMagick for image 0 only, one image long.
  if (options.firstImageOnly) {
    info->subimage = 0;
    info->subrange = 1;
  }
  std::unique_ptr<Image, ImageListDeleter> list(BlobToImage(info.get(), data, size, &ex.info));
  if (!list || ex.info.severity >= ErrorException) {
    // A GraphicsMagick resource limit is reported as too large, any other error as corrupt.
    if (ex.info.severity == ResourceLimitError) return IMAGEDECODE_E_TOO_LARGE;
    return IMAGEDECODE_E_CORRUPT;
  }
  // Data that ends early comes back as an image padded with grey and only
  // a warning.
  if (ex.info.severity == CorruptImageWarning) return IMAGEDECODE_E_CORRUPT;
  try {
    DecodedImageList result;
    result.format = header.format;
    std::uint64_t total = 0;
    for (Image* image = list.get(); image; image = image->next) {
      // Each image in the returned list must still carry the checked format.
      if (std::strcmp(image->magick, name) != 0) return IMAGEDECODE_E_FORMAT;
      if (image->columns == 0 || image->rows == 0) return IMAGEDECODE_E_CORRUPT;
      if (!WithinLimits(image->columns, image->rows, options.limits)) return IMAGEDECODE_E_TOO_LARGE;
      // The running total across images is held to the same maxPixels as one image.
      if ((total += std::uint64_t{image->columns} * image->rows) > options.limits.maxPixels)
        return IMAGEDECODE_E_TOO_LARGE;
      result.images.emplace_back();
      const HRESULT hr = Convert(image, options.keepCmyk, header.opaque, &result.images.back(), &ex.info);
      if (FAILED(hr)) return hr;
      if (options.firstImageOnly) break;
    }
    *out = std::move(result);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ReadRegularFile(const char* path, std::uint64_t maxBytes, std::vector<std::uint8_t>* bytes) {
  if (!path || !bytes) return E_POINTER;
  bytes->clear();
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return HResultFromErrno(errno);
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) return HResultFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return IMAGEDECODE_E_NOT_REGULAR;
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return IMAGEDECODE_E_TOO_LARGE;
  try {
    bytes->resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  std::size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HResultFromErrno(errno);
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<std::size_t>(n);
  }
  // The file may have shrunk after fstat, so the vector is cut to what was read.
  bytes->resize(done);
  return S_OK;
}

HRESULT DecodeImageFile(const char* path, const ImageDecodeOptions& options, DecodedImageList* out) {
  if (!out) return E_POINTER;
  out->images.clear();
  std::vector<std::uint8_t> bytes;
  const HRESULT hr = ReadRegularFile(path, options.limits.maxFileBytes, &bytes);
  if (FAILED(hr)) return hr;
  ImageDecodeOptions o = options;
  // A ".tga" name enables the TGA attempt for files without a signature.
  o.allowTga = options.allowTga || HasTgaExtension(path);
  return DecodeImage(bytes.data(), bytes.size(), o, out);
}
