// Surface windows and scaled regions: a picture rotated, placed and
// resampled to output resolution on the card.
#include "convert/NovarConvert.h"

HRESULT NovarConvert::PrepareSurfaceWindow(NovarConvertJob*, IDirect3DTexture9*, NovarConvertJob::LayerItem*,
                                           ConvertInfo::Surface*, const float[4], int) {
  return E_NOTIMPL;
}
HRESULT NovarConvert::RenderScaledRegion(NovarConvertJob*, NovarConvertJob::LayerItem*, ConvertInfo::Surface*,
                                         const RECT&, IDirect3DTexture9*, int, NovarConvertPrepareRotatedCallback*) {
  return E_NOTIMPL;
}
