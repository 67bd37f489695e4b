// Reloading the images whose files changed on disk: each used sub-layer is
// read again from its file, matched by its layer name, and its new pixels
// replace the old only once they were read whole.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/VlxErrorLog.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/ImageLoadHost.h"
#include "model/ImageMessages.h"
#include "model/LayerPixelSize.h"
#include "model/SVImageFile.h"
#include "model/SublayerLoading.h"
#include "model/SublayerName.h"
#include "platform/win32/FileTimes.h"
#include "render/VlxTexture.h"

namespace {

// One used sub-layer and its way through the run.
struct Entry {
  ConvertInfo::Sublayer* Sublayer;
  ConvertInfo::ImageFile* File;
  std::uint32_t Reloaded = 1;  // 0 while it waits to be read again
  std::int32_t Changed = 0;    // its geometry changed: the layer is fitted again
  std::uint32_t OldWidth = 0;  // the image file's size at the start
  std::uint32_t OldHeight = 0;
  std::string PathUsed;
  FILETIME CreationTime{};  // the file's times when it was checked
  FILETIME LastWriteTime{};
};

// What became of the files of the run, for the file times and the message.
struct Outcome {
  std::vector<std::string> notReloaded;  // in the order they were found
  std::map<ConvertInfo::ImageFile*, bool> fileFailed;

  void Fail(const std::string& what) {
    if (std::find(notReloaded.begin(), notReloaded.end(), what) == notReloaded.end()) notReloaded.push_back(what);
  }
};

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void LogTime(const char* format, const FILETIME& time) {
  const struct tm t = FileTimeToLocalTm(time);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%d  %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec);
  VlxErrorLog::Instance()->Log(6, format, text);
}

void LogEntries(const std::vector<Entry>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    VlxErrorLog::Instance()->Log(6, "Index = %d, Reloaded = %d, FileName = %s, LayerName = %s", static_cast<int>(i),
                                 static_cast<int>(entries[i].Reloaded), entries[i].File->FileName,
                                 entries[i].Sublayer->Name);
}

int FirstPending(const std::vector<Entry>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].Reloaded == 0) return static_cast<int>(i);
  return -1;
}

// The next pending entry that the open reader serves as well: the same path
// read with the same load kind (which sets the reader's lists). Paths are
// compared exactly: on Linux names that differ in case are other files.
int NextFromSameReader(const std::vector<Entry>& entries, int c) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (static_cast<int>(i) != c && e.Reloaded == 0 && e.PathUsed == entries[c].PathUsed &&
        e.File->LoadKind == entries[c].File->LoadKind)
      return static_cast<int>(i);
  }
  return -1;
}

// The layer n of the file that the entry shows: -1 for the whole image (a
// merged-image load, or a file of one unnamed sub-layer), else the first
// sub-layer of the same name; -2 when there is none.
int ChooseLayer(const SVImageFile& file, const Entry& e) {
  const std::uint32_t count = file.GetSublayerCount();
  if (e.File->LoadKind == ConvertInfo::kLoadMergedOnly || (count == 1 && file.GetSublayerName(0).empty())) return -1;
  if (e.Sublayer->Name[0] == '\0') return -2;
  for (std::uint32_t s = 0; s < count; ++s)
    if (IsSameSublayerName(file.GetSublayerName(s), e.Sublayer->Name)) return static_cast<int>(s);
  return -2;
}

}  // namespace

