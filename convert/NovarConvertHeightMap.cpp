// Height-map layers: the picture drawn as a mesh displaced by its heights,
// and every view rendered once into the layer's caches.
#include "convert/NovarConvert.h"

HRESULT NovarConvert::RenderHeightMapRegion(NovarConvertJob*, NovarConvertJob::LayerItem*, const RECT&,
                                            IDirect3DTexture9*, IDirect3DSurface9*, int, int*) {
  return E_NOTIMPL;
}
HRESULT NovarConvert::RescaleHeightMapSurfaceToCacheFiles(NovarConvertJob*, NovarConvertJob::LayerItem*, int) {
  return E_NOTIMPL;
}
