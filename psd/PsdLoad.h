#pragma once
// Entry points of the PSD reader.
//
// Each load creates a zeroed document, calls the optional setup callback on
// it (to store user data and hooks), opens the file and reads the sections
// the load needs. On success *out receives the document with its file
// closed; the caller frees it with PsdFree. On failure *out is null, every
// allocation of the load has been released (buffers from providers are
// never freed) and the answer is a negative PsdStatus.

#include "psd/PsdDocument.h"

// Everything: resources, layer records and the pixels of each layer the
// filter accepts, the merged image. A layerless document gets one layer
// holding copies of the merged buffers.
int PsdLoad(PsdDocument** out, const char* path, PsdLoadSetup setup, void* userData);
// The 26-byte header only.
int PsdLoadHeader(PsdDocument** out, const char* path);
// Resources but thumbnails, layer records and accepted layers' pixels; the
// merged image only for a layerless document, whose one layer then takes
// over the merged ARGB buffer.
int PsdLoadLayers(PsdDocument** out, const char* path, PsdLoadSetup setup, void* userData);
// The alpha-channel resources and the merged image.
int PsdLoadMerged(PsdDocument** out, const char* path, PsdLoadSetup setup, void* userData);
// The thumbnail resources.
int PsdLoadThumbnail(PsdDocument** out, const char* path);
// Answers PsdStatus::NotSupported; opens nothing.
int PsdLoadUnsupported();
// The worker behind the loads above; `tag` is a PsdLoadTag.
int PsdLoadFile(PsdDocument** out, const char* path, int tag, PsdLoadSetup setup, void* userData);
// The section loop over an opened document.
int PsdReadSections(PsdDocument* doc);
// Frees the document and everything it owns (not provider buffers, the path
// or the user data). Answers 0, or PsdStatus::NullDocument for null.
int PsdFree(PsdDocument* doc);
// Frees the compositing renderer's scratch buffers.
void PsdFreeBlendBuffers(PsdDocument* doc);
