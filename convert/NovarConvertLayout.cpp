// FillArrays and its fillers: the output format, the job items, the tile
// grid with each tile's lens range and page-margin edges.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "convert/EngineText.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/OutputLayouts.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxProgressIndicator.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"

namespace {

// Side of a square tile in pixels; FillTileOrigins uses the literal 512 and its complement 371
// (512 - 141) in place of this constant.
constexpr std::uint32_t kTile = 512;
constexpr std::uint32_t kWork = 1024;
constexpr std::uint16_t kMargin = 141;  // 5 mm at 720 dpi

// Case-blind test of a name's last four characters.
bool EndsWithPsb(const char* name) {
  const std::size_t n = std::strlen(name);
  // A name shorter than four characters, the empty name included, never matches.
  if (n < 4) return false;
  const char* tail = name + n - 4;
  const char want[] = ".psb";
  for (int i = 0; i < 4; ++i) {
    char c = tail[i];
    // Only ASCII capitals are folded, so ".PSB" and ".Psb" match ".psb".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != want[i]) return false;
  }
  return true;
}

// The surfaces a layer's item draws: a mirrored normal layer shows each of
// them twice.
std::uint32_t ItemSurfaceCount(const ConvertInfo* model, const ConvertInfo::Layer* layer) {
  std::uint32_t count = model->GetSurfaceCount(layer);
  // Only normal layers are doubled: a mirrored normal layer of 3 surfaces counts 6, while a
  // mirrored height-map layer keeps its own count.
  if (layer->SurfacesType == ConvertInfo::kSurfacesNormal && layer->Mirror) count *= 2;
  return count;
}

// The images a variant makes from the job's filled items: the
// perspectives' view count (at least 1), 1 for every other type.
std::uint32_t ImagesPerVariant(std::uint32_t outputType, const NovarConvertJob::LayerItem* items,
                               std::uint32_t slotPixels) {
  if (outputType != ConvertInfo::kOutputPerspectives) return 1;
  const std::uint32_t views = GetOutputViewCount(items, slotPixels);
  // The count is clamped to 1..0xFFFF because the result goes into the 16-bit ImagesPerVariant
  // field; a count of 0 gives 1.
  return views < 1 ? 1 : views > 0xFFFF ? 0xFFFF : views;
}

}  // namespace

// Output type 0 (lens print) gets the 9 x 6 or 6 x 9 grid of 54 tiles, type 1 (anaglyph) a single
// tile, and every other type none.
std::uint32_t NovarConvert::GetTileCount(const NovarConvertJob::OutputFormat* format) {
  return format->OutputType == 0 ? NovarConvertJob::kLensPrintTiles : format->OutputType == 1 ? 1 : 0;
}

void NovarConvert::Progress(NovarConvertJob* job, float done) {
  // Without an indicator the call does nothing, not even the notification.
  if (!job->Progress) return;
  job->Progress->SetProgress(done);
  // The notification carries the value the indicator holds after the set, not done itself.
  NotifyProgress(job->Progress->GetProgress());
}

HRESULT NovarConvert::CheckOutputType(std::uint32_t outputType) {
  // The pairs and the card need the two eyes' parallax, which vario lenses
  // do not give; the panel offers them only with stereo lenses, and a
  // project or a caller that asks anyway is refused here too.
  const bool eyePairs = outputType == ConvertInfo::kOutputViewDirect || outputType == ConvertInfo::kOutputViewCross ||
                        outputType == ConvertInfo::kOutputStereoscope;
  // With no model the lenses are not treated as vario, so the eye pairs pass the check.
  const bool vario = m_model && m_model->LenseOrientation == ConvertInfo::kLenseVario;
  // Lens print and anaglyph are always accepted; a picture type is accepted unless it is an eye
  // pair on vario lenses; any other type falls through to the refusal.
  if (outputType == ConvertInfo::kOutputLensPrint || outputType == ConvertInfo::kOutputAnagliph ||
      (IsPictureOutputType(outputType) && !(eyePairs && vario)))
    return 0;
  // Refused before any file or result-list entry exists.
  ShowError(EngineText("message_error_output_type_not_supported"));
  return E_FAIL;
}

