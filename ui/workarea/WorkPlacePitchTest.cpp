// The pitch-test sheet: stretched over the photo as the work area's
// picture while the pitch-test window is open, or rendered tile by tile at
// 720 dpi into its file and the model's pitch-test result list.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "convert/EngineText.h"
#include "convert/PitchTestRender.h"
#include "convert/ResultStaging.h"
#include "convert/ResultWriter.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "model/HistoryGroup.h"
#include "render/VlxEffect.h"
#include "render/VlxRenderToTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "ui/workarea/LineRender.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceGUI.h"
#include "ui/workarea/WorkPlaceHost.h"

namespace {

// The 90 x 140 mm photo at 720 dpi.
constexpr std::uint32_t kPageShort = 2552, kPageLong = 3969;
// The resolution tag written into the sheet's TIFF on both axes; kPageShort and kPageLong are the
// photo's 90 and 140 mm at this dpi, rounded up (90 / 25.4 * 720 = 2551.2 gives 2552).
constexpr std::uint32_t kSheetDpi = 720;
// kWhite clears the target for RGB passes; kNoInk is opaque black, zero in every colour channel,
// which CMYK passes use so that untouched texels read back as no ink.
constexpr std::uint32_t kWhite = 0xFFFFFFFF, kNoInk = 0xFF000000;

// A 4x4 matrix that scales x and y and leaves z and w alone; it stretches a unit quad over the
// photo's W x H.
VlxMatrix Scaling(float x, float y) { return VlxMatrix(x, 0, 0, 0, 0, y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// A fresh file in the private temporary folder, made exclusively, named
// after the process as the sheet always was ("p<pid>_..._pt.tif"). Empty
// when none can be made.
std::string MakeTemporarySheetName(const char* folder) {
  // The pid modulo 10000 keeps at most four digits; mkstemps replaces the six X's, and its suffix
  // length of 7 skips "_pt.tif" so the X's are found in front of it.
  std::string pattern = std::string(folder) + "/p" + std::to_string(getpid() % 10000) + "_XXXXXX_pt.tif";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), 7);
  if (fd < 0) return std::string();
  // Only the descriptor is closed: the empty file stays as a placeholder that reserves the name
  // until the sheet is written, or until GeneratePitchTest unlinks it after a failed write.
  close(fd);
  return std::string(name.data());
}

}  // namespace

// Returns 0 and leaves the sheet fields unset when the photo has no size, the tile is zero, or the
// lens orientation is neither vario nor stereo; stereo swaps the sheet's millimetre sides and the
// two dpi axes relative to vario.
int WorkPlace::GetPitchTestPage(std::uint32_t tile, PitchTestPage* page) const {
  const std::uint32_t W = Model->GetPhotoWidthMm(), H = Model->GetPhotoHeightMm();
  if (W == 0 || H == 0 || tile == 0) return 0;
  const bool landscape = Model->HorizontalPhoto != 0;
  page->width = landscape ? kPageLong : kPageShort;
  page->height = landscape ? kPageShort : kPageLong;
  page->tile = tile;
  // Ceiling division: width 3969 with tile 1024 gives (3969 + 1023) / 1024 = 4 columns, the last
  // only 897 pixels wide.
  page->columns = (page->width + tile - 1) / tile;
  page->rows = (page->height + tile - 1) / tile;
  if (Model->LenseOrientation == ConvertInfo::kLenseVario) {
    page->sheetWidth = W;
    page->sheetHeight = H;
    page->dpiX = Model->ResolutionAlong;
    page->dpiY = Model->Resolution;
  } else if (Model->LenseOrientation == ConvertInfo::kLenseStereo) {
    page->sheetWidth = H;
    page->sheetHeight = W;
    page->dpiX = Model->Resolution;
    page->dpiY = Model->ResolutionAlong;
  } else {
    return 0;
  }
  page->colourMode = Application->GetICMMode() == 1 ? ResultWriter::kColourCMYK : ResultWriter::kColourRGB;
  return 1;
}

