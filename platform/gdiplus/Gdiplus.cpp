/*
 * Implements a GDI+ Bitmap for GIF animations only. Both constructors end in Load, which decodes
 * under the picture limits and sets status_; gif_ is set only on success, and every accessor
 * checks it. Frames are reached through the single time dimension. SelectActiveFrame chooses a
 * frame, LockBits has the shared canvas show it and returns a pointer into the canvas pixels, and
 * locked_ blocks further locks and frame changes until UnlockBits. The property calls report each
 * frame's delay and the loop count.
 */
#include "platform/gdiplus/Gdiplus.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/gdiplus/GifFrames.h"
#include "platform/imagedecode/ImageDecode.h"

namespace Gdiplus {

// The decoded animation and the one canvas its frames are shown on.
struct GifAnimationData {
  // The frames and header values as ReadGifAnimation produced them.
  GifAnimation animation;
  // The single pixel buffer that LockBits hands out; every frame is shown on it in turn.
  GifCanvas canvas;
};

namespace {

// All frames of one GIF together, each counted as the whole screen it
// becomes: a file may make no more than the largest single picture.
constexpr std::uint64_t kMaxTotalPixels = kPictureDecodeLimits.maxPixels;

// Corrupt, and any value not listed, maps to GenericError.
Status StatusOf(GifReadResult r) {
  switch (r) {
    case GifReadResult::Ok: return Ok;
    case GifReadResult::NotGif: return UnknownImageFormat;
    case GifReadResult::TooLarge: return ValueOverflow;
    case GifReadResult::OutOfMemory: return OutOfMemory;
    case GifReadResult::Corrupt: break;
  }
  return GenericError;
}

}  // namespace

const GUID FrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

// Compares all bytes of the two GUIDs.
bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// No state is kept: the token is always 1 and shutdown does nothing.
Status GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput*, void*) {
  if (token) *token = 1;
  return Ok;
}

void GdiplusShutdown(std::uintptr_t) {}

Bitmap::Bitmap(const char* path) {
  std::vector<std::uint8_t> bytes;
  const HRESULT hr = ReadRegularFile(path, kPictureDecodeLimits.maxFileBytes, &bytes);
  // Maps each file-read failure to a GDI+ status. Decoding runs only after a successful read.
  if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) {
    status_ = FileNotFound;
  } else if (hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) {
    status_ = AccessDenied;
  } else if (hr == IMAGEDECODE_E_NOT_REGULAR) {
    status_ = UnknownImageFormat;
  } else if (hr == IMAGEDECODE_E_TOO_LARGE) {
    status_ = ValueOverflow;
  } else if (hr == E_OUTOFMEMORY) {
    status_ = OutOfMemory;
  } else if (FAILED(hr)) {
    status_ = GenericError;
  } else {
    Load(bytes.data(), bytes.size());
  }
}

Bitmap::Bitmap(const BYTE* data, std::size_t size) { Load(data, size); }

Bitmap::~Bitmap() = default;

void Bitmap::Load(const BYTE* data, std::size_t size) {
  auto gif = std::make_unique<GifAnimationData>();
  // Decodes into a new object and keeps it only on Ok, so a failed decode leaves gif_ null.
  status_ = StatusOf(ReadGifAnimation(data, size, kPictureDecodeLimits.maxPixels, kMaxTotalPixels, &gif->animation));
  if (status_ == Ok) gif_ = std::move(gif);
}

UINT Bitmap::GetWidth() const { return gif_ ? gif_->animation.width : 0; }
UINT Bitmap::GetHeight() const { return gif_ ? gif_->animation.height : 0; }

UINT Bitmap::GetFrameDimensionsCount() const { return gif_ ? 1 : 0; }

Status Bitmap::GetFrameDimensionsList(GUID* ids, UINT count) const {
  if (!gif_) return WrongState;
  if (!ids || count != 1) return InvalidParameter;
  ids[0] = FrameDimensionTime;
  return Ok;
}

