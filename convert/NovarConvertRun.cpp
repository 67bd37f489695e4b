// One whole generation run: layout, targets, scaled caches, every variant
// of the replacing layers rendered tile by tile, written under private
// staging names and put in place, with its result list and undo step, only
// once the whole run has succeeded.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "convert/EngineText.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/OutputLayouts.h"
#include "convert/ResultFile.h"
#include "convert/ResultFileName.h"
#include "convert/ResultNameList.h"
#include "convert/ResultStaging.h"
#include "convert/ResultWriter.h"
#include "framework/VlxErrorLog.h"
#include "framework/VlxPixelType.h"
#include "framework/VlxPrinter.h"
#include "framework/VlxPrinterQueue.h"
#include "framework/VlxProgressIndicator.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfoHost.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "model/HistoryGroup.h"
#include "platform/shell/ShellExecute.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxVertexBuffer.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace {

// Numbers the runs of this process, so that no two runs share a temporary
// result name or a staging name.
std::atomic<std::uint32_t> g_runCounter{0};

constexpr int kShowNormal = 1;

// Turns `count` pixels of R, G, B at the start of `pixels` into C, M, Y, K
// in place (the buffer holds 4 bytes a pixel), with the framework's
// RgbToCmyk. Backwards, so that no pixel is overwritten before it is read.
void LightToInks(std::uint8_t* pixels, std::size_t count) {
  for (std::size_t i = count; i-- > 0;) {
    const std::uint8_t* rgb = pixels + i * 3;
    const BYTE bgra[4] = {rgb[2], rgb[1], rgb[0], 255};
    BYTE kymca[5];
    RgbToCmyk(kymca, bgra);
    std::uint8_t* cmyk = pixels + i * 4;
    cmyk[0] = kymca[3];
    cmyk[1] = kymca[2];
    cmyk[2] = kymca[1];
    cmyk[3] = kymca[0];
  }
}

// The print-panel text of a printable output type.
const char* PrintTypeText(std::uint32_t type) {
  switch (type) {
    case ConvertInfo::kOutputLensPrint: return "gui_print_type_for_lense";
    case ConvertInfo::kOutputAnagliph: return "gui_print_type_anagliph";
    case ConvertInfo::kOutputViewDirect: return "gui_print_type_view_direct";
    case ConvertInfo::kOutputViewCross: return "gui_print_type_view_cross";
    case ConvertInfo::kOutputStereoscope: return "gui_print_type_stereoscope";
    default: return "";
  }
}


}  // namespace

// What a run holds until it ends; the destructor is the clean-up of every
// path: caches, targets, the current job, pixels, and whatever of the new
// results was not committed (staged files deleted, the model's page offset
// put back).
struct NovarConvert::RunState {
  RunState(NovarConvert* engine, std::uint32_t outputType) : engine(engine), staging(++g_runCounter) {
    tiles.resize(outputType == ConvertInfo::kOutputLensPrint ? NovarConvertJob::kLensPrintTiles
                 : outputType == ConvertInfo::kOutputAnagliph ? 1
                                                               : 0);
    job.Format = &format;
    job.Items = items;
    job.Tiles = tiles.empty() ? nullptr : tiles.data();
    job.Progress = &progress;
  }
  ~RunState() {
    if (engine->m_currentJob == &job) {
      engine->ReleaseCachedSurfaces();
      engine->ReleaseProcessingVideoData();
      engine->ReleaseSystemTextures();
      engine->m_currentJob = nullptr;
    }
    job.BorderTexture.Reset();
    job.BlackTexture.Reset();
    job.Pixels = nullptr;
    job.FirstOutputName = nullptr;
    if (pageOffset && !committed) *pageOffset = savedPageOffset;
    list.reset();  // before the staging: a list's temporary file is never a staged one
    staging.Discard();
  }
  // Reports the run's overall progress to the callbacks.
  void Report() { engine->NotifyProgress(progress.GetProgress()); }

