// The image encoders of the GDI+ interface: the list a program searches
// for the encoder of a MIME type. We offer PNG, JPEG and TIFF.
#pragma once

#include "platform/win32/BaseTypes.h"
#include "platform/win32/Guid.h"

// What GDI+ says of one codec, as far as a lookup needs it. The texts are
// zero-terminated UTF-16 and live as long as the program.
struct ImageCodecInfo {
  CLSID Clsid;
  const WCHAR* CodecName;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
};

// GDI+ status codes used here.
constexpr int kGdiplusOk = 0;
constexpr int kGdiplusInvalidParameter = 2;

// How many encoders there are and how many bytes GetImageEncoders needs for
// them. kGdiplusInvalidParameter for a null pointer, else kGdiplusOk.
int GetImageEncodersSize(UINT* count, UINT* size);
// Fills `encoders`, a block of `size` bytes, with `count` entries.
// kGdiplusInvalidParameter unless count and size are what
// GetImageEncodersSize gave and encoders is not null.
int GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
