// Rotated extents drawn at source resolution, and the upload of source
// pixels into the staging texture.
#include "convert/NovarConvert.h"

HRESULT NovarConvert::RenderExtentRegion(NovarConvertJob*, NovarConvertJob::LayerItem*, ConvertInfo::Surface*,
                                         const RECT&, IDirect3DTexture9**, int, NovarConvertPrepareRotatedCallback*) {
  return E_NOTIMPL;
}
HRESULT NovarConvert::UploadSourceRegion(NovarConvertJob*, NovarConvertJob::LayerItem*, ConvertInfo::Surface*,
                                         const RECT&, IDirect3DTexture9**, int, NovarConvertPrepareRotatedCallback*) {
  return E_NOTIMPL;
}