  NovarConvert* engine;
  NovarConvertJob::OutputFormat format = {};
  NovarConvertJob::LayerItem items[NovarConvertJob::kMaxItems] = {};
  std::vector<NovarConvertJob::Tile> tiles;
  NovarConvertJob job;
  VlxProgressIndicator progress;
  std::vector<ConvertInfo::ReplaceStruct*> counters;
  std::vector<ResultName> names;
  ResultName firstName;
  std::vector<std::uint8_t> pixels;
  std::unique_ptr<HistoryGroup> undo;
  std::unique_ptr<ResultFile> list;
  VlxVector3* pageOffset = nullptr;
  VlxVector3 savedPageOffset{0, 0, 0};
  ResultStaging staging;
  std::vector<std::string> toOpen;
  bool committed = false;
};

void NovarConvert::ShowErrorWithName(const char* identifier, const char* name, HRESULT code) {
  char text[1024];
  EngineFormatTextCode(text, sizeof text, identifier, name, static_cast<std::uint32_t>(code));
  ShowError(text);
}

HRESULT NovarConvert::MakeResultFileName(const std::vector<ConvertInfo::ReplaceStruct*>* counters,
                                         std::uint32_t variantIndex, std::uint32_t variantCount,
                                         std::uint32_t imageIndex, std::uint32_t imageCount, std::uint32_t runNumber,
                                         ResultName* out) {
  NovarConvertGUI* gui = m_application ? m_application->GetConvertGUI() : nullptr;
  ResultFileNameRequest request;
  request.outputType = gui ? gui->GetGenerationType() : ConvertInfo::kOutputLensPrint;
  request.savedName = m_model ? m_model->GetOutputTargetName(request.outputType) : "";
  if (request.savedName.empty()) {
    const char* temp = m_application ? m_application->GetTempFolder() : nullptr;
    if (!temp || !*temp) return E_FAIL;
    request.tempFolder = temp;
  }
  request.processId = static_cast<std::int32_t>(::getpid());
  request.runNumber = runNumber;
  request.variantIndex = variantIndex;
  request.variantCount = variantCount;
  request.imageIndex = imageIndex;
  request.imageCount = imageCount;
  if (counters && m_application && m_application->GetAddLayerNamesToReplacingFiles() && m_model)
    request.layerNames = GetReplacingLayerNames(*m_model, *counters);
  ::MakeResultFileName(request, out);
  return 0;
}

