#include "platform/imagedecode/MagickSession.h"

#include <magick/api.h>

#include <mutex>

#include "platform/imagedecode/ImageDecode.h"

namespace {

// Files may be read and written (a coder without blob support goes through
// a temporary file; results are written); nothing is run or fetched.
unsigned int ConfirmAccess(const ConfirmAccessMode mode, const char*, ExceptionInfo*) {
  return mode == FileReadConfirmAccessMode || mode == FileWriteConfirmAccessMode;
}

constexpr std::int64_t kMagickMemory = std::int64_t{2} << 30;

}  // namespace

void EnsureMagickReady() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeMagick(nullptr);
    MagickSetConfirmAccessHandler(ConfirmAccess);
    const ImageDecodeLimits& most = kPictureDecodeLimits;
    SetMagickResourceLimit(WidthResource, most.maxWidth);
    SetMagickResourceLimit(HeightResource, most.maxHeight);
    SetMagickResourceLimit(PixelsResource, static_cast<magick_int64_t>(most.maxPixels));
    SetMagickResourceLimit(MemoryResource, kMagickMemory);
    SetMagickResourceLimit(MapResource, kMagickMemory);
    // No pixel cache on disk: an image that does not fit the memory limit
    // fails instead of filling the temporary folder.
    SetMagickResourceLimit(DiskResource, 0);
  });
}

MagickResourceLimits CurrentMagickResourceLimits() {
  EnsureMagickReady();
  return {GetMagickResourceLimit(MemoryResource), GetMagickResourceLimit(MapResource),
          GetMagickResourceLimit(DiskResource),   GetMagickResourceLimit(WidthResource),
          GetMagickResourceLimit(HeightResource), GetMagickResourceLimit(PixelsResource)};
}