HRESULT WorkPlace::DrawPitchTestPreview() {
  float W = 0, H = 0;
  GetPhotoSize(&W, &H);
  PitchTestPage page{};
  _VlxTexture* target = GetPreviewTarget();
  // The tile size only has to be non-zero here; the preview draws the whole sheet into the target
  // in one call.
  if (!PitchTest || !target || !GetPitchTestPage(kPreviewTargetSize, &page)) return E_FAIL;
  WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
  const int type = gui ? gui->GetPitchTestType() : PitchTestRender::kTypeNormal;

  VlxMatrix view, world;
  GetViewMatrix(&view, nullptr, nullptr);
  GetWorldMatrix(&world);
  const VlxMatrix identity = VlxMatrix::Identity();
  VideoManager->SetTransform(VLX_TRANSFORM_VIEW, &view);
  VideoManager->SetTransform(VLX_TRANSFORM_PROJECTION, &identity);
  // This world push is balanced by the pop at the end; no return lies between them.
  VideoManager->PushWorldMatrix(&world, 1, nullptr);
  VlxTextureDesc desc{};
  target->GetDesc(0, &desc);
  {
    // The scope closes before the target is sampled as a texture below. Picture size and tile size
    // are both the target's, at offset 0, 0, so the whole sheet fits one tile, always in RGB
    // whatever the ICM mode.
    VlxRenderToTexture scope(VideoManager, target->GetNativeTexture(), nullptr, 0, 0);
    scope.Begin();
    VideoManager->Clear(VLX_CLEAR_TARGET, kWhite, 1.0f, 0);
    PitchTest->Render(1, Model->LenseOrientation == ConvertInfo::kLenseStereo, page.sheetWidth, page.sheetHeight,
                      Model->Resolution, Model->ResolutionAlong, desc.width, desc.height, desc.width, desc.height, 0, 0,
                      type, ResultWriter::kColourRGB, 0);
    scope.End();
  }
  if (_VlxEffect* bg = Application->GetTransparentBGEffect()) {
    const VlxMatrix photo = Scaling(W, H);
    VideoManager->PushWorldMatrix(&photo, 1, nullptr);
    // The photo scaling is pushed with identity on top, and both are popped after the quad,
    // restoring the matrix stack to the world pushed earlier.
    VideoManager->PushWorldMatrix(&identity, 1, nullptr);
    bg->SetTexture("texBG", target);
    const D3DXVECTOR4 unit{1, 1, 0, 0};
    bg->SetVector("fScaleTexture", &unit);
    DrawQuad(bg, nullptr, nullptr);
    // The effect would otherwise keep the target alive through a reset.
    bg->SetTexture("texBG", nullptr);
    VideoManager->PopWorldMatrix(nullptr);
    VideoManager->PopWorldMatrix(nullptr);
  }
  // An opaque black frame centred on the photo rectangle and as large as it.
  if (Lines) Lines->DrawFrame(VlxVector3(W / 2, H / 2, 0), VlxVector3(W, H, 0), 0xFF000000);
  VideoManager->PopWorldMatrix(nullptr);
  return S_OK;
}

