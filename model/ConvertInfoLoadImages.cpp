// Loading image files into the project: each file through the image file
// reader, split into sub-layers by the load kind, each sub-layer's pixels
// in an in-memory image with a texture made of them.
#include <cstring>
#include <memory>
#include <string>

#include "framework/VlxErrorLog.h"
#include "appframe/TextureCache.h"
#include "model/ConvertDXFileToOpen.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ImageLoadHost.h"
#include "model/ImageMessages.h"
#include "model/SVImageFile.h"
#include "model/SublayerLoading.h"
#include "model/SublayerName.h"
#include "platform/win32/FileTimes.h"
#include "render/VlxTexture.h"

namespace {

struct TextureLimit {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Loads one named file into a new image file, showing every failure
// itself. 0 with *out set, else the failure.
HRESULT LoadImageFile(ConvertInfo& model, const std::string& path, std::uint32_t loadKind, ImageLoadHost& host,
                      TextureLimit limit, std::unique_ptr<ConvertInfo::ImageFile>* out) {
  VlxErrorLog* log = VlxErrorLog::Instance();
  // A name the project cannot hold whole would later be reloaded, saved
  // and shown as another file's.
  if (path.size() >= ConvertInfo::kPathSize) {
    ShowImageMessage(host, "message_error_path_too_long", path.c_str());
    return E_FAIL;
  }
  // The times are taken before the pixels are read, so that a change made
  // meanwhile is seen by the next reload.
  FILETIME creation{}, lastWrite{};
  if (FAILED(GetFileTimes(path.c_str(), &creation, &lastWrite))) creation = lastWrite = {};
  SVImageFile file(kImageWholeLoadLimit, loadKind != ConvertInfo::kLoadEachSublayer ? 1 : 0,
                   loadKind == ConvertInfo::kLoadMergedOnly ? 1 : 0);
  int errorKind = 0;
  HRESULT hr = file.Open(path.c_str(), &errorKind);
  if (SUCCEEDED(hr) && file.GetSublayerCount() == 0) hr = E_FAIL;
  if (FAILED(hr)) {
    if (hr == E_OUTOFMEMORY) {
      ShowImageCodeMessage(host, "message_error_out_of_memory", E_OUTOFMEMORY);
    } else {
      ShowImageMessage(host,
                       errorKind == 2 ? "message_error_loading_texture_effects_not_supported"
                                      : "message_error_loading_texture",
                       path.c_str());
    }
    return hr;
  }

  auto image = std::make_unique<ConvertInfo::ImageFile>();
  std::memcpy(image->FileName, path.c_str(), path.size() + 1);
  image->LoadKind = loadKind;
  image->CreationTime = creation;
  image->LastWriteTime = lastWrite;
  image->Width = file.GetWidth();
  image->Height = file.GetHeight();
  const std::uint32_t count = loadKind == ConvertInfo::kLoadMergedOnly ? 1 : file.GetSublayerCount();
  log->Log(6, "LoadFromCryptedFile = %d, nNumberSublayers = %d", 0, static_cast<int>(count));

  for (std::uint32_t s = 0; s < count; ++s) {
    const std::string fileName = file.GetSublayerName(s);
    log->Log(6, "Load Sublayer = %d, Name = %s", static_cast<int>(s), fileName.c_str());
    ProgressRange range(host, 1.0f / static_cast<float>(count));
    auto sublayer = std::make_unique<ConvertInfo::Sublayer>();
    if (loadKind == ConvertInfo::kLoadSublayersOverGroupUnion) sublayer->LinkId = file.GetSublayerLinkId(s);
    const SublayerPlacement place = PlaceSublayer(file, s, loadKind);
    sublayer->Width = place.Width;
    sublayer->Height = place.Height;
    sublayer->OffsetX = place.X;
    sublayer->OffsetY = place.Y;
    std::memcpy(sublayer->Bounds, place.Bounds, sizeof sublayer->Bounds);
    if (loadKind != ConvertInfo::kLoadMergedOnly) CopySublayerName(fileName, sublayer->Name);

    std::unique_ptr<TextureCache> pixels;
    hr = AllocateSublayerPixels(model.VideoManager, MakeSublayerCacheName(host.GetTempFolder(), model.CacheFileCounter++, static_cast<std::int32_t>(s)),
                                place.Width, place.Height, limit.width, limit.height, file.GetPixelKind(), &pixels);
    if (SUCCEEDED(hr)) hr = ReadSublayerPixels(file, s, loadKind, place, *pixels);
    if (SUCCEEDED(hr)) hr = PrepareSublayerPixels(*pixels, false, &sublayer->FullyTransparent);
    if (FAILED(hr)) {
      if (hr == E_OUTOFMEMORY) {
        ShowImageCodeMessage(host, "message_error_out_of_memory", E_OUTOFMEMORY);
      } else {
        // Too large for an in-memory image, or pixels that could not be
        // read (a file changed or damaged since it was opened).
        ShowImageMessage(host, "message_error_loading_texture", path.c_str());
      }
      return hr;
    }
    hr = pixels->CreateTexture(&sublayer->Texture);
    if (FAILED(hr)) {
      ShowImageCodeMessage(host, "message_error_creating_texture", hr);
      return hr;
    }
    sublayer->Pixels = std::move(pixels);
    image->AppendSublayer(std::move(sublayer));
  }
  *out = std::move(image);
  return S_OK;
}

}  // namespace

int ConvertInfo::LoadImages(const std::vector<ConvertDXFileToOpen>& files, std::vector<ImageFile*>* loaded,
                            std::int32_t loadKind, ImageLoadHost& host) {
  VlxErrorLog* log = VlxErrorLog::Instance();
  VlxErrorLog::ErrorLogStack scope("LoadImages");
  log->Log(6, "NumberImages = %d", static_cast<int>(files.size()));
  if (loadKind < static_cast<std::int32_t>(kLoadEachSublayer) ||
      loadKind > static_cast<std::int32_t>(kLoadSublayersOverGroupUnion))
    return 0;
  TextureLimit limit;
  host.GetMaxTextureSize(&limit.width, &limit.height);
  LoadingDialogShown dialog(host);
  for (std::size_t i = 0; i < files.size(); ++i) {
    log->Log(6, "ImageIndex = %d, FileName = %s", static_cast<int>(i), files[i].FileName.c_str());
    ProgressRange range(host, 1.0f / static_cast<float>(files.size()));
    std::unique_ptr<ImageFile> image;
    if (FAILED(LoadImageFile(*this, files[i].FileName, static_cast<std::uint32_t>(loadKind), host, limit, &image)))
      return 0;
    ImageFile* added = InsertImageFile(std::move(image));
    if (loaded) loaded->push_back(added);
  }
  return 1;
}