// Fills the job in a fixed order, each step reading what the ones before wrote: format, file-size
// check, items, their kinds and views, tile grid and origins, limits, layer geometry, height-map
// shifts and margins, surface scales, tile edges. Items must point at kMaxItems zero-filled slots;
// a null job, format, items, model or application returns E_FAIL before anything is written.
HRESULT NovarConvert::FillArrays(NovarConvertJob* job) {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::FillArrays");
  if (!job || !job->Format || !job->Items || !m_model || !m_application) return E_FAIL;
  NovarConvertJob::OutputFormat* format = job->Format;
  Progress(job, 0.1f);

  std::uint32_t maxWidth = 0, maxHeight = 0;
  m_application->GetMaxTextureSize(0, &maxWidth, &maxHeight);
  NovarConvertGUI* gui = m_application->GetConvertGUI();
  // With no GUI yet the run defaults to a lens print.
  const std::uint32_t outputType = gui ? gui->GetGenerationType() : ConvertInfo::kOutputLensPrint;
  if (HRESULT hr = CheckOutputType(outputType); FAILED(hr)) return hr;
  format->OutputType = static_cast<std::uint8_t>(outputType);
  format->HorizontalPhoto = static_cast<std::uint32_t>(m_model->HorizontalPhoto);
  // The smaller of the two texture limits, clamped to 16 bits: 8192 x 4096 gives 4096.
  const std::uint32_t maxTexture = maxWidth < maxHeight ? maxWidth : maxHeight;
  format->MaxTextureSize = static_cast<std::uint16_t>(maxTexture > 0xFFFF ? 0xFFFF : maxTexture);
  format->LenseSize = static_cast<float>(m_model->GetLenseSize());
  // The pitch is checked before it divides anything.
  if (HRESULT hr = CheckLenseSize(format->LenseSize); FAILED(hr)) return hr;

  Progress(job, 0.2f);
  // The model's largest surface count, truncated to 16 bits.
  format->ViewCount = static_cast<std::uint16_t>(m_model->GetMaxSurfaceCount());
  const bool pictures = IsPictureOutputType(outputType) != 0;
  if (pictures) {
    if (HRESULT hr = FillPictureFormat(format); FAILED(hr)) return hr;
  } else {
    FillOutputFormat(format);
  }

  // A four-byte-per-pixel page of 2 GiB or more is refused unless the name ends in .psb; the
  // 64-bit product keeps it from overflowing. The landscape lens print is 4251 x 2834 x 4 =
  // 48,189,336 bytes, far below the limit.
  if (job->FirstOutputName && !EndsWithPsb(job->FirstOutputName->Name.c_str()) &&
      std::uint64_t{format->PageWidth} * format->PageHeight * 4 >= 0x80000000ull) {
    ShowError(EngineText(job->FirstOutputName->Temporary ? "message_error_cant_to_write_this_file_format_temp_file"
                                                         : "message_error_cant_to_write_this_file_format"));
    return E_FAIL;
  }

  Progress(job, 0.3f);
  // Must come before FillLayerSlots, which reads the Layer and SurfaceCount that CollectItems
  // writes.
  if (HRESULT hr = CollectItems(job); FAILED(hr)) return hr;
  // Whole views count the lens print's views.
  const std::uint32_t slotPixels = pictures ? GetLensPrintPixelsPerLensRounded(format->LenseSize)
                                            : format->PixelsPerLensRounded;
  FillLayerSlots(m_model, format, slotPixels, job->Items);
  format->ImagesPerVariant = static_cast<std::uint16_t>(ImagesPerVariant(outputType, job->Items, slotPixels));
  Progress(job, 0.4f);

  // A job without a Tiles array gets no grid, origins or edges.
  const std::uint32_t tiles = job->Tiles ? GetTileCount(format) : 0;
  // Tiles run row by row: in landscape tile 10 is column 1, row 1.
  const std::uint32_t columns = format->HorizontalPhoto == 1 ? 9 : 6;
  for (std::uint32_t i = 0; i < tiles; ++i) {
    job->Tiles[i].Column = format->OutputType == 0 ? static_cast<std::int32_t>(i % columns) : 0;
    job->Tiles[i].Row = format->OutputType == 0 ? static_cast<std::int32_t>(i / columns) : 0;
  }
  // FillTileOrigins reads the Column and Row just set.
  if (job->Tiles) FillTileOrigins(m_model, format, format->PixelsPerLens, job->Tiles);
  // A tile whose lenses outnumber the view quads would draw past their
  // buffer.
  if (HRESULT hr = CheckJobLimits(job); FAILED(hr)) return hr;
  Progress(job, 0.5f);

  FillLayerGeometry(m_model, job->Items);
  // Only height-map items get work shifts here; every other layer keeps the -1 set in
  // CollectItems.
  for (std::uint32_t i = 0; i < NovarConvertJob::kMaxItems; ++i)
    if (job->Items[i].SurfaceCount && job->Items[i].Kind == NovarConvertJob::kKindHeightMap)
      FillHeightMapScale(format, m_model, &job->Items[i]);
  FillHeightMapMargins(job->Items);
  FillSurfaceScales(m_model, format, format->PrintableWidth, format->PrintableHeight, format->PixelsPerLens,
                    job->Items);
  Progress(job, 0.6f);

  // Page-margin edges exist only for the lens print's grid.
  if (format->OutputType == 0 && job->Tiles) FillTileEdges(m_model, format, job->Tiles);
  Progress(job, 0.7f);
  Progress(job, 1.0f);
  return 0;
}

