// The layer geometry passes of FillArrays: how every surface's picture maps
// onto the photo and the output, written into the model's working members.
#include <algorithm>
#include <cmath>

#include "convert/EngineMatrix.h"
#include "convert/NovarConvert.h"
#include "framework/VlxMatrix.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "platform/d3dx9/D3dxMath.h"

namespace {




VlxVector3 Transform(float x, float y, const VlxMatrix& m) {
  const D3DXVECTOR3 in(x, y, 0.0f);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &in, &m);
  return out;
}

// ceil, except that a size within a thousandth of a pixel above a whole
// number is that number.
std::int32_t CeilPixels(float size) { return static_cast<std::int32_t>(std::ceil(size - 1e-3f)); }

constexpr float kUnitCorners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

// Twice the largest |x| and |y| of the unit square's corners under m: the
// size of the box, centred on the origin, that holds the transformed square.
void CentredExtent(const VlxMatrix& m, float* width, float* height) {
  float mx = 0.0f, my = 0.0f;
  for (const auto& c : kUnitCorners) {
    const VlxVector3 p = Transform(c[0], c[1], m);
    mx = std::max(mx, std::fabs(p.x));
    my = std::max(my, std::fabs(p.y));
  }
  *width = 2.0f * mx;
  *height = 2.0f * my;
}

void FillSurfaceGeometry(const ConvertInfo* model, ConvertInfo::Layer* layer, ConvertInfo::Surface* surface,
                         float* rw, float* rh) {
  ConvertInfo::Sublayer* sub = surface->Image;
  if (!sub) return;
  const bool replacing = layer->SurfacesType == ConvertInfo::kSurfacesReplacing;
  const float photoW = static_cast<float>(model->GetPhotoWidthMm());
  const float photoH = static_cast<float>(model->GetPhotoHeightMm());

  if (replacing) {
    surface->WorkCanvas[0] = surface->CanvasPosition.x;
    surface->WorkCanvas[1] = surface->CanvasPosition.y;
    surface->WorkCanvas[2] = surface->CanvasPosition.z;
    surface->WorkCanvas[3] = surface->CanvasSize.x;
    surface->WorkCanvas[4] = surface->CanvasSize.y;
    surface->WorkCanvas[5] = surface->CanvasSize.z;
    *rw = static_cast<float>(sub->Width);
    *rh = static_cast<float>(sub->Height);
  }
  const float iw = static_cast<float>(sub->Width), ih = static_cast<float>(sub->Height);
  const VlxMatrix rs = replacing ? VlxMatrix::Identity() : EngineRotation(surface->Rotation);
  const VlxMatrix rl = EngineRotation(replacing ? surface->CanvasRotation : layer->Rotation);
  const VlxMatrix t = EngineTranslation(-0.5f, -0.5f);
  const VlxMatrix si = EngineScaling(iw, ih);

  // The picture's own aspect inside the layer's pixel frame.
  float saX = 1.0f, saY = 1.0f;
  if (!replacing) {
    const float a = iw * surface->Scale.x / *rw, b = ih * surface->Scale.y / *rh;
    if (a < b)
      saY = b / a;
    else
      saX = a / b;
  }
  // The layer's aspect on the photo.
  VlxVector3 c{0.5f, 0.5f, 0.0f}, s{1.0f, 1.0f, 0.0f};
  if (!replacing) model->GetLayerBounds(layer, &c, &s);
  const float lx = replacing ? surface->CanvasSize.x : layer->Scale.x;
  const float ly = replacing ? surface->CanvasSize.y : layer->Scale.y;
  float slX = 1.0f, slY = 1.0f;
  {
    const float a = photoW * lx / (s.x * *rw), b = photoH * ly / (s.y * *rh);
    if (b > a)
      slY = b / a;
    else
      slX = a / b;
  }
  const VlxMatrix u = t * si * EngineScaling(saX, saY) * rs * EngineScaling(slX, slY);
  float cw = 0.0f, fh = 0.0f;
  CentredExtent(u, &cw, &fh);

  surface->WorkPosition = replacing ? VlxVector3{0.5f, 0.5f, 0.0f} : surface->Position;
  surface->WorkScale = replacing ? VlxVector3{1.0f, 1.0f, 0.0f} : surface->Scale;
  surface->WorkScale.x = cw / iw / saX / slX * surface->WorkScale.x;
  surface->WorkScale.y = fh / ih / saY / slY * surface->WorkScale.y;

  const VlxVector3 p = replacing ? surface->CanvasPosition : layer->WorkPosition;
  float bx = lx, by = ly;
  const float fx = (surface->WorkPosition.x - c.x) * bx / s.x + p.x;
  const float fy = (surface->WorkPosition.y - c.y) * by / s.y + p.y;
  bx = bx * surface->WorkScale.x / s.x;
  by = by * surface->WorkScale.y / s.y;

  // The picture's corners on the photo, rotated with the layer about its
  // position.
  const VlxMatrix u2 = u * EngineScaling(cw, fh).Inverse() * t.Inverse();
  const VlxMatrix about = EngineTranslation(-p.x * photoW, -p.y * photoH) * rl * EngineTranslation(p.x * photoW, p.y * photoH);
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& corner : kUnitCorners) {
    const VlxVector3 q = Transform(corner[0], corner[1], u2);
    const VlxVector3 mm = Transform(((q.x - 0.5f) * bx + fx) * photoW, ((q.y - 0.5f) * by + fy) * photoH, about);
    const float px = mm.x / photoW, py = mm.y / photoH;
    x0 = std::min(x0, px);
    x1 = std::max(x1, px);
    y0 = std::min(y0, py);
    y1 = std::max(y1, py);
  }
  surface->WorkBoundsCentre = {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0.0f};
  surface->WorkBoundsSize = {x1 - x0, y1 - y0, 0.0f};

  // From extent pixels back to the picture: the work transform.
  VlxMatrix h = u * rl;
  float e = 0.0f, g = 0.0f;
  CentredExtent(h, &e, &g);
  h = h * EngineScaling(e, g).Inverse() * t.Inverse();
  sub->WorkTransform = h.Inverse();
  // Rounding noise of the rotation (cos(pi / 2) is not 0 in floats) must
  // not add a whole pixel to the extent.
  sub->WorkExtentX = CeilPixels(e);
  sub->WorkExtentY = CeilPixels(g);

  if (replacing) {
    VlxVector3 extent;
    ConvertInfo::GetRotatedExtent(surface->CanvasSize, photoW, photoH, surface->CanvasRotation, &extent);
    surface->WorkCanvas[3] = extent.x;
    surface->WorkCanvas[4] = extent.y;
    surface->WorkCanvas[5] = extent.z;
  }
}

}  // namespace

