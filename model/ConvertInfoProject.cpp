// The model's side of project files: taking over a loaded project and
// making the images stored in a project file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "appframe/TextureCache.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ProjectPixelData.h"
#include "model/ovp/OvpSource.h"
#include "render/VlxTexture.h"

// Copies the project's settings, such as page, stereoscope, orientation, resolution, lens and
// output names, but not the layer groups, the image files or the depth reference layer.
// AdoptProject moves those separately. The fixed arrays are copied whole by size, which both
// objects share by type.
void ConvertInfo::CopyParametersFrom(const ConvertInfo& o) {
  CacheFileCounter = o.CacheFileCounter;
  DepthSetupType = o.DepthSetupType;
  LenseSetupType = o.LenseSetupType;
  std::copy(std::begin(o.PageOffsets), std::end(o.PageOffsets), PageOffsets);
  CustomOutputWidth = o.CustomOutputWidth;
  CustomOutputHeight = o.CustomOutputHeight;
  StereoscopeImageWidth = o.StereoscopeImageWidth;
  StereoscopeOffsetTop = o.StereoscopeOffsetTop;
  StereoscopeCentersDistance = o.StereoscopeCentersDistance;
  StereoscopeImageHeight = o.StereoscopeImageHeight;
  HorizontalPhoto = o.HorizontalPhoto;
  LayoutOrientation = o.LayoutOrientation;
  Resolution = o.Resolution;
  ResolutionAlong = o.ResolutionAlong;
  ViewDistance = o.ViewDistance;
  ViewAngle = o.ViewAngle;
  std::memcpy(LenseType, o.LenseType, sizeof LenseType);
  std::memcpy(SaveFlags, o.SaveFlags, sizeof SaveFlags);
  std::memcpy(OutputFileNames, o.OutputFileNames, sizeof OutputFileNames);
  LockWidth = o.LockWidth;
  LockHeight = o.LockHeight;
  LenseOrientation = o.LenseOrientation;
  LenseSize = o.LenseSize;
}

// Clears this object first, then takes the settings. Swapping the lists leaves loaded holding
// whatever Clear left here, so it frees that itself. The depth reference is handed over and nulled
// in loaded, so loaded keeps no pointer into layers it no longer holds.
void ConvertInfo::AdoptProject(ConvertInfo& loaded) {
  Clear();
  CopyParametersFrom(loaded);
  std::swap(LayerGroups, loaded.LayerGroups);
  std::swap(ImageFiles, loaded.ImageFiles);
  DepthReferenceLayer = loaded.DepthReferenceLayer;
  loaded.DepthReferenceLayer = nullptr;
}

ConvertInfo::ImageFile* ConvertInfo::CreateImageFromProject(
    std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y, std::uint32_t fileWidth,
    std::uint32_t fileHeight, const OvpSource& file, std::uint32_t chunkSize, std::uint64_t dataOffset,
    std::uint32_t version, std::int32_t pixelKind, const char* tempFolder, std::uint32_t maxTextureWidth,
    std::uint32_t maxTextureHeight, HRESULT* result) {
  HRESULT ignored;
  // Writes go to the caller's result when one is given, otherwise to a local that is thrown away.
  HRESULT& hr = result ? *result : ignored;
  // Every check below that returns early reports E_INVALIDARG. Later failures report their own
  // code.
  hr = E_INVALIDARG;
  if (width <= 0 || height <= 0 || chunkSize == 0 || chunkSize > kProjectChunkSize ||
      (pixelKind != TextureCache::kRgba && pixelKind != TextureCache::kCmykAlpha))
    return nullptr;
  // Before version 9 no file size or offset was stored, so the image is the whole block placed at
  // the origin.
  if (version < 9) {
    fileWidth = static_cast<std::uint32_t>(width);
    fileHeight = static_cast<std::uint32_t>(height);
    x = y = 0;
  }
  // The block must lie whole in the file before anything is allocated for
  // it, so a size the file cannot back is refused at once.
  const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * (pixelKind == TextureCache::kRgba ? 4 : 5);
  // The offset is tested first so that the subtraction after it cannot go below zero.
  if (dataOffset > file.Size() || ProjectPixelDataSize(bytes, chunkSize) > file.Size() - dataOffset) return nullptr;

  char name[512];
  // The counter advances on every call that gets this far, even if a later step fails.
  std::snprintf(name, sizeof name, "%s/p%04d_f%02d_l%02d", tempFolder ? tempFolder : "", static_cast<int>(::getpid()),
                CacheFileCounter++, 0);
  auto pixels = std::make_unique<TextureCache>(VideoManager, name, width, height, static_cast<int>(maxTextureWidth),
                                               static_cast<int>(maxTextureHeight), 0, pixelKind);
  // With the image header the texture loader takes the block.
  if (FAILED(hr = pixels->Allocate(TRUE)) && FAILED(hr = pixels->Allocate(TRUE))) return nullptr;
  ProjectPixelBuffers buffers;
  if (FAILED(hr = buffers.Allocate(chunkSize))) return nullptr;
  if (FAILED(hr = buffers.ReadPixels(file, dataOffset, pixels->GetPixels(), bytes))) return nullptr;

  auto sub = std::make_unique<Sublayer>();
  sub->Width = width;
  sub->Height = height;
  sub->OffsetX = x;
  sub->OffsetY = y;
  sub->ProjectDataOffset = dataOffset;
  // Colour was spread into the transparent pixels when the image was
  // first loaded; only the test runs.
  BOOL allTransparent = 0;
  if (FAILED(hr = pixels->FillTransparentPixels(1, &allTransparent))) return nullptr;
  sub->FullyTransparent = allTransparent ? 1 : 0;
  // Without a video manager only the pixels are kept and no texture is made.
  if (VideoManager && FAILED(hr = pixels->CreateTexture(&sub->Texture))) return nullptr;
  sub->Pixels = std::move(pixels);

  auto image = std::make_unique<ImageFile>();
  image->LoadKind = kLoadEachSublayer;
  image->Width = fileWidth;
  image->Height = fileHeight;
  image->AppendSublayer(std::move(sub));
  hr = S_OK;
  // The new image holds one sub-layer whose stored data offset is remembered. InsertImageFile
  // takes ownership and returns the inserted file.
  return InsertImageFile(std::move(image));
}
