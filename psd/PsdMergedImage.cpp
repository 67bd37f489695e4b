#include "psd/PsdMergedImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "psd/PsdChannelData.h"
#include "psd/PsdLayerInfo.h"
#include "psd/PsdPixelConvert.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

void ReleaseDecodeBuffer(PsdDocument* doc) {
  free(doc->decodeBuffer);
  doc->decodeBuffer = nullptr;
  doc->decodeCapacity = 0;
}

int MakeSingleLayer(PsdDocument* doc) {
  PsdDocumentLayer* layer = static_cast<PsdDocumentLayer*>(calloc(1, sizeof(PsdDocumentLayer)));
  if (!layer) return PsdStatus::OutOfMemory;
  // Owned by the document from here on, so every failure below is freed
  // with it.
  doc->layers = layer;
  doc->layerCount = 1;
  PsdSetLayerDefaults(layer);
  layer->bottom = layer->height = doc->height;
  layer->right = layer->width = doc->width;
  int channels = std::max<int>(0, doc->alpha.colorChannelCount);
  if (channels > 0) {
    layer->channels = static_cast<PsdChannelInfo*>(calloc(static_cast<size_t>(channels), sizeof(PsdChannelInfo)));
    PsdDocumentLayer::BlendingRanges& br = layer->blendingRanges;
    br.channelSourceBlack = static_cast<uint16_t*>(calloc(static_cast<size_t>(channels), 2));
    br.channelSourceWhite = static_cast<uint16_t*>(calloc(static_cast<size_t>(channels), 2));
    br.channelDestBlack = static_cast<uint16_t*>(calloc(static_cast<size_t>(channels), 2));
    br.channelDestWhite = static_cast<uint16_t*>(calloc(static_cast<size_t>(channels), 2));
    if (!layer->channels || !br.channelSourceBlack || !br.channelSourceWhite || !br.channelDestBlack ||
        !br.channelDestWhite)
      return PsdStatus::OutOfMemory;
    layer->channelCount = static_cast<int16_t>(channels);
    br.channelCount = channels;
    for (int i = 0; i < channels; ++i) {
      layer->channels[i].id = static_cast<int16_t>(i);
      br.channelSourceWhite[i] = 0xFFFF;
      br.channelDestWhite[i] = 0xFFFF;
    }
    if ((doc->colorMode == PsdColorMode::Rgb && channels == 4) ||
        (doc->colorMode == PsdColorMode::Cmyk && channels == 5))
      layer->channels[channels - 1].id = -1;
  }
  const int64_t pixels = static_cast<int64_t>(doc->width) * doc->height;
  if (doc->loadTag == PsdLoadTag::Layers) {
    // The layer takes the merged pixels over; a CMYK document's records go
    // with them, since they are what a CMYK layer is read by.
    layer->argb = doc->mergedArgb;
    layer->ownsArgb = doc->ownsMergedArgb;
    doc->mergedArgb = nullptr;
    doc->ownsMergedArgb = 0;
    layer->cmykAlpha = doc->mergedCmykAlpha;
    layer->ownsCmykAlpha = doc->ownsMergedCmykAlpha;
    doc->mergedCmykAlpha = nullptr;
    doc->ownsMergedCmykAlpha = 0;
    return PsdStatus::Ok;
  }
  if (doc->mergedArgb && pixels > 0) {
    layer->argb = static_cast<uint32_t*>(malloc(static_cast<size_t>(pixels) * 4));
    if (!layer->argb) return PsdStatus::OutOfMemory;
    layer->ownsArgb = 1;
    memcpy(layer->argb, doc->mergedArgb, static_cast<size_t>(pixels) * 4);
  }
  if (doc->mergedCmykAlpha && pixels > 0) {
    layer->cmykAlpha = static_cast<uint8_t*>(malloc(static_cast<size_t>(pixels) * 5));
    if (!layer->cmykAlpha) return PsdStatus::OutOfMemory;
    layer->ownsCmykAlpha = 1;
    memcpy(layer->cmykAlpha, doc->mergedCmykAlpha, static_cast<size_t>(pixels) * 5);
  }
  return PsdStatus::Ok;
}

int Decode(PsdDocument* doc, int compression, uint8_t* planes, int64_t plane, int channels) {
  const int64_t total = plane * channels;
  if (compression == 0) {
    PsdStreamRead(doc, planes, std::min(total, PsdStreamRemaining(doc)));
    return PsdStatus::Ok;
  }
  if (compression > 3) return PsdStatus::UnknownCompression;
  int64_t length = PsdStreamRemaining(doc);
  if (length <= 0) return PsdStatus::Ok;
  uint8_t* data = static_cast<uint8_t*>(malloc(static_cast<size_t>(length)));
  if (!data) return PsdStatus::OutOfMemory;
  length = PsdStreamRead(doc, data, length);
  int status = PsdStatus::Ok;
  if (compression == 1)
    PsdUnpackBits(data, length, static_cast<int64_t>(channels) * doc->height, planes,
                  PsdRowBytes(doc->width, doc->depth));
  else if (compression == 2)
    status = PsdInflate(data, length, planes, total);
  else
    status = PsdInflatePredicted(data, length, planes, total, doc->width, doc->depth);
  free(data);
  return status;
}

}  // namespace