void NovarConvert::FillLayerGeometry(const ConvertInfo* model, NovarConvertJob::LayerItem* items) {
  const float photoW = static_cast<float>(model->GetPhotoWidthMm());
  const float photoH = static_cast<float>(model->GetPhotoHeightMm());
  for (std::uint32_t i = 0; i < NovarConvertJob::kMaxItems; ++i) {
    ConvertInfo::Layer* layer = items[i].Layer;
    if (!items[i].SurfaceCount || !layer || !layer->Enabled) continue;
    layer->WorkPosition = layer->Position;
    layer->WorkExtent = layer->Scale;
    float rw = static_cast<float>(layer->PixelWidth), rh = static_cast<float>(layer->PixelHeight);
    for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) FillSurfaceGeometry(model, layer, s, &rw, &rh);
    if (layer->SurfacesType != ConvertInfo::kSurfacesReplacing)
      ConvertInfo::GetRotatedExtent(layer->Scale, photoW, photoH, layer->Rotation, &layer->WorkExtent);
  }
}

void NovarConvert::FillHeightMapMargins(NovarConvertJob::LayerItem* items) {
  for (std::uint32_t i = 0; i < NovarConvertJob::kMaxItems; ++i) {
    ConvertInfo::Layer* layer = items[i].Layer;
    if (!items[i].SurfaceCount || !layer || !layer->Enabled || layer->SurfacesType != ConvertInfo::kSurfacesHeightMap)
      continue;
    // Room on both sides for the largest sideways shift of a height.
    const std::int32_t m = static_cast<std::int32_t>(std::ceil(layer->WorkShiftX)) + 3;
    for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) {
      ConvertInfo::Sublayer* sub = s->Image;
      if (!sub || sub->WorkExtentX <= 0) continue;
      const std::int32_t d = sub->WorkExtentX;
      const float k = static_cast<float>(2 * m + d) / static_cast<float>(d);
      const VlxMatrix t = EngineTranslation(-0.5f, -0.5f);
      sub->WorkTransform = t * EngineScaling(k, 1.0f) * t.Inverse() * sub->WorkTransform;
      s->WorkBoundsSize.x = k * s->WorkBoundsSize.x;
      sub->WorkExtentX = 2 * m + d;
    }
  }
}