// Renders the sheet tile by tile into the preview target and copies each tile into buffer, which
// must hold width * height * bytes. CMYK needs two passes per tile: the first for C, M, Y and the
// second for K.
HRESULT WorkPlace::RenderPitchTestPage(const PitchTestPage& page, std::uint8_t* buffer) {
  _VlxTexture* target = GetPreviewTarget();
  if (!PitchTest || !target) return E_FAIL;
  WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
  const int type = gui ? gui->GetPitchTestType() : PitchTestRender::kTypeNormal;
  const bool rotated = Model->LenseOrientation == ConvertInfo::kLenseStereo;
  const std::uint32_t t = page.tile;
  const std::uint32_t bytes = page.colourMode == ResultWriter::kColourCMYK ? 4 : 3;
  const std::uint32_t passes = page.colourMode == ResultWriter::kColourCMYK ? 2 : 1;
  std::vector<std::uint8_t> tile(std::size_t{t} * t * 4);
  for (std::uint32_t r = 0; r < page.rows; ++r)
    for (std::uint32_t c = 0; c < page.columns; ++c)
      for (std::uint32_t p = 0; p < passes; ++p) {
        {
          VlxRenderToTexture scope(VideoManager, target->GetNativeTexture(), nullptr, 0, 0);
          scope.Begin();
          // RGB passes start white; CMYK passes start with no ink, so the channels hold ink
          // amounts.
          VideoManager->Clear(VLX_CLEAR_TARGET, passes == 1 ? kWhite : kNoInk, 1.0f, 0);
          std::uint32_t pictureWidth = page.width, pictureHeight = page.height;
          std::int32_t x = static_cast<std::int32_t>(c * t), y = static_cast<std::int32_t>(r * t);
          if (rotated) {
            // The picture is the page turned a quarter.
            pictureWidth = page.height;
            pictureHeight = page.width;
            // Page row r maps to picture columns counted from the right, and subtracting the
            // overhang rows * t - height lines the partial last row up with picture column 0. For
            // height 3969 and t 1024: 4 rows, overhang 127; r 0 gives x 2945, r 3 gives x -127.
            x = static_cast<std::int32_t>((page.rows - r - 1) * t) - static_cast<std::int32_t>(page.rows * t - page.height);
            y = static_cast<std::int32_t>(c * t);
          }
          const HRESULT hr = PitchTest->Render(0, rotated, page.sheetWidth, page.sheetHeight, Model->Resolution,
                                               Model->ResolutionAlong, pictureWidth, pictureHeight, t, t, x, y, type,
                                               page.colourMode, static_cast<int>(p));
          scope.End();
          // The result is checked only after End, so the render-to-texture scope is closed before
          // any return.
          if (FAILED(hr)) return hr;
        }
        const HRESULT hr = ReadTargetPixels(target, t, t, tile.data());
        if (FAILED(hr)) return hr;
        // Texels are B, G, R, A. RGB pages take R, G, B; CMYK pages take
        // the ink of C, M, Y (red, green, blue) from the first pass and K
        // (red) from the second.
        const std::uint32_t cw = std::min(t, page.width - c * t), ch = std::min(t, page.height - r * t);
        for (std::uint32_t j = 0; j < ch; ++j) {
          const std::uint8_t* texel = tile.data() + std::size_t{j} * t * 4;
          std::uint8_t* out = buffer + ((std::size_t{r} * t + j) * page.width + std::size_t{c} * t) * bytes;
          for (std::uint32_t i = 0; i < cw; ++i, texel += 4, out += bytes) {
            // The second pass writes only the K byte; the first pass has already filled C, M and Y
            // of the same pixels.
            if (p == 1) {
              out[3] = texel[2];
            } else {
              out[0] = texel[2];
              out[1] = texel[1];
              out[2] = texel[0];
            }
          }
        }
      }
  // Progress is reported once, at completion.
  Application->OnRenderProgress(1.0f);
  return S_OK;
}

HRESULT WorkPlace::WritePitchTestSheet(const PitchTestPage& page, const std::uint8_t* buffer, const char* path) {
  // A counter kept across calls gives each write its own staging number.
  static std::uint32_t runs = 0;
  ResultStaging staging(0x70000000u + ++runs);
  {
    ResultWriter writer(ResultWriter::kTiff, path, page.width, page.height, page.tile, kSheetDpi, kSheetDpi, 1,
                        Application->GetTitle(), page.colourMode, &staging);
    HRESULT hr = writer.Create();
    const std::uint32_t bytes = page.colourMode == ResultWriter::kColourCMYK ? 4 : 3;
    const int pitch = static_cast<int>(page.width * bytes);
    // Rows go to the writer in bands of one tile: height 2552 with tile 1024 gives bands 0-1024,
    // 1024-2048 and 2048-2552. The loop stops at the first failure.
    for (std::uint32_t y = 0; SUCCEEDED(hr) && y < page.height; y += page.tile) {
      const std::uint32_t y1 = std::min(page.height, y + page.tile);
      hr = writer.WriteRows(buffer + std::size_t{y} * static_cast<std::size_t>(pitch), pitch, 0, static_cast<int>(y),
                            static_cast<int>(page.width), static_cast<int>(y1));
    }
    // Finish runs even after a failed write, and its error is preferred; without an error code it
    // becomes E_FAIL. Returning before Commit leaves the staged output uncommitted.
    if (!writer.Finish()) return FAILED(writer.GetError()) ? writer.GetError() : E_FAIL;
    if (FAILED(hr)) return hr;
  }
  return staging.Commit();
}

