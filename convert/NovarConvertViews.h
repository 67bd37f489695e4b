// Whole views of the current job drawn by the engine, for the picture
// output types (OutputLayouts.h): every item shows its own view of the
// project view, moved by its depth, composited in item order over
// transparent black, tile by tile through TileTarget.
#pragma once

#include <cstdint>

#include "convert/NovarConvertJob.h"
#include "convert/OutputPictures.h"
#include "convert/WindowBounds.h"

class NovarConvert;

class NovarConvertViewSource : public OutputViewSource {
 public:
  // Neither is owned. The job must be laid out for a picture output type
  // (FillArrays) with its caches ready.
  NovarConvertViewSource(NovarConvert* engine, NovarConvertJob* job) : m_engine(engine), m_job(job) {}
  // Only pictures of the job's picture size (its printable area) can be
  // drawn: the caches are scaled to it. E_INVALIDARG for any other size,
  // else the first failure of a tile or its read-back.
  HRESULT RenderView(std::uint32_t view, std::uint32_t viewCount, std::uint32_t width, std::uint32_t height,
                     std::uint8_t* rgb, std::size_t pitch) override;

 private:
  NovarConvert* m_engine;
  NovarConvertJob* m_job;
};

// The window (left, top, right, bottom, in pixels of the surface's scaled
// picture) that a tile of the picture starting at (x0, y0) shows of the
// surface, for the item's own view `layerView` of `layerViews`: the
// picture's pixels map onto the photo as the layout's printable area does,
// and the window moves against the layer's depth shift
// (GetLayerViewShiftMm), so the layer appears moved by it.
void GetPictureViewWindow(const NovarConvertJob* job, const ConvertInfo* model, const ConvertInfo::Layer* layer,
                          const ConvertInfo::Surface* surface, std::int32_t x0, std::int32_t y0,
                          std::uint32_t layerView, std::uint32_t layerViews, float window[4]);

// The windows of the surface that the tiles of the job's picture show in
// every view of the item, as RenderView asks for them, joined.
WindowBounds GetPictureWindowsBounds(const NovarConvertJob* job, const ConvertInfo* model,
                                     const NovarConvertJob::LayerItem& item, const ConvertInfo::Surface* surface);
