/*
 * Reads the image-data section. Depending on the load tag, it either only verifies that the data
 * is present, or decodes every channel plane into one zeroed scratch buffer (raw, PackBits, ZIP or
 * predicted ZIP) and converts the planes into merged ARGB and/or CMYK-plus-alpha pixels. Those
 * buffers come from a provider hook or are allocated and owned by the document, and extra alpha
 * channels are copied out as planes. Every large allocation is first charged to the decode budget.
 * The scratch buffer lives in `doc->decodeBuffer`, so failures leave it for PsdFree. Afterwards, a
 * document without layers gets one layer built from the merged pixels.
 */
#include "psd/PsdMergedImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "psd/PsdChannelData.h"
#include "psd/PsdLayerInfo.h"
#include "psd/PsdPixelConvert.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// Resetting the capacity too keeps a stale size from outliving the buffer.
void ReleaseDecodeBuffer(PsdDocument* doc) {
  free(doc->decodeBuffer);
  doc->decodeBuffer = nullptr;
  doc->decodeCapacity = 0;
}

// Builds a layer covering the whole canvas, with one channel per colour-channel count.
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
  // A negative count yields no channels.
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
      // The black limits stay zero from calloc, and the white limits are set to the maximum.
      br.channelSourceWhite[i] = 0xFFFF;
      br.channelDestWhite[i] = 0xFFFF;
    }
    // The fourth RGB or fifth CMYK channel takes id -1, the format's transparency id.
    if ((doc->colorMode == PsdColorMode::Rgb && channels == 4) ||
        (doc->colorMode == PsdColorMode::Cmyk && channels == 5))
      layer->channels[channels - 1].id = -1;
  }
  const int64_t pixels = static_cast<int64_t>(doc->width) * doc->height;
  // The Layers tag moves the pointers and their ownership, nulling the merged fields so that
  // nothing is freed twice.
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
  // Other tags copy the pixels, so the merged buffers stay with the document.
  if (doc->mergedArgb && pixels > 0) {
    layer->argb = static_cast<uint32_t*>(malloc(static_cast<size_t>(pixels) * 4));
    if (!layer->argb) return PsdStatus::OutOfMemory;
    layer->ownsArgb = 1;
    memcpy(layer->argb, doc->mergedArgb, static_cast<size_t>(pixels) * 4);
  }
  if (doc->mergedCmykAlpha && pixels > 0) {
    // 5 bytes per pixel for CMYK plus alpha.
    layer->cmykAlpha = static_cast<uint8_t*>(malloc(static_cast<size_t>(pixels) * 5));
    if (!layer->cmykAlpha) return PsdStatus::OutOfMemory;
    layer->ownsCmykAlpha = 1;
    memcpy(layer->cmykAlpha, doc->mergedCmykAlpha, static_cast<size_t>(pixels) * 5);
  }
  return PsdStatus::Ok;
}

// Whether a zlib stream that failed to inflate was cut off rather than
// corrupt: it runs out of input before its end without a data error.
bool ZipStreamCut(const uint8_t* data, int64_t length) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  uint8_t sink[16384];
  int64_t inLeft = length;
  bool cut = false;
  z.next_in = const_cast<Bytef*>(data);
  for (;;) {
    if (z.avail_in == 0 && inLeft > 0) {
      z.avail_in = static_cast<uInt>(std::min<int64_t>(inLeft, 1 << 30));
      inLeft -= z.avail_in;
    }
    z.next_out = sink;
    z.avail_out = sizeof sink;
    int ret = inflate(&z, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) break;
    if (ret != Z_OK && ret != Z_BUF_ERROR) break;
    // Spare output space shows that inflate stopped for lack of input, not for lack of room.
    if (z.avail_in == 0 && inLeft == 0 && z.avail_out != 0) {
      cut = true;
      break;
    }
  }
  inflateEnd(&z);
  return cut;
}

// Bytes the PackBits data of `rows` rows declares (count table and rows);
// -1 when the count table itself does not fit in `length` bytes.
int64_t PackBitsDeclared(const uint8_t* data, int64_t length, int64_t rows) {
  if (length < rows * 2) return -1;
  int64_t total = rows * 2;
  for (int64_t r = 0; r < rows; ++r) total += data[2 * r] << 8 | data[2 * r + 1];
  return total;
}

int Decode(PsdDocument* doc, int compression, uint8_t* planes, int64_t plane, int channels) {
  const int64_t total = plane * channels;
  // Raw planes are read in one go, directly into the buffer.
  if (compression == 0)
    return PsdStreamRead(doc, planes, total) == total ? PsdStatus::Ok : PsdStatus::UnexpectedEnd;
  if (compression > 3) return PsdStatus::UnknownCompression;
  // Compressed sizes are not stored, so the rest of the file is read.
  int64_t length = PsdStreamRemaining(doc);
  if (length <= 0) return PsdStatus::UnexpectedEnd;
  uint8_t* data = static_cast<uint8_t*>(malloc(static_cast<size_t>(length)));
  if (!data) return PsdStatus::OutOfMemory;
  length = PsdStreamRead(doc, data, length);
  int status = PsdStatus::Ok;
  if (compression == 1) {
    const int64_t rows = static_cast<int64_t>(channels) * doc->height;
    const int64_t declared = PackBitsDeclared(data, length, rows);
    // Rows declaring more bytes than are left mean the file was cut.
    if (declared < 0 || declared > length)
      status = PsdStatus::UnexpectedEnd;
    else
      PsdUnpackBits(data, length, rows, planes, PsdRowBytes(doc->width, doc->depth));
  } else {
    status = compression == 2 ? PsdInflate(data, length, planes, total)
                              : PsdInflatePredicted(data, length, planes, total, doc->width, doc->depth);
    // A truncated stream becomes UnexpectedEnd; real corruption stays InflateError.
    if (status == PsdStatus::InflateError && ZipStreamCut(data, length)) status = PsdStatus::UnexpectedEnd;
  }
  free(data);
  return status;
}