// Walks the groups and their layers from the node after each list's head, turning every enabled
// layer into the next item slot in that order. Slots past ItemCount are not cleared here; later
// passes skip a slot only by its zero SurfaceCount, so the caller's zero-filling matters.
HRESULT NovarConvert::CollectItems(NovarConvertJob* job) {
  const NovarConvertJob::OutputFormat* format = job->Format;
  job->ItemCount = 0;
  char text[512];
  for (ConvertInfo::LayerGroup* group = m_model->LayerGroups->Next; group; group = group->Next) {
    for (ConvertInfo::Layer* layer = group->Layers->Next; layer; layer = layer->Next) {
      if (!layer->Enabled) continue;
      const std::uint32_t count = ItemSurfaceCount(m_model, layer);
      // In a lens print a normal layer may show at most two surfaces per lens pixel: at 60 lenses
      // per inch (12 pixels per lens) more than 24 are refused.
      if (format->OutputType == 0 && layer->SurfacesType == ConvertInfo::kSurfacesNormal &&
          static_cast<float>(count) > 2.0f * format->PixelsPerLens) {
        EngineFormatInt(text, sizeof text, "message_error_too_many_surfaces_in_layer", m_model->GetLayerIndex(layer));
        ShowError(text);
        return E_FAIL;
      }
      if (layer->SurfacesType == ConvertInfo::kSurfacesHeightMap && layer->HeightMapHeight < 0.0f) {
        const ConvertInfo::Surface* first = layer->Surfaces->Next;
        // A layer without a first surface image is named by the empty string in the message.
        const char* name = first && first->Image ? first->Image->Name : "";
        EngineFormatIntText(text, sizeof text, "message_error_heightmap_height_cant_be_negative",
                            m_model->GetLayerIndex(layer), name);
        ShowError(text);
        return E_FAIL;
      }
      // Nine item slots: a tenth enabled layer is refused rather than
      // written past them.
      if (job->ItemCount >= NovarConvertJob::kMaxItems) {
        ShowError(EngineText("message_error_too_many_layers"));
        return E_FAIL;
      }
      // -1 marks the work shifts as not computed; FillHeightMapScale later overwrites them for
      // height-map items that have a picture.
      layer->WorkShiftX = -1.0f;
      layer->WorkShiftY = -1.0f;
      NovarConvertJob::LayerItem& item = job->Items[job->ItemCount++];
      // Clears the kind, views and interlace width that a previous run left in the slot.
      item = {};
      item.Layer = layer;
      // The surface count is truncated to 16 bits.
      item.SurfaceCount = static_cast<std::uint16_t>(count);
    }
  }
  return 0;
}