// Fills the used part of the image's preview texture by nearest sampling of the rendered buffer,
// converting CMYK ink to light.
HRESULT WorkPlace::UpdateResultPreview(ResultFile::Image* image, const PitchTestPage& page, const std::uint8_t* buffer) {
  _VlxTexture* preview = nullptr;
  std::uint32_t stepsX = 0, stepsY = 0;
  HRESULT hr = image->GetPreviewTexture(&preview, &stepsX, &stepsY);
  if (FAILED(hr)) return hr;
  if (!preview || stepsX == 0 || stepsY == 0) return E_FAIL;
  VlxTextureDesc desc{};
  hr = preview->GetDesc(0, &desc);
  if (FAILED(hr)) return hr;
  const VlxVector3 used = image->GetPreviewTextureScale();
  const std::uint32_t uw = std::min(desc.width, static_cast<std::uint32_t>(used.x * static_cast<float>(desc.width)));
  const std::uint32_t uh = std::min(desc.height, static_cast<std::uint32_t>(used.y * static_cast<float>(desc.height)));
  VlxLockedRect locked{};
  hr = preview->LockRect(0, &locked, nullptr);
  if (FAILED(hr)) return hr;
  const bool cmyk = page.colourMode == ResultWriter::kColourCMYK;
  const std::size_t bytes = cmyk ? 4 : 3;
  // Ink to light: 255 less the ink, darkened by the black.
  auto light = [](int ink, int k) { return static_cast<std::uint8_t>((65280 - ink * (255 - k) - 256 * k) >> 8); };
  for (std::uint32_t y = 0; y < uh; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(static_cast<std::uint8_t*>(locked.bits) + std::int64_t{y} * locked.pitch);
    // Each preview texel spans tile / steps page pixels and samples its centre: tile 1024 with 64
    // steps gives 16 rows per texel, so texel 0 reads row 8. The result is clamped to the last
    // row.
    const std::uint32_t py = std::min(page.height - 1, static_cast<std::uint32_t>((y + 0.5) * page.tile / stepsY));
    for (std::uint32_t x = 0; x < uw; ++x) {
      const std::uint32_t px = std::min(page.width - 1, static_cast<std::uint32_t>((x + 0.5) * page.tile / stepsX));
      const std::uint8_t* p = buffer + (std::size_t{py} * page.width + px) * bytes;
      std::uint8_t* t = row + std::size_t{x} * 4;
      if (cmyk) {
        // Texels are stored B, G, R, so blue is lit by yellow ink and red by cyan.
        t[0] = light(p[2], p[3]);
        t[1] = light(p[1], p[3]);
        t[2] = light(p[0], p[3]);
      } else {
        t[0] = p[2];
        t[1] = p[1];
        t[2] = p[0];
      }
      // Alpha is always opaque.
      t[3] = 255;
    }
  }
  return preview->UnlockRect(0);
}

// Builds a new one-image list for the sheet, fits it to the printer as one undo step, then
// installs it in the model and registers the pitch-test print type again.
void WorkPlace::ReplacePitchTestList(const PitchTestPage& page, const std::uint8_t* buffer, const char* path,
                                     bool temporary) {
  // The list's offset is the model's own PageOffsets slot, so the history element below points
  // into the model.
  auto list = std::make_unique<ResultFile>(&Model->PageOffsets[ConvertInfo::kPitchTest]);
  const char* title = temporary ? EngineText("gui_print_type_pitch_test") : path;
  ResultFile::Image* image =
      list->AddImage(Application->GetConvertApplication(), VideoManager, path, title, temporary ? 1 : 0, page.width,
                     page.height, page.dpiX, page.dpiY, page.tile, page.tile, Model->LenseOrientation,
                     Model->GetLenseSize(), page.colourMode);
  // Without a preview the print view shows the sheet's place only; the
  // sheet itself is complete.
  UpdateResultPreview(image, page, buffer);
  // The offset is captured before FitToPrinter, so the history element holds both the old and the
  // fitted value.
  VlxVector3 before;
  list->GetPageOffset(&before);
  image->FitToPrinter(Application->GetCurrentPrinter(), nullptr);
  if (History* history = Application->GetHistory()) {
    WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
    auto step = std::make_unique<HistoryGroup>();
    step->Append(std::make_unique<HistoryElementNumber<VlxVector3>>(
        list->GetPageOffsetPointer(), before, *list->GetPageOffsetPointer(), gui ? gui->GetHistoryCallback() : nullptr,
        HistoryElementTemplateCB::kPageOffset));
    history->AddGroup(std::move(step), 0);
  }
  Model->SetResultFile(ConvertInfo::kPitchTest, std::move(list));
  Application->RemovePitchTestPrintType();
  Application->AddPitchTestPrintType();
}

