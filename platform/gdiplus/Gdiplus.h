// GDI+ as the program uses it: a bitmap read from a GIF file, frame by
// frame along the time dimension, locked for reading as 32-bit ARGB, with
// the frame delays as a property. Built on giflib (platform/gdiplus/
// GifFrames.h); frames are composited as a browser shows them. Only GIF is
// read here; other pictures go through platform/imagedecode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win32/BaseTypes.h"

namespace Gdiplus {

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  WrongState = 8,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  PropertyNotFound = 19,
};

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);
extern const GUID FrameDimensionTime;

using PixelFormat = INT;
constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;
constexpr UINT ImageLockModeRead = 1;

struct Rect {
  INT X, Y, Width, Height;
};

struct BitmapData {
  UINT Width;
  UINT Height;
  INT Stride;
  Gdiplus::PixelFormat PixelFormat;
  void* Scan0;
  std::uintptr_t Reserved;
};

using PROPID = std::uint32_t;
constexpr PROPID PropertyTagFrameDelay = 0x5100;  // LONG per frame, hundredths of a second
constexpr PROPID PropertyTagLoopCount = 0x5101;   // SHORT, 0 = for ever
constexpr WORD PropertyTagTypeShort = 3;
constexpr WORD PropertyTagTypeLong = 4;

struct PropertyItem {
  PROPID id;
  ULONG length;  // bytes at value
  WORD type;
  void* value;
};

struct GdiplusStartupInput {
  std::uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
// Nothing to start on Linux; kept so the program's start and end read as
// they do on Windows.
Status GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, void* output);
void GdiplusShutdown(std::uintptr_t token);

struct GifAnimationData;

class Bitmap {
 public:
  // The GIF at `path` (UTF-8), a regular file; GetLastStatus tells whether
  // it was read: FileNotFound, AccessDenied, UnknownImageFormat (not a
  // GIF, or not a regular file), ValueOverflow (past the size limits),
  // OutOfMemory, GenericError (no whole frame).
  explicit Bitmap(const char* path);
  // The same from bytes in memory.
  Bitmap(const BYTE* data, std::size_t size);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  Status GetLastStatus() const { return status_; }
  // The logical screen; 0 when the bitmap was not read.
  UINT GetWidth() const;
  UINT GetHeight() const;
  // One dimension, time.
  UINT GetFrameDimensionsCount() const;
  Status GetFrameDimensionsList(GUID* ids, UINT count) const;
  UINT GetFrameCount(const GUID* dimension) const;
  Status SelectActiveFrame(const GUID* dimension, UINT index);
  // Read-only access to `rect` (null: the whole frame) of the active frame
  // as B, G, R, A rows; WrongState while a lock is held.
  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data);
  Status UnlockBits(BitmapData* data);
  // PropertyTagFrameDelay and PropertyTagLoopCount; 0 / PropertyNotFound
  // for any other.
  UINT GetPropertyItemSize(PROPID id) const;
  Status GetPropertyItem(PROPID id, UINT size, PropertyItem* buffer) const;

 private:
  void Load(const BYTE* data, std::size_t size);
  Status status_ = GenericError;
  std::unique_ptr<GifAnimationData> gif_;
  UINT active_ = 0;
  bool locked_ = false;
};

}  // namespace Gdiplus