HRESULT NovarConvert::ReadBackCmykPass(NovarConvertJob* job, const NovarConvertJob::Tile* tile) {
  const NovarConvertJob::OutputFormat& f = *job->Format;
  auto* direct = dynamic_cast<VlxVideoManagerDirectGraphics*>(m_videoManager);
  IDirect3DDevice9* device = direct ? direct->GetDevice() : nullptr;
  if (!device || !job->TileTarget || !job->ReadBackTexture || !job->Pixels) return D3DERR_DEVICENOTRESET;
  ComPtr<IDirect3DSurface9> target, readBack;
  HRESULT hr = job->TileTarget->GetSurfaceLevel(0, reinterpret_cast<IDirect3DSurface9**>(target.Out()));
  if (SUCCEEDED(hr)) hr = job->ReadBackTexture->GetSurfaceLevel(0, reinterpret_cast<IDirect3DSurface9**>(readBack.Out()));
  if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(target.Get(), readBack.Get());
  if (FAILED(hr)) return hr;
  const std::int64_t size = f.TileSize;
  const std::int64_t left = f.OutputType == ConvertInfo::kOutputAnagliph ? 0 : tile->Column * size;
  const std::int64_t top = f.OutputType == ConvertInfo::kOutputAnagliph ? 0 : tile->Row * size;
  const std::int64_t w = std::min<std::int64_t>(size, std::int64_t{f.OutputWidth} - left);
  const std::int64_t h = std::min<std::int64_t>(size, std::int64_t{f.OutputHeight} - top);
  if (w <= 0 || h <= 0) return 0;
  const RECT area{0, 0, LONG(w), LONG(h)};
  D3DLOCKED_RECT locked{};
  hr = job->ReadBackTexture->LockRect(0, &locked, &area, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  for (std::int64_t j = 0; j < h; ++j) {
    const auto* from = static_cast<const std::uint8_t*>(locked.pBits) + j * locked.Pitch;
    std::uint8_t* to = job->Pixels + ((top + j) * f.OutputWidth + left) * 4;
    for (std::int64_t k = 0; k < w; ++k, from += 4, to += 4) {
      if (job->PassKind == 4) {
        // The CMY pass carries the inks where blue, green and red go.
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
      } else {
        to[3] = from[2];  // the K pass carries black in the red place
      }
    }
  }
  job->ReadBackTexture->UnlockRect(0);
  return 0;
}

HRESULT NovarConvert::PrepareHeightMapCaches(NovarConvertJob* job) {
  if (!m_model->HasHeightMapLayer()) return 0;
  std::int32_t width = 0, height = 0;
  for (std::uint32_t i = 0; i < NovarConvertJob::kMaxItems; ++i) {
    const NovarConvertJob::LayerItem& item = job->Items[i];
    if (!item.SurfaceCount || item.Kind != NovarConvertJob::kKindHeightMap || !item.Layer) continue;
    const ConvertInfo::Surface* first = item.Layer->Surfaces->Next;
    if (!first || !first->Image) continue;
    const std::int32_t margin = static_cast<std::int32_t>(std::ceil(item.Layer->WorkShiftX)) + 3;
    const std::int32_t rows = first->Image->Height < 512 ? first->Image->Height : 512;
    width = std::max(width, first->Image->Width + 2 * margin);
    height = std::max(height, rows + 2 * margin);
  }
  job->HeightMapCacheWidth = width;
  job->HeightMapCacheHeight = height;
  if (width > 0 && height > 0) {
    const int colour = job->ColorMode == ResultWriter::kColourCMYK ? TextureCache::kCmykAlpha : TextureCache::kRgba;
    const int kinds[3] = {colour, TextureCache::kRgba, colour};
    const int heights[3] = {height, height, job->Format->TileSize};
    const int maxTexture = job->Format->MaxTextureSize;
    for (int c = 0; c < 3; ++c) {
      job->HeightMapCaches[c] =
          std::make_unique<TextureCache>(m_videoManager, "", width, heights[c], maxTexture, maxTexture, FALSE, kinds[c]);
      if (HRESULT hr = job->HeightMapCaches[c]->Allocate(FALSE); FAILED(hr)) return hr;
    }
  }
  // Position two floats, then one float of texture coordinate 0 (the
  // framework's type codes are Direct3D's plus one).
  const VlxVertexElement mesh[] = {{0, 0, 2, 1, 1, 0}, {0, 8, 1, 1, 6, 0}, VlxVertexElementEnd()};
  return m_videoManager->CreateVertexDeclaration(
      mesh, reinterpret_cast<_VlxVertexDeclaration**>(job->HeightMapDeclaration.Out()));
}

HRESULT NovarConvert::ProcessNewVariant() {
  VlxErrorLog::ErrorLogStack scope("NovarConvert::ProcessNewVariant");
  if (!m_application || !m_model) return E_FAIL;
  // An engine whose effects did not load cannot draw: refused before any
  // file or list is touched.
  if (!IsReady()) {
    ShowError(EngineText("message_error_effects_not_loaded"));
    return E_FAIL;
  }
  NovarConvertGUI* gui = m_application->GetConvertGUI();
  const std::uint32_t outputType = gui ? gui->GetGenerationType() : ConvertInfo::kOutputLensPrint;
  RunState run(this, outputType);
  NovarConvertJob& job = run.job;
  NovarConvertJob::OutputFormat& format = run.format;

  // Step 1-2: the layout.
  format.AntialiasingEnable = static_cast<std::uint8_t>(m_application->GetAntialiasingEnable() ? 1 : 0);
  format.ICM_mode = static_cast<std::uint8_t>(m_application->GetICMMode());
  if (HRESULT hr = MakeResultFileName(nullptr, 0, 1, 0, 1, run.staging.GetRunNumber(), &run.firstName); FAILED(hr)) {
    ShowError(EngineText("message_error_no_save_filename"));
    return hr;
  }
  job.FirstOutputName = &run.firstName;
  run.Report();
  run.progress.Push(0.1f);
  if (HRESULT hr = FillArrays(&job); FAILED(hr)) return hr;
  run.progress.SetProgress(1.0f);
  run.Report();
  run.progress.Pop();
  run.progress.Push(0.3f);

  // Step 3: targets. CMYK renders every tile twice: the inks of C, M and Y,
  // then K (PassKind 4, then 5), into 4 bytes a pixel.
  job.ColorMode = format.ICM_mode == 0 ? ResultWriter::kColourRGB
                  : format.ICM_mode == 1 ? ResultWriter::kColourCMYK
                                         : 0;
  if (!job.ColorMode) return E_INVALIDARG;
  // The anaglyph's formulas take light from the eyes (red from the left,
  // green and blue from the right): picking ink channels instead would mix
  // the wrong inks. A CMYK anaglyph is therefore rendered in RGB and its
  // page turned into inks once read back.
  const std::uint32_t resultColour = job.ColorMode;
  const bool inksFromLight =
      outputType == ConvertInfo::kOutputAnagliph && resultColour == ResultWriter::kColourCMYK;
  if (inksFromLight) job.ColorMode = ResultWriter::kColourRGB;
  format.PassCount = job.ColorMode == ResultWriter::kColourCMYK ? 2 : 1;
  m_currentJob = &job;
  if (HRESULT hr = CreateProcessingVideoData(); FAILED(hr)) return hr;

  // Step 4: the height-map caches of the job, when it has height maps.
  if (HRESULT hr = PrepareHeightMapCaches(&job); FAILED(hr)) return hr;

  // Step 5.
  if (HRESULT hr = CreateSystemTextures(); FAILED(hr)) return hr;
  if (HRESULT hr = CreatePitchTestTexture(&job); FAILED(hr)) return hr;

  // Step 6: variants and the scaled caches.
  const std::uint64_t variants = m_model->InitReplaceCounters(run.counters);
  if (variants > kMaxVariants) {
    char text[1024];
    EngineFormatText(text, sizeof text, "message_error_too_many_variants", std::to_string(variants).c_str());
    ShowError(text);
    return E_INVALIDARG;
  }
  if (variants == 0) return E_INVALIDARG;
  const std::uint32_t variantCount = static_cast<std::uint32_t>(variants);
  if (HRESULT hr = PrepareScaledTexturesToCacheFiles(&job); FAILED(hr)) return hr;
  for (std::unique_ptr<TextureCache>& cache : job.HeightMapCaches) cache.reset();
  job.HeightMapVertexBufferCache.clear();

  // Step 7.
  if (IsAborted()) return 0;
  run.Report();
  run.progress.Pop();
  run.progress.Push(0.6f);

  // Step 8: the image, 3 bytes a pixel in RGB, 4 (C, M, Y, K) in CMYK.
  const std::uint32_t bytesPerPixel = resultColour == ResultWriter::kColourCMYK ? 4 : 3;
  const std::uint64_t imageBytes = std::uint64_t(format.OutputWidth) * format.OutputHeight * bytesPerPixel;
  try {
    run.pixels.assign(imageBytes, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  job.Pixels = run.pixels.data();

  // Step 9: the new list and undo step. The model's list is replaced only
  // after the whole run succeeded.
  const bool printable = ConvertInfo::IsPrintableOutputType(outputType) != 0;
  if (printable) {
    run.undo = std::make_unique<HistoryGroup>();
    run.pageOffset = &m_model->PageOffsets[outputType];
    run.savedPageOffset = *run.pageOffset;
    run.list = std::make_unique<ResultFile>(run.pageOffset);
  }

  // Step 11: every name first; a file a queued print job still prints
  // refuses the whole run before anything is rendered.
  if (printable) {
    VlxPrinterQueue* queue = m_application->GetPrinterQueue();
    for (std::uint32_t m = 0; m < variantCount; ++m) {
      ResultName name;
      if (HRESULT hr = MakeResultFileName(&run.counters, m, variantCount, 0, format.ImagesPerVariant,
                                          run.staging.GetRunNumber(), &name);
          FAILED(hr))
        return hr;
      if (queue && queue->IsTaskQueued(name.Name.c_str())) {
        char text[1024];
        EngineFormatText(text, sizeof text, "message_error_cannot_write_used_file", name.Name.c_str());
        ShowError(text);
        m_model->ResetReplaceCounters(run.counters);
        return 0;
      }
      m_model->NextReplaceVariant(run.counters);
      run.names.push_back(name);
    }
    m_model->ResetReplaceCounters(run.counters);
  }

  // Step 12: every variant and image. The page and its files are the
  // result: a preview that cannot be made leaves the list entry without
  // one, and the run goes on.
  auto updatePreview = [this, &job](NovarConvertJob::Tile* tile, ResultFile::Image* image, const char* name) {
    if (const HRESULT hr = UpdateResultPreview(&job, tile, image); FAILED(hr))
      VlxErrorLog::Instance()->Log(VlxErrorLog::kErrorLevel, "The preview of %s could not be made: %08X", name,
                                   static_cast<unsigned>(hr));
  };
  VlxPrinter* printers = m_application->GetPrinter();
  VlxPrinter::Printer* printer = printers ? printers->GetCurrentPrinter() : nullptr;
  HistoryElementTemplateCB* undoCallback = m_model->Gui;
  const std::uint32_t tileCount = static_cast<std::uint32_t>(run.tiles.size());
  for (std::uint32_t m = 0; m < variantCount; ++m) {
    if (IsAborted()) return 0;
    run.progress.Push(0.9f);
    run.progress.Push(format.ImagesPerVariant ? 1.0f / float(format.ImagesPerVariant) : 1.0f);
    for (std::uint32_t v = 0; v < format.ImagesPerVariant; ++v) {
      ResultName name;
      if (printable) {
        name = run.names[m];
      } else if (HRESULT hr = MakeResultFileName(&run.counters, m, variantCount, v, format.ImagesPerVariant,
                                                 run.staging.GetRunNumber(), &name);
                 FAILED(hr)) {
        return hr;
      }
      const int kind = GetResultFileKind(name.Name.c_str());

      // The anaglyph, pairs, card and perspectives are laid out at 300 dpi:
      // printed at their real size.
      const std::uint32_t dpi = GetOutputTypeDpi(outputType);
      ResultFile::Image* image = nullptr;
      if (printable) {
        std::string title = name.Name;
        if (name.Temporary) {
          title = std::string(EngineText(PrintTypeText(outputType))) + "(" + name.Name + ")";
          if (variantCount > 1) {
            char number[16];
            std::snprintf(number, sizeof number, "[%02u]", m + 1);
            title += number;
          }
        }
        const double lensesPerInch = outputType == ConvertInfo::kOutputLensPrint ? m_model->GetLenseSize() : 0.0;
        image = run.list->AddImage(m_application, m_videoManager, name.Name.c_str(), title.c_str(), name.Temporary,
                                   format.OutputWidth, format.OutputHeight, dpi, dpi, format.TileSize,
                                   format.TileSize, m_model->LenseOrientation, lensesPerInch,
                                   kind == ResultWriter::kJps ? ResultWriter::kColourRGB : resultColour);
        const VlxVector3 before = *run.pageOffset;
        image->FitToPrinter(printer, nullptr);
        run.undo->Append(std::make_unique<HistoryElementNumber<VlxVector3>>(
            run.pageOffset, before, *run.pageOffset, undoCallback, HistoryElementTemplateCB::kPageOffset));
      }

      // The GIF is a screen image of the wiggle through the views, with a
      // writer of its own.
      if (outputType == ConvertInfo::kOutputGif) {
        if (HRESULT hr = WritePictureGif(&job, name.Name.c_str(), &run.staging); FAILED(hr)) {
          ShowErrorWithName("message_error_cannot_create_file", name.Name.c_str(), hr);
          return hr;
        }
        if (gui && gui->IsOpenWhenGeneratedChecked()) run.toOpen.push_back(name.Name);
        if (IsAborted()) return 0;
        continue;
      }

      ResultWriter writer(kind, name.Name.c_str(), format.OutputWidth, format.OutputHeight, format.TileSize, dpi, dpi, 1,
                          m_application->GetTitle(), resultColour, &run.staging);
      if (HRESULT hr = writer.Create(); FAILED(hr)) {
        ShowErrorWithName("message_error_cannot_create_file", name.Name.c_str(), hr);
        return hr;
      }

      run.progress.Push(1.0f / float(variantCount));
      for (std::uint32_t t = 0; t < tileCount; ++t) {
        NovarConvertJob::Tile* tile = &run.tiles[t];
        for (std::uint32_t pass = 0; pass < format.PassCount; ++pass) {
          job.PassKind = job.ColorMode == ResultWriter::kColourCMYK ? (pass == 0 ? 4 : 5) : 2;
          if (HRESULT hr = RenderTile(&job, tile); FAILED(hr)) return hr;
          const HRESULT hr =
              job.ColorMode == ResultWriter::kColourCMYK ? ReadBackCmykPass(&job, tile) : ReadBackTile(&job, tile);
          if (FAILED(hr)) return hr;
        }
        if (t + 1 == tileCount && inksFromLight) {
          LightToInks(job.Pixels, std::size_t(format.OutputWidth) * format.OutputHeight);
          job.ColorMode = resultColour;  // the preview reads the inks
        }
        if (t + 1 == tileCount && image) updatePreview(tile, image, name.Name.c_str());
        if (inksFromLight) job.ColorMode = ResultWriter::kColourRGB;
        run.progress.SetProgress(float(t + 1) / float(tileCount));
        run.Report();
        // A stop asked for while the tiles render ends the run after this
        // tile; nothing of the run is kept.
        if (IsAborted()) return 0;
      }
      // Pairs, card and perspectives have no tiles: their page is put
      // together from whole views.
      if (IsPictureOutputType(outputType)) {
        if (HRESULT hr = RenderPicturePage(&job, v); FAILED(hr)) return hr;
        if (image) updatePreview(nullptr, image, name.Name.c_str());
        run.progress.SetProgress(1.0f);
        run.Report();
        if (IsAborted()) return 0;
      }
      run.progress.Pop();

      const std::uint32_t rowBytes = format.OutputWidth * bytesPerPixel;
      const std::uint32_t band = format.TileSize ? format.TileSize : format.OutputHeight;
      for (std::uint32_t top = 0; top < format.OutputHeight; top += band) {
        const std::uint32_t bottom = top + band < format.OutputHeight ? top + band : format.OutputHeight;
        const HRESULT hr = writer.WriteRows(run.pixels.data() + std::size_t(top) * rowBytes, int(rowBytes), 0,
                                            int(top), int(format.OutputWidth), int(bottom));
        if (FAILED(hr)) {
          ShowErrorWithName("message_error_cannot_create_file", name.Name.c_str(), hr);
          return hr;
        }
      }
      if (!writer.Finish()) {
        const HRESULT hr = FAILED(writer.GetError()) ? writer.GetError() : E_FAIL;
        ShowErrorWithName("message_error_cannot_create_file", name.Name.c_str(), hr);
        return hr;
      }
      if (gui && gui->IsOpenWhenGeneratedChecked()) run.toOpen.push_back(name.Name);
    }
    run.progress.Pop();
    run.progress.Pop();
    run.progress.Push(0.1f);
    run.progress.SetProgress(1.0f);
    run.progress.Pop();
    m_model->NextReplaceVariant(run.counters);
    run.progress.SetProgress(float(m + 1) / float(variantCount));
    run.Report();
  }
  run.progress.Pop();

  // Step 13: every file of the run goes to its final name at once; only
  // then does the new list replace the old one.
  if (HRESULT hr = run.staging.Commit(); FAILED(hr)) {
    const std::vector<std::string> finals = run.staging.GetFinalPaths();
    ShowErrorWithName("message_error_cannot_create_file", finals.empty() ? "" : finals.front().c_str(), hr);
    return hr;
  }
  run.committed = true;
  if (printable) {
    m_application->RemovePrintType(static_cast<std::int32_t>(outputType));
    m_model->SetResultFile<ResultFile>(outputType, std::move(run.list));
    History* history = m_model->Application ? m_model->Application->GetHistory() : nullptr;
    if (history && run.undo->GetCount()) history->AddGroup(std::move(run.undo), 0);
    m_application->AddPrintType(static_cast<std::int32_t>(outputType));
  }
  for (const std::string& file : run.toOpen) ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, kShowNormal);
  return 0;
}