// Counts a variant's images from the model alone, without a job or GUI; every type but the
// perspectives makes one.
std::uint32_t NovarConvert::CountImagesPerVariant(const ConvertInfo* model, std::uint32_t outputType) {
  if (outputType != ConvertInfo::kOutputPerspectives) return 1;
  // The items as the run collects them, without its checks: a project the
  // run refuses writes nothing anyway.
  NovarConvertJob::LayerItem items[NovarConvertJob::kMaxItems] = {};
  std::uint32_t count = 0;
  // The inner loop stops filling at nine items, so no slot past the array is written.
  for (ConvertInfo::LayerGroup* group = model->LayerGroups->Next; group; group = group->Next)
    for (ConvertInfo::Layer* layer = group->Layers->Next; layer && count < NovarConvertJob::kMaxItems;
         layer = layer->Next) {
      if (!layer->Enabled) continue;
      items[count].Layer = layer;
      items[count++].SurfaceCount = static_cast<std::uint16_t>(ItemSurfaceCount(model, layer));
    }
  // A zeroed format with only the output type set is all FillLayerSlots reads here.
  NovarConvertJob::OutputFormat format = {};
  format.OutputType = static_cast<std::uint8_t>(outputType);
  // The same lens-print pixels per lens that FillArrays passes for picture types.
  const std::uint32_t slotPixels = GetLensPrintPixelsPerLensRounded(static_cast<float>(model->GetLenseSize()));
  FillLayerSlots(model, &format, slotPixels, items);
  return ImagesPerVariant(outputType, items, slotPixels);
}

HRESULT NovarConvert::FillOutputFormat(NovarConvertJob::OutputFormat* f) {
  f->PassCount = 1;
  const bool landscape = f->HorizontalPhoto == 1;
  auto pick = [landscape](std::uint32_t l, std::uint32_t p) { return landscape ? l : p; };
  // Sizes are 720 dpi pixels with 141-pixel margins: 4251 - 2 x 141 = 3969 printable across a
  // landscape lens print, 2834 - 282 = 2552 down.
  if (f->OutputType == 0) {
    f->PageWidth = f->OutputWidth = pick(4251, 2834);
    f->PageHeight = f->OutputHeight = pick(2834, 4251);
    f->PrintableWidth = pick(3969, 2552);
    f->PrintableHeight = pick(2552, 3969);
    f->MarginWidth = f->MarginHeight = kMargin;
    // Pixels under one lens: 60 lenses per inch give 12.
    f->PixelsPerLens = 720.0f / f->LenseSize;
    f->ViewQuadCount = 110;
  } else if (f->OutputType == 1) {
    f->PageWidth = f->OutputWidth = f->PrintableWidth = pick(510, 340);
    f->PageHeight = f->OutputHeight = f->PrintableHeight = pick(340, 510);
    f->MarginWidth = f->MarginHeight = 0;
    f->PixelsPerLens = 1.0f;
    f->ViewQuadCount = 1026;
  } else {
    // Other types leave the format untouched apart from the pass count.
    return 0;
  }
  // Rounded up: 75 lenses per inch give 9.6, rounded to 10.
  f->PixelsPerLensRounded = static_cast<std::uint16_t>(std::ceil(f->PixelsPerLens));
  f->WorkSize = kWork;
  f->TileSize = kTile;
  f->TransposedWidth = kTile;
  f->ImagesPerVariant = 1;
  return 0;
}

