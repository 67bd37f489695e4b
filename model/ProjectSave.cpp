/*
 * Saves the model as a project file. The table content is built in memory first: surface tables,
 * then layer tables, then group tables, with the root table last. Each surface's pixel-offset
 * record is left at zero and remembered as a PixelSlot. Pixel blocks are then written from the
 * layout's pixel-data offset on, either copied from the previous file when that is allowed or
 * enciphered from the image. Their offsets are patched into the content, which is enciphered and
 * written after the plain header, followed by the preview. Sub-layer offsets and the loaded
 * version change only after Commit succeeds.
 */
#include "model/ProjectSave.h"

#include <cstring>
#include <new>
#include <vector>

#include "framework/AesCipher.h"
#include "framework/VlxErrorLog.h"
#include "appframe/TextureCache.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/ProjectFileHost.h"
#include "model/ProjectFileWriter.h"
#include "model/ProjectMessages.h"
#include "model/ProjectPixelData.h"
#include "model/ProjectRecordTypes.h"
#include "model/ProjectTable.h"
#include "model/ovp/OvpBytes.h"
#include "model/ovp/OvpLayout.h"
#include "model/ovp/OvpPreview.h"
#include "model/ovp/OvpSource.h"

namespace R = ProjectRecord;
using Surface = ConvertInfo::Surface;
using Layer = ConvertInfo::Layer;
using Sublayer = ConvertInfo::Sublayer;

