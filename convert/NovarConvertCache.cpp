// Scaled layer caches: surfaces rendered once a run at output scale.
#include "convert/NovarConvert.h"

HRESULT NovarConvert::PrepareScaledTexturesToCacheFiles(NovarConvertJob*) { return E_NOTIMPL; }
HRESULT NovarConvert::PrepareScaledSurface(NovarConvertJob*, NovarConvertJob::LayerItem*, ConvertInfo::Surface*,
                                           const char*, std::unique_ptr<TextureCache>*) {
  return E_NOTIMPL;
}
HRESULT NovarConvert::ReleaseCachedSurfaces() { return E_NOTIMPL; }
