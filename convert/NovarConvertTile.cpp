// Tile rendering: the views of every item interlaced across a tile's
// lenses, the page-border pattern, anaglyph eyes; read-back into the page
// and the result preview.
#include "convert/NovarConvert.h"
#include "convert/NovarConvertPreviewImage.h"

HRESULT NovarConvert::RenderTile(NovarConvertJob*, NovarConvertJob::Tile*) { return E_NOTIMPL; }
HRESULT NovarConvert::ReadBackTile(NovarConvertJob*, NovarConvertJob::Tile*) { return E_NOTIMPL; }
HRESULT NovarConvert::UpdateResultPreview(NovarConvertJob*, NovarConvertJob::Tile*, NovarConvertPreviewImage*) {
  return E_NOTIMPL;
}
HRESULT NovarConvert::CreatePitchTestTexture(NovarConvertJob*) { return E_NOTIMPL; }
ConvertInfo::Surface* NovarConvert::SelectSurface(const NovarConvertJob::LayerItem*, int) { return nullptr; }
void NovarConvert::GetViewWindow(const NovarConvertJob*, const NovarConvertJob::Tile*,
                                 const NovarConvertJob::LayerItem*, const ConvertInfo::Surface*, int, int,
                                 float window[4]) const {
  window[0] = window[1] = window[2] = window[3] = 0.0f;
}
int NovarConvert::GetLensShift(const NovarConvertJob*, const NovarConvertJob::Tile*) { return 0; }
int NovarConvert::ComputeClipQuad(const NovarConvertJob*, const NovarConvertJob::LayerItem*,
                                  const ConvertInfo::Surface*, const float[4], VlxVector3[4]) const {
  return 0;
}
HRESULT NovarConvert::DrawPageBorders(NovarConvertJob*, NovarConvertJob::Tile*) { return E_NOTIMPL; }