int ConvertInfo::ReloadImages(std::int32_t all, ImageLoadHost& host) {
  VlxErrorLog* log = VlxErrorLog::Instance();
  VlxErrorLog::ErrorLogStack scope("ReloadImages");
  std::uint32_t maxWidth = 0, maxHeight = 0;
  host.GetMaxTextureSize(&maxWidth, &maxHeight);
  LoadingDialogShown dialog(host);

  std::vector<Entry> entries;
  for (Sublayer* sub : GetUsedSublayers()) {
    Entry e;
    e.Sublayer = sub;
    e.File = sub->Owner;
    e.OldWidth = sub->Owner->Width;
    e.OldHeight = sub->Owner->Height;
    entries.push_back(e);
  }
  log->Log(6, "NumberSurfaces = %d", static_cast<int>(entries.size()));

  // Which files changed.
  Outcome outcome;
  int toReload = 0;
  const std::string projectFile = host.GetProjectFileName() ? host.GetProjectFileName() : "";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    if (e.File->FileName[0] == '\0' || e.Reloaded != 1) continue;
    VlxErrorLog::ErrorLogStack check("CheckModification");
    log->Log(6, "FileNameInProjectFile = %s", e.File->FileName);
    log->Log(6, "LayerName = %s", e.Sublayer->Name);
    log->Log(6, "Reloaded = %d", static_cast<int>(e.Reloaded));
    std::string path = e.File->FileName;
    if (!Exists(path) && !projectFile.empty()) {
      const std::string beside = FolderOf(projectFile) + "/" + BaseNameOf(path);
      if (Exists(beside)) path = beside;
    }
    log->Log(6, "FileNameUsed = %s", path.c_str());
    FILETIME creation{}, lastWrite{};
    if (FAILED(GetFileTimes(path.c_str(), &creation, &lastWrite))) {
      // Gone: the entry keeps what it has.
      outcome.Fail(e.File->FileName);
      continue;
    }
    log->Log(6, "GetFileTime = %d", 1);
    LogTime("PrevLoadedTime = %s", e.File->LastWriteTime);
    LogTime("FileOnDiskTime = %s", lastWrite);
    if (!all && CompareFileTime(&lastWrite, &e.File->LastWriteTime) == 0) {
      log->Log(6, "Date Time is idential, not need reload");
      continue;
    }
    for (std::size_t j = i; j < entries.size(); ++j) {
      Entry& other = entries[j];
      if (other.Reloaded != 1 || std::strcmp(other.File->FileName, e.File->FileName) != 0) continue;
      if (j == i) {
        log->Log(6, "Switch bReloaded From %d to %d, because different time", 1, 0);
      } else {
        log->Log(6, "Switch bReloaded From %d to %d, because Similar = %s, LayerName = %s, Index = %d", 1, 0,
                 other.File->FileName, other.Sublayer->Name, static_cast<int>(j));
      }
      other.Reloaded = 0;
      other.PathUsed = path;
      other.CreationTime = creation;
      other.LastWriteTime = lastWrite;
      outcome.fileFailed.emplace(other.File, false);
      ++toReload;
    }
  }
  log->Log(6, "nNumberToReload = %d", toReload);
  {
    VlxErrorLog::ErrorLogStack enumeration("FullEnumSurfacessBegin");
    LogEntries(entries);
  }
  VlxProgressIndicator& progress = host.GetProcessingProgress();
  progress.SetProgress(0.0f);
  host.ShowProcessingProgress(progress.GetProgress());

  // Reading, one reader per run of entries of one file.
  VlxErrorLog::ErrorLogStack loop("ReloadWhile");
  std::unique_ptr<SVImageFile> reader;
  int c = -1;
  int done = 0;
  for (;;) {
    {
      VlxErrorLog::ErrorLogStack enumeration("FullEnumSurfacess");
      LogEntries(entries);
    }
    if (c < 0) {
      c = FirstPending(entries);
      log->Log(6, "SelectNotReloadedIndex = %d", c);
      if (c < 0) break;
      const std::uint32_t kind = entries[c].File->LoadKind;
      reader = std::make_unique<SVImageFile>(kImageWholeLoadLimit, kind != kLoadEachSublayer ? 1 : 0,
                                             kind == kLoadMergedOnly ? 1 : 0);
      if (FAILED(reader->Open(entries[c].PathUsed.c_str(), nullptr)) || reader->GetSublayerCount() == 0) {
        log->Log(6, "Switch bReloaded From %d to %d, because Open FAIL = %s", 0, 1, entries[c].PathUsed.c_str());
        // Every entry of this file fails the same way.
        for (int i = c; i >= 0; i = NextFromSameReader(entries, i)) {
          entries[i].Reloaded = 1;
          outcome.fileFailed[entries[i].File] = true;
          outcome.Fail(entries[i].File->FileName);
        }
        reader.reset();
        c = -1;
        continue;
      }
      log->Log(6, "Read OK = %s", entries[c].PathUsed.c_str());
    }
    Entry& e = entries[c];
    const int n = ChooseLayer(*reader, e);
    if (n == -2) {
      log->Log(6, "LayerIndex = %d", -1);
      log->Log(6, "Switch bReloaded From %d to %d, because LayerIndex == -1", 0, 1);
      e.Reloaded = 1;
      outcome.Fail(std::string(e.File->FileName) + ": " + e.Sublayer->Name);
      const int next = NextFromSameReader(entries, c);
      log->Log(6, "nIndexInSameFile = %d", next);
      if (next < 0) reader.reset();
      c = next;
      continue;
    }
    log->Log(6, "LayerName = %s, LayerIndexInFile = %d", e.Sublayer->Name, n);

    // Read the new pixels and make their texture on the side; the old ones
    // stay until everything is in hand.
    HRESULT hr;
    bool textureFailed = false;
    {
      VlxErrorLog::ErrorLogStack start("StartReload");
      const std::uint32_t kind = e.File->LoadKind;
      const std::uint32_t s = n < 0 ? 0 : static_cast<std::uint32_t>(n);
      const SublayerPlacement place = PlaceSublayer(*reader, s, kind);
      std::unique_ptr<TextureCache> pixels;
      std::uint32_t fullyTransparent = 0;
      _VlxTexture* texture = nullptr;
      hr = AllocateSublayerPixels(VideoManager, MakeSublayerCacheName(host.GetTempFolder(), CacheFileCounter++, static_cast<std::int32_t>(s)),
                                  place.Width, place.Height, maxWidth, maxHeight, reader->GetPixelKind(), &pixels);
      if (SUCCEEDED(hr)) hr = ReadSublayerPixels(*reader, s, kind, place, *pixels);
      if (SUCCEEDED(hr)) hr = PrepareSublayerPixels(*pixels, false, &fullyTransparent);
      if (SUCCEEDED(hr)) {
        hr = pixels->CreateTexture(&texture);
        textureFailed = FAILED(hr);
      }
      if (SUCCEEDED(hr)) {
        Sublayer* sub = e.Sublayer;
        if (reader->GetWidth() != e.OldWidth || reader->GetHeight() != e.OldHeight) {
          e.Changed = 1;
          e.File->Width = reader->GetWidth();
          e.File->Height = reader->GetHeight();
        }
        if (std::memcmp(sub->Bounds, place.Bounds, sizeof sub->Bounds) != 0 || sub->Width != place.Width ||
            sub->Height != place.Height) {
          e.Changed = 1;
          std::memcpy(sub->Bounds, place.Bounds, sizeof sub->Bounds);
        }
        sub->OffsetX = place.X;
        sub->OffsetY = place.Y;
        sub->Width = place.Width;
        sub->Height = place.Height;
        for (Layer* layer : GetAllLayers()) {
          for (Surface* surface = layer->Surfaces->Next; surface; surface = surface->Next)
            if (surface->Image == sub) layer->ReleaseHeightMapTexture();
        }
        sub->Release();
        sub->Pixels = std::move(pixels);
        sub->Texture = texture;
        sub->FullyTransparent = fullyTransparent;
        // The pixels stored in the project file are no longer these.
        sub->ProjectDataOffset = Sublayer::kNotStored;
      }
    }
    if (textureFailed) {
      ShowImageCodeMessage(host, "message_error_creating_texture", hr);
      return 0;
    }
    if (hr == E_OUTOFMEMORY) {
      ShowImageCodeMessage(host, "message_error_out_of_memory", E_OUTOFMEMORY);
      break;
    }
    if (FAILED(hr)) {
      outcome.fileFailed[e.File] = true;
      outcome.Fail(e.File->FileName);
    } else {
      host.OnImageReloaded(e.Sublayer);
    }
    log->Log(6, "Switch bReloaded From: %d to %d adter normal reload", 0, 1);
    e.Reloaded = 1;
    ++done;
    progress.SetProgress(static_cast<float>(done) / static_cast<float>(std::max(toReload, 1)));
    host.ShowProcessingProgress(progress.GetProgress());
    const int next = NextFromSameReader(entries, c);
    log->Log(6, "nIndexInSameFile AfterReload Check = %d", next);
    if (next < 0) reader.reset();
    c = next;
    log->Log(6, "nIndexNotReloaded AfterReload Check = %d", FirstPending(entries));
  }
  loop.Leave();
  reader.reset();

  {
    RecordingPaused paused(host);
    for (const Entry& e : entries) {
      if (!e.Changed) continue;
      for (Layer* layer : GetAllLayers()) {
        for (Surface* surface = layer->Surfaces->Next; surface; surface = surface->Next) {
          if (surface->Image != e.Sublayer) continue;
          SetLayerPixelSizeFromSurfaces(layer);
          ResetSurfacePlacement(surface, layer);
          FitLayerToPhoto(layer, surface);
        }
      }
    }
  }

  // A file read without a failure counts as loaded at its new time; one
  // that failed, or was left pending, is tried again next time.
  for (const Entry& e : entries) {
    if (e.Reloaded == 0) outcome.fileFailed[e.File] = true;
  }
  for (const Entry& e : entries) {
    auto it = outcome.fileFailed.find(e.File);
    if (it == outcome.fileFailed.end() || it->second) continue;
    e.File->CreationTime = e.CreationTime;
    e.File->LastWriteTime = e.LastWriteTime;
  }
  dialog.Hide();
  if (!outcome.notReloaded.empty()) {
    std::string list;
    for (const std::string& name : outcome.notReloaded) list += (list.empty() ? "" : "\n") + name;
    ShowImageMessage(host, "message_error_images_not_reloaded", list.c_str());
  }
  if (History* history = GetHistory()) history->Clear();
  return 1;
}