// Image data that a load does not decode must still be in the file: a file
// cut inside it is broken whichever part the caller asked for. Raw and
// PackBits data declare their size; where a ZIP stream ends is known only by
// inflating it, so a byte of it is all that is asked here.
int CheckImageData(PsdDocument* doc) {
  if (PsdStreamRemaining(doc) < 2) return PsdStatus::UnexpectedEnd;
  const int compression = PsdStreamReadU16(doc);
  const int channels = doc->channelCount;
  const int64_t plane = PsdPlaneLength(doc->width, doc->height, doc->depth);
  // An empty image or no channels has nothing to verify.
  if (plane <= 0 || channels <= 0) return PsdStatus::Ok;
  const int64_t remaining = PsdStreamRemaining(doc);
  switch (compression) {
    case 0:
      return remaining >= plane * channels ? PsdStatus::Ok : PsdStatus::UnexpectedEnd;
    case 1: {
      const int64_t rows = static_cast<int64_t>(channels) * doc->height;
      if (remaining < rows * 2) return PsdStatus::UnexpectedEnd;
      // Only the count table is read. Its declared total includes the table, so it is compared
      // with `remaining` as measured before the table was read.
      uint8_t* table = static_cast<uint8_t*>(malloc(static_cast<size_t>(rows * 2)));
      if (!table) return PsdStatus::OutOfMemory;
      const int64_t got = PsdStreamRead(doc, table, rows * 2);
      const int64_t declared = PackBitsDeclared(table, got, rows);
      free(table);
      return declared >= 0 && declared <= remaining ? PsdStatus::Ok : PsdStatus::UnexpectedEnd;
    }
    case 2:
    case 3:
      return remaining >= 1 ? PsdStatus::Ok : PsdStatus::UnexpectedEnd;
    default:
      return PsdStatus::Ok;  // not decoded by this load
  }
}

}  // namespace

int PsdReadMergedImage(PsdDocument* doc) {
  if (doc->loadTag == PsdLoadTag::Header) return PsdStatus::Ok;
  // Thumbnail loads, and Layers loads that already found layers, only verify the data.
  if (doc->loadTag == PsdLoadTag::Thumbnail || (doc->loadTag == PsdLoadTag::Layers && doc->layerCount > 0))
    return CheckImageData(doc);

  const int channels = doc->channelCount;
  const int64_t plane = PsdPlaneLength(doc->width, doc->height, doc->depth);
  // `pixels` is zero whenever the plane length is not positive.
  const int64_t pixels = plane > 0 ? static_cast<int64_t>(doc->width) * doc->height : 0;
  doc->planeLength = plane;
  if (PsdStreamRemaining(doc) < 2) return PsdStatus::UnexpectedEnd;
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
    // Kept on the document before decoding, so a failure below leaves it for PsdFree.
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
      // CMYK is charged 4 ARGB bytes plus 5 CMYK-plus-alpha bytes per pixel.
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
    // Channels the file lacks read from the zero plane. A one-channel grey file, for example, gets
    // the zero plane for colours 1 to 3.
    auto planeAt = [&](int k) -> const uint8_t* { return k < channels ? planes + plane * k : zero; };
    PsdPlaneSet set{};
    for (int c = 0; c < 4; ++c) set.color[c] = planeAt(c);
    set.depth = doc->depth;
    set.width = doc->width;
    set.height = doc->height;
    set.palette = doc->palette;
    // Only palette entries that are both declared and present are usable.
    set.usableCount = std::min<int64_t>(doc->indexedColorCount, doc->paletteCount);
    set.transparentIndex = doc->transparencyIndex;
    int alphaPlane = -1;
    switch (doc->colorMode) {
      case PsdColorMode::Grayscale:
      case PsdColorMode::Duotone:
        // In each mode, the plane just past the mode's colour planes is alpha only when the
        // colour-channel count includes it.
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

    // At other depths, no alpha-channel planes are copied.
    if (doc->depth == 8 || doc->depth == 16) {
      for (int i = 0; i < doc->alpha.count; ++i) {
        // Alpha channels follow the colour channels, and the loop stops where the file's channels
        // run out.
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
          // Keeps the first of each sample's two bytes.
          for (int64_t j = 0; j < pixels; ++j) rec.plane[j] = src[2 * j];
        }
      }
    }
    // The scratch planes are no longer needed once converted and copied.
    ReleaseDecodeBuffer(doc);
  } else if (compression > 3) {
    return PsdStatus::UnknownCompression;
  }

  // Only All and Layers loads synthesise the single layer.
  if (doc->layerCount == 0 && (doc->loadTag == PsdLoadTag::All || doc->loadTag == PsdLoadTag::Layers))
    return MakeSingleLayer(doc);
  return PsdStatus::Ok;
}

// Provider buffers are forgotten, not freed; only owned buffers are released.
void PsdFreeMergedImage(PsdDocument* doc) {
  if (doc->ownsMergedArgb) free(doc->mergedArgb);
  doc->mergedArgb = nullptr;
  doc->ownsMergedArgb = 0;
  if (doc->ownsMergedCmykAlpha) free(doc->mergedCmykAlpha);
  doc->mergedCmykAlpha = nullptr;
  doc->ownsMergedCmykAlpha = 0;
  ReleaseDecodeBuffer(doc);
}