std::uint32_t NovarConvert::GetLensPrintPixelsPerLensRounded(float lensesPerInch) {
  // A zero, negative or NaN lens size gives 0 rather than dividing by it; 60 lenses per inch give
  // 12.
  if (!(lensesPerInch > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::ceil(720.0f / lensesPerInch));
}

HRESULT NovarConvert::FillPictureFormat(NovarConvertJob::OutputFormat* f) {
  OutputPageLayout layout;
  const char* message = nullptr;
  if (FAILED(GetOutputPageLayout(*m_model, f->OutputType, &layout, &message))) {
    // The layout call supplies the message key of its failure.
    ShowError(EngineText(message));
    return E_FAIL;
  }
  f->PassCount = 1;
  f->PageWidth = f->OutputWidth = layout.width;
  f->PageHeight = f->OutputHeight = layout.height;
  // The job renders one picture size: the views' and eyes' rectangle.
  f->PrintableWidth = static_cast<std::uint32_t>(layout.picture[0].width);
  f->PrintableHeight = static_cast<std::uint32_t>(layout.picture[0].height);
  f->MarginWidth = f->MarginHeight = 0;
  f->PixelsPerLens = 1.0f;
  f->PixelsPerLensRounded = 1;
  f->WorkSize = kWork;
  f->TileSize = kTile;
  f->TransposedWidth = kTile;
  f->ViewQuadCount = 1026;
  f->ImagesPerVariant = 1;
  // Pictures are composed and written in RGB whatever the ICM mode.
  f->ICM_mode = 0;
  return 0;
}

HRESULT NovarConvert::FillLayerSlots(const ConvertInfo* model, const NovarConvertJob::OutputFormat* format,
                                     std::uint32_t pixelsPerLensRounded, NovarConvertJob::LayerItem* items) {
  // Every slot is visited; empty ones are known only by their zero SurfaceCount.
  for (std::uint32_t i = 0; i < NovarConvertJob::kMaxItems; ++i) {
    NovarConvertJob::LayerItem& item = items[i];
    if (!item.SurfaceCount) continue;
    const std::int32_t eff = model->GetEffectiveSurfacesType(item.Layer->SurfacesType);
    // Stereo lenses: one surface makes kind 2, effective type 1 a height map (4), type 2 a
    // replacing item (5), anything else views (1). Vario lenses never make a height-map item, and
    // a replacing layer stays kind 5 even with one surface.
    if (model->LenseOrientation == ConvertInfo::kLenseStereo)
      item.Kind = item.SurfaceCount == 1 ? 2 : eff == 1 ? 4 : eff == 2 ? 5 : 1;
    else if (model->LenseOrientation == ConvertInfo::kLenseVario)
      item.Kind = eff == 2 ? 5 : item.SurfaceCount == 1 ? 2 : 1;
    else
      item.Kind = NovarConvertJob::kKindNone;

    if (format->OutputType == 0) {
      // In a lens print a views item has one view per surface, a kind-0 item none, and any other
      // kind one view per rounded lens pixel.
      item.Views = item.Kind == 1 ? item.SurfaceCount
                   : item.Kind == 0 ? 0
                                    : static_cast<std::uint16_t>(pixelsPerLensRounded);
      const std::uint32_t v = item.Views;
      // The smallest multiple of the view count that covers a lens: 12 pixels and 5 views give 5 x
      // 3 = 15; 12 views give 12.
      item.InterlaceWidth = v ? static_cast<std::uint16_t>(v * ((pixelsPerLensRounded + v - 1) / v)) : 0;
    } else if (format->OutputType == 1) {
      item.Views = 2;
      item.InterlaceWidth = 1;
    } else if (IsPictureOutputType(format->OutputType)) {
      item.Views = static_cast<std::uint16_t>(GetItemViews(item, pixelsPerLensRounded));
      item.InterlaceWidth = 1;
    }
  }
  return 0;
}

HRESULT NovarConvert::FillTileOrigins(const ConvertInfo* model, const NovarConvertJob::OutputFormat* format,
                                      float pixelsPerLens, NovarConvertJob::Tile* tiles) {
  const std::int32_t orientation = model->LenseOrientation;
  // Only stereo and vario lenses get origins; other orientations leave the tiles as they are.
  if (orientation != ConvertInfo::kLenseStereo && orientation != ConvertInfo::kLenseVario) return 0;
  if (format->OutputType == 1) {
    tiles[0].LensStart = 0.0f;
    tiles[0].FirstLens = -1;
    // The anaglyph's one tile spans lenses -1 to 513 and pixels 0 to 512.
    tiles[0].LastLens = 513;
    tiles[0].FirstPixel = 0;
    tiles[0].LastPixel = 512;
    return 0;
  }
  if (format->OutputType != 0) return 0;
  const float p = pixelsPerLens;
  for (std::uint32_t i = 0; i < NovarConvertJob::kLensPrintTiles; ++i) {
    NovarConvertJob::Tile& t = tiles[i];
    std::int32_t across = t.Column * 512, along = t.Row * 512;
    // The lens axis is the tile's column for stereo lenses and its row for vario lenses.
    if (orientation == ConvertInfo::kLenseVario) std::swap(across, along);
    // Lenses from the printable edge, one margin in from the page. At 12 pixels per lens, column 1
    // gives (512 - 141) / 12 = 30.9, so FirstLens 29 and LastLens int(883 / 12 + 1.5) = 75.
    t.LensStart = static_cast<float>(across - kMargin) / p;
    t.FirstLens = static_cast<std::int16_t>(static_cast<std::int32_t>(t.LensStart) - 1);
    t.LastLens = static_cast<std::int16_t>(static_cast<std::int32_t>(static_cast<float>(across + 371) / p + 1.5f));
    t.FirstPixel = static_cast<std::int16_t>(along - kMargin);
    t.LastPixel = static_cast<std::int16_t>(along + 371);
  }
  return 0;
}

HRESULT NovarConvert::FillTileEdges(const ConvertInfo* model, const NovarConvertJob::OutputFormat* format,
                                    NovarConvertJob::Tile* tiles) {
  // Along the page's x: columns; along its y: rows. The lens axis is the
  // work targets' x.
  const std::int32_t lastColumn = static_cast<std::int32_t>((format->PageWidth + kTile - 1) / kTile) - 1;
  const std::int32_t lastRow = static_cast<std::int32_t>((format->PageHeight + kTile - 1) / kTile) - 1;
  // Where the far margin starts inside the last tile.
  const std::int32_t farX = format->MarginWidth + format->PrintableWidth - lastColumn * 512;
  const std::int32_t farY = format->MarginHeight + format->PrintableHeight - lastRow * 512;
  // Stereo lenses take columns as the lens axis; vario lenses swap the roles of rows and columns.
  const bool vertical = model->LenseOrientation == ConvertInfo::kLenseStereo;
  for (std::uint32_t i = 0; i < NovarConvertJob::kLensPrintTiles; ++i) {
    NovarConvertJob::Tile& t = tiles[i];
    const std::int32_t across = vertical ? t.Column : t.Row, along = vertical ? t.Row : t.Column;
    const std::int32_t lastAcross = vertical ? lastColumn : lastRow, lastAlong = vertical ? lastRow : lastColumn;
    const std::int32_t farAcross = vertical ? farX : farY, farAlong = vertical ? farY : farX;
    t.EdgeLeft = across == 0 ? kMargin : NovarConvertJob::kNoEdge;
    // The last tile across measures its edge from the work width and the last along from the tile
    // size: landscape stereo gives 1024 - 14 = 1010 and 512 - 133 = 379.
    t.EdgeRight = across == lastAcross ? static_cast<std::int16_t>(kWork - farAcross) : NovarConvertJob::kNoEdge;
    t.EdgeTop = along == 0 ? kMargin : NovarConvertJob::kNoEdge;
    t.EdgeBottom = along == lastAlong ? static_cast<std::int16_t>(kTile - farAlong) : NovarConvertJob::kNoEdge;
  }
  return 0;
}

HRESULT NovarConvert::FillHeightMapScale(const NovarConvertJob::OutputFormat* format, const ConvertInfo* model,
                                         NovarConvertJob::LayerItem* item) {
  (void)model;
  ConvertInfo::Layer* layer = item->Layer;
  const ConvertInfo::Surface* first = layer->Surfaces->Next;
  // A layer without a first surface image keeps the -1 shifts from CollectItems.
  if (!first || !first->Image) return 0;
  const ConvertInfo::Sublayer& picture = *first->Image;
  const bool landscape = format->HorizontalPhoto == 1;
  const float pw = landscape ? 140.0f : 90.0f, ph = landscape ? 90.0f : 140.0f;
  const float h = layer->HeightMapHeight;
  const float lens = 25.4f / format->LenseSize;
  // The shift grows with picture size, height and lens pitch and shrinks with scale and the page's
  // side (140 across a landscape page, 90 across a portrait one). A 600-pixel picture at height 3,
  // 60 lenses per inch (0.4233 pitch) and Scale.x 0.5 gives 600 x 3 x 0.4233 / 70 = 10.9.
  layer->WorkShiftX = static_cast<float>(picture.Width) * h * lens / (layer->Scale.x * pw);
  layer->WorkShiftY = static_cast<float>(picture.Height) * h * lens / (layer->Scale.y * ph);
  layer->WorkShiftExtent = h * lens / (layer->WorkExtent.x * pw) * static_cast<float>(picture.WorkExtentX);
  return 0;
}

HRESULT NovarConvert::FillSurfaceScales(const ConvertInfo* model, const NovarConvertJob::OutputFormat* format,
                                        std::uint32_t printableWidth, std::uint32_t printableHeight,
                                        float pixelsPerLens, NovarConvertJob::LayerItem* items) {
  for (std::uint32_t i = 0; i < NovarConvertJob::kMaxItems; ++i) {
    const NovarConvertJob::LayerItem& item = items[i];
    if (!item.SurfaceCount) continue;
    // With antialiasing each view is drawn at the item's view count.
    const float a = format->AntialiasingEnable ? static_cast<float>(item.Views) : 1.0f;
    for (ConvertInfo::Surface* s = item.Layer->Surfaces->Next; s; s = s->Next) {
      const ConvertInfo::Sublayer* sub = s->Image;
      // Surfaces without an image or with an empty work extent keep their old scales, which also
      // keeps the division below from dividing by zero.
      if (!sub || sub->WorkExtentX <= 0 || sub->WorkExtentY <= 0) continue;
      s->OutputScaleX = static_cast<float>(printableWidth) / static_cast<float>(sub->WorkExtentX) * s->WorkBoundsSize.x;
      s->OutputScaleY =
          static_cast<float>(printableHeight) / static_cast<float>(sub->WorkExtentY) * s->WorkBoundsSize.y;
      // a is 0 only for an antialiased item without views, which this test skips rather than
      // dividing by it.
      if (format->OutputType == 0 && a > 0.0f) {
        // Stretches to the interlace width: 15 pixels over 12 gives 1.25, so five antialiased
        // views scale by 1.25 / 5 = 0.25 along the lens axis.
        const float stretch = static_cast<float>(item.InterlaceWidth) / pixelsPerLens;
        if (model->LenseOrientation == ConvertInfo::kLenseStereo) s->OutputScaleX = s->OutputScaleX / a * stretch;
        if (model->LenseOrientation == ConvertInfo::kLenseVario) s->OutputScaleY = s->OutputScaleY / a * stretch;
      }
      s->ScaledWidth = static_cast<float>(sub->WorkExtentX) * s->OutputScaleX;
      s->ScaledHeight = static_cast<float>(sub->WorkExtentY) * s->OutputScaleY;
      // Rounded up to whole pixels: 10.2 gives 11.
      s->ScaledPixelWidth = static_cast<std::int32_t>(std::ceil(s->ScaledWidth));
      s->ScaledPixelHeight = static_cast<std::int32_t>(std::ceil(s->ScaledHeight));
    }
  }
  return 0;
}
