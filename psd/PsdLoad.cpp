/*
 * Loads a PSD file in fixed section order: PsdLoadFile allocates a zeroed document, lets the setup
 * callback install hooks, opens the stream, and then PsdReadSections steps through header,
 * colour-mode data, image resources, layer and mask information, and image data. The load tag
 * stored on the document lets the header stage jump straight to Done, and later readers consult it
 * to decide what to decode. The public entry points differ only in the tag they pass. Any failure
 * sends the partly filled document through PsdFree, which calls each section's release routine and
 * closes the stream.
 */
#include "psd/PsdLoad.h"

#include <cstdlib>

#include "psd/PsdChannelData.h"
#include "psd/PsdHeader.h"
#include "psd/PsdImageResources.h"
#include "psd/PsdLayerInfo.h"
#include "psd/PsdMergedImage.h"
#include "psd/PsdPattern.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// A section reader's "invalid state" becomes the code naming its section.
int SectionStatus(int status, int sectionCode) {
  // For example, InvalidState from PsdReadHeader becomes HeaderError, while UnexpectedEnd passes
  // through unchanged.
  return status == PsdStatus::InvalidState ? sectionCode : status;
}

// Section lengths and positions are 32-bit in the format.
constexpr int64_t kMaxFileLength = 0x7FFFFFFF;
// Header, three empty section lengths and the image data's compression.
constexpr int64_t kMinDocument = 26 + 3 * 4 + 2;

}  // namespace

int PsdLoad(PsdDocument** out, const char* path, PsdLoadSetup setup, void* userData) {
  return PsdLoadFile(out, path, PsdLoadTag::All, setup, userData);
}

int PsdLoadHeader(PsdDocument** out, const char* path) {
  return PsdLoadFile(out, path, PsdLoadTag::Header, nullptr, nullptr);
}

int PsdLoadLayers(PsdDocument** out, const char* path, PsdLoadSetup setup, void* userData) {
  return PsdLoadFile(out, path, PsdLoadTag::Layers, setup, userData);
}

int PsdLoadMerged(PsdDocument** out, const char* path, PsdLoadSetup setup, void* userData) {
  return PsdLoadFile(out, path, PsdLoadTag::Merged, setup, userData);
}

int PsdLoadThumbnail(PsdDocument** out, const char* path) {
  return PsdLoadFile(out, path, PsdLoadTag::Thumbnail, nullptr, nullptr);
}

int PsdLoadUnsupported() { return PsdStatus::NotSupported; }

int PsdLoadFile(PsdDocument** out, const char* path, int tag, PsdLoadSetup setup, void* userData) {
  // A null `out` is the only case in which `*out` is left untouched.
  if (!out) return PsdStatus::NullDocument;
  *out = nullptr;
  if (!path) return PsdStatus::OpenFailed;
  PsdDocument* doc = static_cast<PsdDocument*>(calloc(1, sizeof(PsdDocument)));
  if (!doc) return PsdStatus::OutOfMemory;
  // The setup callback sees the zeroed document before the path is set or the file opened, so any
  // hooks it stores are in place for every section reader.
  if (setup) setup(doc, userData);
  doc->path = path;
  // Any open failure is reported as OpenFailed, and the stream's own status is discarded.
  if (PsdStreamOpen(doc, path) != PsdStatus::Ok) {
    PsdFree(doc);
    return PsdStatus::OpenFailed;
  }
  // Both fields must be set before PsdReadSections, which dispatches on them.
  doc->section = PsdSection::Header;
  doc->loadTag = tag;
  int status = PsdReadSections(doc);
  if (status != PsdStatus::Ok) {
    PsdFree(doc);
    return status;
  }
  // Closed here so a returned document holds no open file. On failure, PsdFree closes the stream
  // instead.
  PsdStreamClose(doc);
  *out = doc;
  return PsdStatus::Ok;
}

int PsdReadSections(PsdDocument* doc) {
  if (!doc) return PsdStatus::NullDocument;
  // An empty file, or one too long for 32-bit section offsets, fails before the header is read.
  if (doc->stream.length <= 0 || doc->stream.length > kMaxFileLength) return PsdStatus::UnexpectedEnd;
  // Each pass reads one section and moves `doc->section` on to the next. The loop ends at Done or
  // at the first status that is not Ok.
  for (;;) {
    int status;
    switch (doc->section) {
      case PsdSection::Header:
        status = SectionStatus(PsdReadHeader(doc), PsdStatus::HeaderError);
        // The header load reads nothing more, but a file too short for the
        // lengths of the sections that follow is cut all the same.
        if (status == PsdStatus::Ok && doc->loadTag == PsdLoadTag::Header && doc->stream.length < kMinDocument)
          status = PsdStatus::UnexpectedEnd;
        // Set up after the header and before any later section takes from the budget.
        PsdInitDecodeBudget(doc);
        doc->section = doc->loadTag == PsdLoadTag::Header ? PsdSection::Done : PsdSection::ColorModeData;
        break;
      case PsdSection::ColorModeData:
        status = SectionStatus(PsdReadColorModeData(doc), PsdStatus::ColorModeDataError);
        doc->section = PsdSection::ImageResources;
        break;
      case PsdSection::ImageResources:
        status = SectionStatus(PsdReadImageResources(doc), PsdStatus::ImageResourcesError);
        doc->section = PsdSection::LayerAndMask;
        break;
      case PsdSection::LayerAndMask:
        status = SectionStatus(PsdReadLayerAndMask(doc), PsdStatus::LayerAndMaskError);
        doc->section = PsdSection::ImageData;
        break;
      case PsdSection::ImageData:
        status = SectionStatus(PsdReadMergedImage(doc), PsdStatus::ImageDataError);
        doc->section = PsdSection::Done;
        break;
      case PsdSection::Done:
        return PsdStatus::Ok;
      default:
        // Any section value outside the known states.
        return PsdStatus::InvalidState;
    }
    if (status != PsdStatus::Ok) return status;
  }
}

// Nulling the pointers makes a second call harmless.
void PsdFreeBlendBuffers(PsdDocument* doc) {
  if (!doc) return;
  free(doc->dissolveNoise);
  doc->dissolveNoise = nullptr;
  free(doc->compositeBuffer);
  doc->compositeBuffer = nullptr;
}

// Section data is released first because those routines still read fields of `doc`. The struct
// itself goes last.
int PsdFree(PsdDocument* doc) {
  if (!doc) return PsdStatus::NullDocument;
  PsdFreeColorModeData(doc);
  PsdFreeImageResources(doc);
  PsdFreeLayers(doc);
  PsdFreePatterns(doc);
  PsdFreeMergedImage(doc);
  PsdFreeBlendBuffers(doc);
  // Effect renderers borrow the decode buffer as scratch after the load.
  free(doc->decodeBuffer);
  free(doc->compressedBuffer);
  PsdStreamClose(doc);
  free(doc);
  return PsdStatus::Ok;
}
