/*
 * Answers the GDI+ encoder lookup from a fixed table of three entries, using a two-call pattern.
 * GetImageEncodersSize reports the entry count and byte size, the caller allocates a buffer, and
 * GetImageEncoders copies the table into it.
 */
#include "platform/gdi/ImageEncoders.h"

#include <iterator>

namespace {

// Our own class identifiers, one per encoder.
const ImageCodecInfo kEncoders[] = {
    {{0x4F52A001, 0x7E3D, 0x4C1B, {0x9A, 0x51, 0x00, 0x4F, 0x52, 0x56, 0x00, 0x01}}, u"PNG encoder", u"*.PNG",
     u"image/png"},
    {{0x4F52A001, 0x7E3D, 0x4C1B, {0x9A, 0x51, 0x00, 0x4F, 0x52, 0x56, 0x00, 0x02}}, u"JPEG encoder",
     u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
    {{0x4F52A001, 0x7E3D, 0x4C1B, {0x9A, 0x51, 0x00, 0x4F, 0x52, 0x56, 0x00, 0x03}}, u"TIFF encoder", u"*.TIF;*.TIFF",
     u"image/tiff"},
};
constexpr UINT kCount = static_cast<UINT>(std::size(kEncoders));

}  // namespace

int GetImageEncodersSize(UINT* count, UINT* size) {
  if (!count || !size) return kGdiplusInvalidParameter;
  *count = kCount;
  *size = static_cast<UINT>(sizeof kEncoders);
  return kGdiplusOk;
}

int GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
  // Both the count and the size must match exactly, so a larger buffer is refused too.
  if (!encoders || count != kCount || size != sizeof kEncoders) return kGdiplusInvalidParameter;
  for (UINT i = 0; i < kCount; ++i) encoders[i] = kEncoders[i];
  return kGdiplusOk;
}