void WorkPlace::ShowPitchTestError(HRESULT hr) {
  WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
  if (!gui) return;
  char text[1024];
  // A full disk gets the plain message; out of memory and every other code are formatted together
  // with the code.
  if (hr == STG_E_MEDIUMFULL)
    std::snprintf(text, sizeof text, "%s", EngineText("message_error_out_of_disk_space"));
  else if (hr == E_OUTOFMEMORY)
    EngineFormatInt(text, sizeof text, "message_error_out_of_memory", static_cast<int>(hr));
  else
    EngineFormatInt(text, sizeof text, "message_error_unknown_process_error", static_cast<int>(hr));
  gui->ShowMessage(EngineText("message_text_error"), text);
}

HRESULT WorkPlace::GeneratePitchTest(int toFile) {
  // With toFile 0 only the preview is drawn: nothing is written and the list stays.
  if (!toFile) return DrawPitchTestPreview();

  std::string name;
  // A name is used only when the first save flag is set; an empty name means a temporary file.
  if (Model->SaveFlags[0]) name = Model->OutputFileNames[0];
  const bool temporary = name.empty();
  WorkPlaceGUI* gui = Application->GetWorkPlaceGUI();
  // A file used by a queued print job is refused before the processing dialog opens and before
  // anything is written.
  if (!temporary && Application->IsPrintTaskQueued(name.c_str())) {
    if (gui) {
      char text[1024];
      std::snprintf(text, sizeof text, EngineText("message_error_cannot_write_used_file"), name.c_str());
      gui->ShowMessage(EngineText("message_text_error"), text);
    }
    return E_FAIL;
  }

  if (gui) gui->ShowGenerateProcessingDialog();
  Application->OnRenderProgress(0.0f);
  HRESULT hr = S_OK;
  PitchTestPage page{};
  _VlxTexture* target = GetPreviewTarget();
  VlxTextureDesc desc{};
  // The tile size is the preview target's height, so each tile fills the target.
  if (!target || FAILED(target->GetDesc(0, &desc)) || !GetPitchTestPage(desc.height, &page)) hr = E_FAIL;
  std::unique_ptr<std::uint8_t[]> buffer;
  if (SUCCEEDED(hr)) {
    const std::size_t bytes = page.colourMode == ResultWriter::kColourCMYK ? 4 : 3;
    // Allocation uses nothrow, so a sheet too large for memory becomes E_OUTOFMEMORY instead of an
    // exception.
    buffer.reset(new (std::nothrow) std::uint8_t[std::size_t{page.width} * page.height * bytes]);
    if (!buffer) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) hr = RenderPitchTestPage(page, buffer.get());
  // The temporary name is reserved only after rendering succeeds, so a render failure leaves no
  // placeholder behind.
  if (SUCCEEDED(hr) && temporary) {
    name = MakeTemporarySheetName(Application->GetTempFolder().c_str());
    if (name.empty()) hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) {
    hr = WritePitchTestSheet(page, buffer.get(), name.c_str());
    // The placeholder that reserved the temporary name goes with a failure.
    if (FAILED(hr) && temporary) unlink(name.c_str());
  }
  // The list, the print type and the history change only on success; after a failure the previous
  // sheet's list and undo steps stay.
  if (SUCCEEDED(hr)) ReplacePitchTestList(page, buffer.get(), name.c_str(), temporary);
  // The dialog is hidden on every path that reaches here, before any error message is shown.
  if (gui) gui->HideGenerateProcessingDialog();
  if (FAILED(hr)) ShowPitchTestError(hr);
  return hr;
}