UINT Bitmap::GetFrameCount(const GUID* dimension) const {
  // Any dimension other than time has 0 frames.
  if (!gif_ || !dimension || !(*dimension == FrameDimensionTime)) return 0;
  return static_cast<UINT>(gif_->animation.frames.size());
}

Status Bitmap::SelectActiveFrame(const GUID* dimension, UINT index) {
  if (!gif_) return WrongState;
  if (!dimension || !(*dimension == FrameDimensionTime) || index >= gif_->animation.frames.size())
    return InvalidParameter;
  // While locked, Scan0 points into the canvas, so the frame must not change.
  if (locked_) return WrongState;
  active_ = index;
  return Ok;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
  if (!gif_) return WrongState;
  if (!data || format != PixelFormat32bppARGB || flags != ImageLockModeRead) return InvalidParameter;
  if (locked_) return WrongState;
  const GifAnimation& a = gif_->animation;
  const Rect whole{0, 0, static_cast<INT>(a.width), static_cast<INT>(a.height)};
  const Rect r = rect ? *rect : whole;
  // The sums are taken in 64 bits so that X near INT_MAX cannot wrap past the bounds check.
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || static_cast<std::int64_t>(r.X) + r.Width > whole.Width ||
      static_cast<std::int64_t>(r.Y) + r.Height > whole.Height)
    return InvalidParameter;
  try {
    // Show runs on every lock, and its allocation failure is reported as OutOfMemory.
    gif_->canvas.Show(a, active_);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  std::uint8_t* pixels = const_cast<std::uint8_t*>(gif_->canvas.Pixels().data());
  data->Width = static_cast<UINT>(r.Width);
  data->Height = static_cast<UINT>(r.Height);
  // The stride is a whole canvas row, so Scan0 steps through rows of the full image. With width 10
  // and rect (2, 3), Scan0 starts (3 * 10 + 2) * 4 = 128 bytes in.
  data->Stride = static_cast<INT>(a.width * 4);
  data->PixelFormat = format;
  data->Scan0 = pixels + (static_cast<std::size_t>(r.Y) * a.width + static_cast<std::size_t>(r.X)) * 4;
  data->Reserved = 0;
  locked_ = true;
  return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data) {
  // Unlocking when nothing is locked is WrongState. Apart from the null check, data is not
  // examined.
  if (!data || !locked_) return WrongState;
  locked_ = false;
  return Ok;
}

UINT Bitmap::GetPropertyItemSize(PROPID id) const {
  if (!gif_) return 0;
  // The value is stored right after the PropertyItem header: 4 bytes per frame for delays, or 2
  // bytes for the loop count.
  if (id == PropertyTagFrameDelay) return sizeof(PropertyItem) + 4 * static_cast<UINT>(gif_->animation.frames.size());
  if (id == PropertyTagLoopCount) return sizeof(PropertyItem) + 2;
  return 0;
}

Status Bitmap::GetPropertyItem(PROPID id, UINT size, PropertyItem* buffer) const {
  const UINT need = GetPropertyItemSize(id);
  if (need == 0) return PropertyNotFound;
  if (!buffer || size < need) return InvalidParameter;
  // The value array begins just past the header in the caller's buffer, which is why need includes
  // sizeof(PropertyItem).
  std::uint8_t* value = reinterpret_cast<std::uint8_t*>(buffer + 1);
  buffer->id = id;
  buffer->value = value;
  buffer->length = need - sizeof(PropertyItem);
  if (id == PropertyTagFrameDelay) {
    buffer->type = PropertyTagTypeLong;
    for (const GifFrame& f : gif_->animation.frames) {
      // Each delay is copied as its 4 raw bytes in host order.
      std::memcpy(value, &f.delay, 4);
      value += 4;
    }
  } else {
    buffer->type = PropertyTagTypeShort;
    // The loop count is cut to 16 bits to fit the short property type.
    const std::uint16_t loops = static_cast<std::uint16_t>(gif_->animation.loopCount);
    std::memcpy(value, &loops, 2);
  }
  return Ok;
}

}  // namespace Gdiplus