namespace {

// A surface whose pixel offset is patched into the content once placed.
struct PixelSlot {
  const Surface* surface;
  std::uint32_t contentAt;  // the 8 bytes of its 0x125 record
  std::uint64_t fileOffset = 0;
};

// Null when the surface has no sub-layer, no pixel cache, or a cache without pixel memory. Such
// surfaces still get a slot whose offset is patched, but they take no room in the pixel data.
const TextureCache* PixelsOf(const Surface* surface) {
  return surface->Image && surface->Image->Pixels && surface->Image->Pixels->GetPixels() ? surface->Image->Pixels.get()
                                                                                         : nullptr;
}

// Writes the records in a fixed order. A missing sub-layer or image file gives zeros, empty
// strings, kRgba and kLoadEachSublayer instead, so every surface table has the same records apart
// from the canvas ones.
std::uint32_t SurfaceTable(std::vector<std::uint8_t>& content, const Surface* s, const Layer* layer,
                           std::vector<PixelSlot>& slots) {
  ProjectTableBuilder t(content);
  const Sublayer* sub = s->Image;
  const ConvertInfo::ImageFile* file = sub ? sub->Owner : nullptr;
  const TextureCache* pixels = PixelsOf(s);
  t.AddString(R::kFileName, file ? file->FileName : "");
  t.AddI32(R::kSublayerWidth, sub ? sub->Width : 0);
  t.AddI32(R::kSublayerHeight, sub ? sub->Height : 0);
  t.AddI32(R::kSublayerX, sub ? sub->OffsetX : 0);
  t.AddI32(R::kSublayerY, sub ? sub->OffsetY : 0);
  t.AddU32(R::kFileWidth, file ? file->Width : 0);
  t.AddU32(R::kFileHeight, file ? file->Height : 0);
  t.AddI32(R::kPixelKind, pixels ? pixels->GetPixelKind() : TextureCache::kRgba);
  // The offset is written as 0 for now; the slot keeps where its 8 bytes lie so they can be
  // patched once the pixel block is placed.
  slots.push_back({s, t.AddU64(R::kPixelOffset, 0)});
  t.AddF32(R::kSurfacePositionX, s->Position.x);
  t.AddF32(R::kSurfacePositionY, s->Position.y);
  t.AddF32(R::kSurfaceScaleX, s->Scale.x);
  t.AddF32(R::kSurfaceScaleY, s->Scale.y);
  t.AddF32(R::kSurfaceRotation, s->Rotation);
  t.AddString(R::kSublayerName, sub ? sub->Name : "");
  t.AddU32(R::kLoadKind, file ? file->LoadKind : ConvertInfo::kLoadEachSublayer);
  const FILETIME none{};
  const FILETIME& created = file ? file->CreationTime : none;
  const FILETIME& written = file ? file->LastWriteTime : none;
  t.AddU32(R::kCreationTimeLow, created.dwLowDateTime);
  t.AddU32(R::kCreationTimeHigh, created.dwHighDateTime);
  t.AddU32(R::kLastWriteTimeLow, written.dwLowDateTime);
  t.AddU32(R::kLastWriteTimeHigh, written.dwHighDateTime);
  for (int i = 0; i < 4; ++i) t.AddI32(R::kBoundsFirst + i, sub ? sub->Bounds[i] : 0);
  // Canvas records are written only for layers of the replacing kind.
  if (layer->SurfacesType == ConvertInfo::kSurfacesReplacing) {
    t.AddF32Bits(R::kCanvasPositionX, s->CanvasPosition.x);
    t.AddF32Bits(R::kCanvasPositionY, s->CanvasPosition.y);
    t.AddF32Bits(R::kCanvasSizeX, s->CanvasSize.x);
    t.AddF32Bits(R::kCanvasSizeY, s->CanvasSize.y);
    t.AddF32Bits(R::kCanvasRotation, s->CanvasRotation);
  }
  return t.Serialise();
}

std::uint32_t LayerTable(std::vector<std::uint8_t>& content, const Layer* layer, std::vector<PixelSlot>& slots) {
  std::vector<std::uint32_t> surfaces;
  // Surface tables go into the content before their layer's table, so each parent is serialised
  // after its children. The list's head node itself is skipped.
  for (const Surface* s = layer->Surfaces->Next; s; s = s->Next) surfaces.push_back(SurfaceTable(content, s, layer, slots));
  ProjectTableBuilder t(content);
  t.AddOffsets(R::kSurfaces, surfaces);
  t.AddF32(R::kDepth, layer->Depth);
  t.AddF32(R::kPositionX, layer->Position.x);
  t.AddF32(R::kPositionY, layer->Position.y);
  t.AddF32(R::kScaleX, layer->Scale.x);
  t.AddF32(R::kScaleY, layer->Scale.y);
  t.AddF32(R::kRotation, layer->Rotation);
  t.AddU32(R::kPixelWidth, layer->PixelWidth);
  t.AddU32(R::kPixelHeight, layer->PixelHeight);
  t.AddI32(R::kSurfacesType, layer->SurfacesType);
  // The height-map height is stored only for height-map layers.
  if (layer->SurfacesType == ConvertInfo::kSurfacesHeightMap) t.AddF32(R::kHeightMapHeight, layer->HeightMapHeight);
  t.AddU32(R::kEnabled, layer->Enabled);
  t.AddU32(R::kMirror, layer->Mirror);
  return t.Serialise();
}

// The whole table content, the root table last; *root receives its offset.
void BuildContent(const ConvertInfo& m, int icmMode, std::vector<std::uint8_t>& content, std::uint32_t* root,
                  std::vector<PixelSlot>& slots) {
  std::vector<std::uint32_t> groups;
  for (const ConvertInfo::LayerGroup* g = m.LayerGroups->Next; g; g = g->Next) {
    std::vector<std::uint32_t> layers;
    for (const Layer* l = g->Layers->Next; l; l = l->Next) layers.push_back(LayerTable(content, l, slots));
    ProjectTableBuilder t(content);
    t.AddOffsets(R::kLayers, layers);
    groups.push_back(t.Serialise());
  }
  ProjectTableBuilder t(content);
  // Any HorizontalPhoto other than 1 is stored as 100.
  t.AddI32(R::kPhotoOrientation, m.HorizontalPhoto == 1 ? 150 : 100);
  t.AddU32(R::kCustomOutputHeight, m.CustomOutputHeight);
  t.AddU32(R::kCustomOutputWidth, m.CustomOutputWidth);
  t.AddF32(R::kStereoscopeImageWidth, m.StereoscopeImageWidth);
  t.AddF32(R::kStereoscopeImageHeight, m.StereoscopeImageHeight);
  t.AddF32(R::kStereoscopeOffsetTop, m.StereoscopeOffsetTop);
  t.AddU32(R::kStereoscopeCentersDistance, m.StereoscopeCentersDistance);
  t.AddF64(R::kLenseSize, m.GetLenseSize());
  t.AddString(R::kLenseType, m.LenseType);
  t.AddF32(R::kViewDistance, m.ViewDistance);
  // Manual lens setup is marked by the record being present; its value is always 0.
  if (m.LenseSetupType == ConvertInfo::kLenseSetupManual) t.AddI32(R::kLenseSetupManual, 0);
  // Vario is stored as 2 and stereo as 1; any other orientation writes no record.
  if (m.LenseOrientation == ConvertInfo::kLenseVario || m.LenseOrientation == ConvertInfo::kLenseStereo)
    t.AddI32(R::kLenseOrientation, m.LenseOrientation == ConvertInfo::kLenseVario ? 2 : 1);
  // Slots 1 to 7 are written first, and slot 0, the pitch test, last.
  for (int slot : R::kOutputFileNameWriteOrder) t.AddString(R::kOutputFileNames[slot], m.OutputFileNames[slot]);
  for (std::uint32_t i = 0; i < ConvertInfo::kSaveFlagCount; ++i) t.AddU32(R::kSaveFlagsFirst + i, m.SaveFlags[i]);
  t.AddU32(R::kLockWidth, m.LockWidth);
  t.AddU32(R::kLockHeight, m.LockHeight);
  t.AddI32(R::kIcmMode, icmMode);
  if (!groups.empty()) t.AddOffsets(R::kGroups, groups);
  t.AddU32(R::kDepthSetupType, m.DepthSetupType);
  *root = t.Serialise();
}

// Disk full gets its own text; any other code is shown in hexadecimal with the cannot-create text.
// The code is returned unchanged so that callers can return this call directly.
HRESULT Fail(ProjectFileHost& host, const char* path, HRESULT hr) {
  if (hr == STG_E_MEDIUMFULL)
    ShowProjectMessage(host, "message_error_out_of_disk_space", path);
  else
    ShowProjectFileCodeMessage(host, "message_error_cannot_create_file", path, static_cast<std::uint32_t>(hr));
  return hr;
}

// Places every surface's pixel block from `at` on: copied from `old` when
// allowed and still there, else enciphered from memory.
HRESULT PlacePixels(ProjectFileHost& host, std::vector<PixelSlot>& slots, const OvpSource* old,
                    ProjectFileWriter& file, std::uint64_t at) {
  ProjectPixelBuffers buffers;
  if (HRESULT hr = buffers.Allocate(); FAILED(hr)) return hr;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    PixelSlot& slot = slots[i];
    slot.fileOffset = at;
    if (const TextureCache* pixels = PixelsOf(slot.surface)) {
      const std::uint64_t bytes = pixels->GetPixelBytes();
      const Sublayer* sub = slot.surface->Image;
      bool copied = false;
      // A copy is tried only when there is an old file and this sub-layer has a stored offset.
      if (old && sub->ProjectDataOffset != Sublayer::kNotStored) {
        HRESULT hr = buffers.CopyContainers(*old, sub->ProjectDataOffset, bytes, file, at);
        // Disk full and out of memory end the save. Any other copy failure means the old file does
        // not hold the block, so it is enciphered from memory at the same `at`, over whatever was
        // copied.
        if (hr == STG_E_MEDIUMFULL || hr == E_OUTOFMEMORY) return hr;
        copied = SUCCEEDED(hr);
      }
      if (!copied) {
        std::uint64_t written = 0;
        if (HRESULT hr = buffers.WritePixels(*pixels, file, at, &written); FAILED(hr)) return hr;
      }
      // Either way, the next block starts after this one's computed size, so offsets do not depend
      // on whether a block was copied or enciphered.
      at += ProjectPixelDataSize(bytes);
    }
    // Progress counts every slot, with or without pixels: after the 3rd of 4 slots it is 0.75.
    host.ShowProcessingProgress(static_cast<float>(i + 1) / static_cast<float>(slots.size()));
  }
  return S_OK;
}

}  // namespace