int PsdReadMergedImage(PsdDocument* doc) {
  if (doc->loadTag == PsdLoadTag::Thumbnail || doc->loadTag == PsdLoadTag::Header) return PsdStatus::Ok;
  if (doc->loadTag == PsdLoadTag::Layers && doc->layerCount > 0) return PsdStatus::Ok;

  const int channels = doc->channelCount;
  const int64_t plane = PsdPlaneLength(doc->width, doc->height, doc->depth);
  const int64_t pixels = plane > 0 ? static_cast<int64_t>(doc->width) * doc->height : 0;
  doc->planeLength = plane;
  int compression = PsdStreamReadU16(doc);

  int status = PsdStatus::Ok;
  if (pixels > 0 && channels > 0) {
    // One plane more than the file has: the zero plane for channels the
    // mode needs but the file lacks.
    const int64_t bytes = plane * (channels + 1);
    ReleaseDecodeBuffer(doc);
    if (!PsdTakeDecodeBudget(doc, bytes)) return PsdStatus::BadLength;
    uint8_t* planes = static_cast<uint8_t*>(PsdAllocZeroed(bytes));
    if (!planes) return PsdStatus::OutOfMemory;
    doc->decodeBuffer = planes;
    doc->decodeCapacity = bytes;
    status = Decode(doc, compression, planes, plane, channels);
    if (status != PsdStatus::Ok) return status;

    const bool cmyk = doc->colorMode == PsdColorMode::Cmyk;
    PsdBufferProvider provider =
        doc->hooks.mergedBufferProvider ? doc->hooks.mergedBufferProvider : doc->hooks.layerBufferProvider;
    if (provider) {
      void* buffer = nullptr;
      status = PsdProvideBuffer(doc, provider, doc->width, doc->height,
                                cmyk ? PsdPixelKind::CmykAlpha : PsdPixelKind::Argb, &buffer);
      if (status != PsdStatus::Ok) return status;
      if (cmyk)
        doc->mergedCmykAlpha = static_cast<uint8_t*>(buffer);
      else
        doc->mergedArgb = static_cast<uint32_t*>(buffer);
    } else {
      if (!PsdTakeDecodeBudget(doc, pixels * (cmyk ? 9 : 4))) return PsdStatus::BadLength;
      doc->mergedArgb = static_cast<uint32_t*>(PsdAllocZeroed(pixels * 4));
      if (!doc->mergedArgb) return PsdStatus::OutOfMemory;
      doc->ownsMergedArgb = 1;
      if (cmyk) {
        doc->mergedCmykAlpha = static_cast<uint8_t*>(PsdAllocZeroed(pixels * 5));
        if (!doc->mergedCmykAlpha) return PsdStatus::OutOfMemory;
        doc->ownsMergedCmykAlpha = 1;
      }
    }

    const int colorChannels = std::clamp<int>(doc->alpha.colorChannelCount, 0, channels);
    const uint8_t* zero = planes + plane * channels;
    auto planeAt = [&](int k) -> const uint8_t* { return k < channels ? planes + plane * k : zero; };
    PsdPlaneSet set{};
    for (int c = 0; c < 4; ++c) set.color[c] = planeAt(c);
    set.depth = doc->depth;
    set.width = doc->width;
    set.height = doc->height;
    set.palette = doc->palette;
    set.usableCount = std::min<int64_t>(doc->indexedColorCount, doc->paletteCount);
    set.transparentIndex = doc->transparencyIndex;
    int alphaPlane = -1;
    switch (doc->colorMode) {
      case PsdColorMode::Grayscale:
      case PsdColorMode::Duotone:
        if (colorChannels == 2) alphaPlane = 1;
        break;
      case PsdColorMode::Rgb:
      case PsdColorMode::Lab:
        if (colorChannels == 4) alphaPlane = 3;
        break;
      case PsdColorMode::Cmyk:
        if (colorChannels == 5) alphaPlane = 4;
        break;
      case PsdColorMode::Multichannel:
        if (colorChannels != 4) set.color[3] = nullptr;
        break;
      default:
        break;
    }
    set.alpha = alphaPlane >= 0 ? planeAt(alphaPlane) : nullptr;
    PsdConvertPlanes(doc->colorMode, set, doc->mergedArgb, doc->mergedCmykAlpha);

    if (doc->depth == 8 || doc->depth == 16) {
      for (int i = 0; i < doc->alpha.count; ++i) {
        int k = colorChannels + i;
        if (k >= channels) break;
        PsdAlphaChannelInfo& rec = doc->alpha.records[i];
        if (!PsdTakeDecodeBudget(doc, pixels)) return PsdStatus::BadLength;
        rec.plane = static_cast<uint8_t*>(malloc(static_cast<size_t>(pixels)));
        if (!rec.plane) return PsdStatus::OutOfMemory;
        const uint8_t* src = planes + plane * k;
        if (doc->depth == 8) {
          memcpy(rec.plane, src, static_cast<size_t>(pixels));
        } else {
          for (int64_t j = 0; j < pixels; ++j) rec.plane[j] = src[2 * j];
        }
      }
    }
    ReleaseDecodeBuffer(doc);
  } else if (compression > 3) {
    return PsdStatus::UnknownCompression;
  }

  if (doc->layerCount == 0 && (doc->loadTag == PsdLoadTag::All || doc->loadTag == PsdLoadTag::Layers))
    return MakeSingleLayer(doc);
  return PsdStatus::Ok;
}

void PsdFreeMergedImage(PsdDocument* doc) {
  if (doc->ownsMergedArgb) free(doc->mergedArgb);
  doc->mergedArgb = nullptr;
  doc->ownsMergedArgb = 0;
  if (doc->ownsMergedCmykAlpha) free(doc->mergedCmykAlpha);
  doc->mergedCmykAlpha = nullptr;
  doc->ownsMergedCmykAlpha = 0;
  ReleaseDecodeBuffer(doc);
}