HRESULT SaveProject(ConvertInfo& model, ProjectFileHost& host, const char* path, int newFile) {
  ProcessingDialogScope dialog(host, 0);
  std::vector<std::uint8_t> content, container, plainParts;
  std::vector<PixelSlot> slots;
  std::uint32_t root = 0;
  OvpPreview preview;
  OvpLayout layout;
  try {
    BuildContent(model, host.GetIcmMode(), content, &root, slots);
    // The content must pass ContentFits before its size is used for the container; content that is
    // too large is reported as out of memory.
    if (!ProjectTableBuilder::ContentFits(content)) return Fail(host, path, E_OUTOFMEMORY);
    std::vector<std::uint8_t> previewBlock;
    // The preview is optional: if none is rendered, or its encoding fails, the file is saved
    // without one.
    if (host.RenderProjectPreview(&preview) && FAILED(EncodeOvpPreviewBlock(preview, previewBlock)))
      previewBlock.clear();
    const std::uint64_t e = AesContainerSize(content.size());
    if (FAILED(ComputeOvpLayout(e, previewBlock.size(), layout))) return Fail(host, path, E_OUTOFMEMORY);
    container.resize(e);
    plainParts = EncodeOvpHeader(MakeOvpHeader(layout));
    // The container length and the root table's offset are the 8 plain bytes just before
    // tableData.
    OvpAppendU32(plainParts, static_cast<std::uint32_t>(e));
    OvpAppendU32(plainParts, root);
    // The container and the preview follow; written in place below.
    if (!previewBlock.empty()) {
      // The gap up to previewOffset is zero-filled room for the container, which is written
      // separately. Only the preview's bytes are copied after that gap.
      plainParts.resize(layout.previewOffset);
      plainParts.insert(plainParts.end(), previewBlock.begin(), previewBlock.end());
    }
  } catch (const std::bad_alloc&) {
    return Fail(host, path, E_OUTOFMEMORY);
  } catch (const ProjectNonFiniteValue& bad) {
    // Refused before the file is touched: the last saved state stays.
    VLX_LOG(1, "Record 0x%x holds a number that is not finite", static_cast<unsigned>(bad.type));
    ShowProjectMessage(host, "message_error_save_value_not_finite", path);
    return E_INVALIDARG;
  }

  // Only a file this project was read from or saved to holds its blocks.
  OvpFileSource oldFile;
  // Reuse needs a save over the same target (newFile 0), a project loaded or saved in version 24
  // or later, and the old file opening. Otherwise every block is enciphered from memory.
  const bool reuse = newFile == 0 && host.GetLoadedVersion() >= 24 && oldFile.Open(path);

  ProjectFileWriter file;
  if (HRESULT hr = file.Open(path); FAILED(hr)) return Fail(host, path, hr);
  if (HRESULT hr = PlacePixels(host, slots, reuse ? &oldFile : nullptr, file, layout.pixelDataOffset); FAILED(hr))
    return Fail(host, path, hr);
  // The real offsets are known only after PlacePixels, and they must be patched in before the
  // content is enciphered.
  for (const PixelSlot& slot : slots) PatchContentU64(content, slot.contentAt, slot.fileOffset);
  std::uint32_t length = 0;
  if (HRESULT hr = AesEncryptBuffer(content.data(), container.data(), static_cast<std::uint32_t>(content.size()), &length);
      FAILED(hr))
    return Fail(host, path, hr);
  const std::uint64_t tableData = layout.tableOffset + 8;
  HRESULT hr = file.WriteAt(0, plainParts.data(), std::min<std::uint64_t>(plainParts.size(), tableData));
  if (SUCCEEDED(hr)) hr = file.WriteAt(tableData, container.data(), length);
  // True only when a preview block was appended.
  if (SUCCEEDED(hr) && plainParts.size() > tableData + length)
    hr = file.WriteAt(layout.previewOffset, plainParts.data() + layout.previewOffset,
                      plainParts.size() - layout.previewOffset);
  if (SUCCEEDED(hr)) hr = file.Commit();
  if (FAILED(hr)) return Fail(host, path, hr);

  // Only now do the offsets refer to the file at `path`.
  for (const PixelSlot& slot : slots)
    if (PixelsOf(slot.surface)) slot.surface->Image->ProjectDataOffset = slot.fileOffset;
  // Version 25 is at least 24, so the next save to this path may copy the blocks just written.
  host.SetLoadedVersion(25);
  return S_OK;
}
