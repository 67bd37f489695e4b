#include "model/ProjectLoad.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/AesCipher.h"
#include "framework/VlxErrorLog.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/LayerPixelSize.h"
#include "model/LensesDatabase.h"
#include "model/ProjectFileHost.h"
#include "model/ProjectMessages.h"
#include "model/ProjectPixelData.h"
#include "model/ProjectRecordTypes.h"
#include "model/ProjectTable.h"
#include "model/SublayerName.h"
#include "model/ValueRanges.h"
#include "model/ovp/OvpBytes.h"
#include "model/ovp/OvpHeader.h"
#include "model/ovp/OvpSource.h"

namespace R = ProjectRecord;
using Group = ConvertInfo::LayerGroup;
using Layer = ConvertInfo::Layer;
using Surface = ConvertInfo::Surface;

namespace {

constexpr std::uint32_t kOldestVersion = 16;

// Numbers with no range of their own (angles) need only be finite.
constexpr value_ranges::Range kAnyFinite{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
// What a size outside its range gives: the whole photo (a layer, a
// replacing surface's canvas) or the layer's whole frame (a surface). A
// size of 0, a new node's, would leave nothing to generate.
constexpr float kDefaultScale = 1.0f;

enum class TableKind { Root, Group, Layer, Surface };

// Why a load stops: the file is damaged, or memory ran out.
struct LoadFailure {
  HRESULT code;
};

// What a surface table says about the surface's image, collected until
// the image is made.
struct SurfaceValues {
  std::string fileName, name;
  std::int32_t width = 0, height = 0, x = 0, y = 0;
  std::uint32_t fileWidth = 0, fileHeight = 0;
  std::int32_t pixelKind = 1;
  std::int32_t bounds[4] = {};
  std::uint64_t pixelOffset = ~std::uint64_t{0};
  std::uint32_t loadKind = ConvertInfo::kLoadEachSublayer;
  FILETIME created{}, written{};
};

// Paths are kept with '/': files written on Windows stored '\'.
std::string AsPath(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

// A path longer than its field is left out rather than cut into the name
// of another file, which a reload or a generation would then use.
void CopyPath(char* out, std::size_t size, const std::string& text) {
  if (text.size() >= size) {
    VLX_LOG(1, "A name of %zu bytes does not fit its field of %zu and is left out: %s", text.size(), size,
            text.c_str());
    out[0] = '\0';
    return;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
}

class ProjectReader {
 public:
  ProjectReader(ConvertInfo& model, ProjectFileHost& host, const OvpSource& file, std::span<const std::uint8_t> content,
                std::uint32_t version)
      : m_model(model), m_host(host), m_file(file), m_tables(content), m_version(version) {
    host.GetMaxTextureSize(&m_maxWidth, &m_maxHeight);
  }

  // Processes the root table; throws LoadFailure for damage. True when
  // every root record was known.
  bool ReadRoot(std::uint32_t root) {
    m_totalSurfaces = CountSurfaces(root);
    return ProcessTable(TableKind::Root, root, nullptr, nullptr, nullptr);
  }

  std::uint32_t Skipped() const { return m_skipped; }
  std::uint64_t ListSteps() const { return m_listSteps; }
  // The ICM record's value; HasIcmMode says whether the file had one.
  int IcmMode() const { return m_icmMode; }
  bool HasIcmMode() const { return m_hasIcmMode; }

 private:
  std::vector<TableRecord> Parse(std::uint32_t offset) {
    // A table read twice would let tables refer to themselves or each
    // other, and one list could multiply the whole tree.
    if (!m_visited.insert(offset).second) throw LoadFailure{E_FAIL};
    std::vector<TableRecord> records;
    if (!m_tables.ParseTable(offset, records)) throw LoadFailure{E_FAIL};
    return records;
  }

  // The surfaces of the whole tree, for the progress; damage is left for
  // the real pass to find.
  std::uint32_t CountSurfaces(std::uint32_t root) {
    std::uint32_t total = 0;
    std::unordered_set<std::uint32_t> seen;
    auto children = [&](std::uint32_t table, std::uint32_t type, auto&& each) {
      std::vector<TableRecord> records;
      std::vector<std::uint32_t> offsets;
      if (!seen.insert(table).second || !m_tables.ParseTable(table, records)) return;
      for (const TableRecord& r : records)
        if (r.Type == type && m_tables.GetOffsets(r, offsets))
          for (std::uint32_t o : offsets) each(o);
    };
    children(root, R::kGroups, [&](std::uint32_t g) {
      children(g, R::kLayers, [&](std::uint32_t l) { children(l, R::kSurfaces, [&](std::uint32_t) { ++total; }); });
    });
    return total;
  }

  bool ProcessTable(TableKind kind, std::uint32_t offset, Group* group, Layer* layer, Surface* surface) {
    const std::vector<TableRecord> records = Parse(offset);
    SurfaceValues values;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const TableRecord& r = records[i];
      VlxErrorLog::ErrorLogStack scope("ProcessRecord");
      VLX_LOG(6, "RecordType = %04x", static_cast<unsigned>(r.Type));
      VLX_LOG(6, "dwValue = %d", static_cast<int>(r.Value));
      bool known = true;
      switch (kind) {
        case TableKind::Root: known = RootRecord(r); break;
        case TableKind::Group: known = GroupRecord(r, group); break;
        case TableKind::Layer: known = LayerRecord(r, layer); break;
        case TableKind::Surface: known = SurfaceRecord(r, surface, layer, values); break;
      }
      if (!known) {
        // The reader cannot follow a table past a record it does not know.
        m_skipped += static_cast<std::uint32_t>(records.size() - i);
        FinishTable(kind, layer, surface, values);
        return false;
      }
    }
    FinishTable(kind, layer, surface, values);
    return true;
  }

  void FinishTable(TableKind kind, Layer* layer, Surface* surface, const SurfaceValues& values) {
    if (kind == TableKind::Surface) MakeImage(surface, values);
    if (kind == TableKind::Layer) KeepPixelFrame(layer);
  }

  // A layer's pixel frame outside its range (or missing) is the largest
  // image of its surfaces, as the program sets it when images are added.
  void KeepPixelFrame(Layer* l) {
    const std::uint32_t width = l->PixelWidth, height = l->PixelHeight;
    const bool widthKept = value_ranges::kPixelSide.Holds(width);
    const bool heightKept = value_ranges::kPixelSide.Holds(height);
    if (widthKept && heightKept) return;
    SetLayerPixelSizeFromSurfaces(l);
    if (widthKept) l->PixelWidth = width;
    if (heightKept) l->PixelHeight = height;
    VLX_LOG(1, "A layer's pixel frame of %u x %u is outside %g to %g: %u x %u is taken from its images", width, height,
            value_ranges::kPixelSide.low, value_ranges::kPixelSide.high, l->PixelWidth, l->PixelHeight);
  }

  // The child tables of a list record, each linked and read in order.
  template <class Make>
  void Children(const TableRecord& r, Make&& make) {
    std::vector<std::uint32_t> offsets;
    if (!m_tables.GetOffsets(r, offsets)) throw LoadFailure{E_FAIL};
    for (std::uint32_t o : offsets) make(o);
  }

  // Each list is built at its end, which is remembered: walking from the
  // head for every new node made a file of n nodes cost n²/2 steps.
  template <class Node>
  Node* Append(Node* head) {
    void*& end = m_listEnds[head];
    Node* tail = end ? static_cast<Node*>(end) : head;
    for (; tail->Next; tail = tail->Next) ++m_listSteps;
    tail->Next = new Node();
    end = tail->Next;
    return tail->Next;
  }

  void Skip() { ++m_skipped; }

  // Reads a value of a known record; damage to its data is damage to the
  // file.
  std::int32_t I32(const TableRecord& r) {
    std::int32_t v;
    if (!m_tables.GetI32(r, v)) throw LoadFailure{E_FAIL};
    return v;
  }
  // A number that is not finite or lies outside its field's range (written
  // by a damaged or foreign writer) gives `kept`, the field's default, and
  // the log says so: the file still opens, and nothing the program could
  // not have stored reaches the model.
  float F32(const TableRecord& r, float kept, const value_ranges::Range& range = kAnyFinite,
            bool bitsInI32 = false) {
    float v;
    if (!m_tables.GetF32(r, v, bitsInI32)) throw LoadFailure{E_FAIL};
    if (range.Holds(v)) return v;
    if (!std::isfinite(v))
      VLX_LOG(1, "Record 0x%x holds %f, which is not finite: %f is kept", static_cast<unsigned>(r.Type),
              static_cast<double>(v), static_cast<double>(kept));
    else
      VLX_LOG(1, "Record 0x%x holds %g, outside %g to %g: %g is kept", static_cast<unsigned>(r.Type),
              static_cast<double>(v), range.low, range.high, static_cast<double>(kept));
    return kept;
  }
  // A size: its default when out of range.
  float Size(const TableRecord& r, bool bitsInI32 = false) {
    return F32(r, kDefaultScale, value_ranges::kScale, bitsInI32);
  }
  // A pixel side of the layer's frame; out of range it is left 0 and found
  // again when the layer's table ends.
  std::uint32_t PixelSide(const TableRecord& r) {
    const std::int32_t v = I32(r);
    return value_ranges::kPixelSide.Holds(v) ? static_cast<std::uint32_t>(v) : 0u;
  }
  std::string Text(const TableRecord& r) {
    std::string v;
    if (!m_tables.GetString(r, v)) throw LoadFailure{E_FAIL};
    return v;
  }

  bool RootRecord(const TableRecord& r) {
    ConvertInfo& m = m_model;
    switch (r.Type) {
      case R::kPhotoOrientation: m.SetHorizontalPhoto(I32(r) == 100 ? 0 : 1); return true;
      case R::kCustomOutputHeight: m.SetCustomOutputHeight(ConvertInfo::kOutputStereoscope, I32(r), 0); return true;
      case R::kCustomOutputWidth: m.SetCustomOutputWidth(ConvertInfo::kOutputStereoscope, I32(r), 0); return true;
      case R::kStereoscopeImageWidth:
        m.SetStereoscopeImageWidth(F32(r, m.GetStereoscopeImageWidth(), value_ranges::kStereoscopeSide), 1);
        return true;
      case R::kStereoscopeImageHeight:
        m.SetStereoscopeImageHeight(F32(r, m.GetStereoscopeImageHeight(), value_ranges::kStereoscopeSide), 1);
        return true;
      case R::kStereoscopeOffsetTop:
        m.SetStereoscopeOffsetTop(F32(r, m.GetStereoscopeOffsetTop(), value_ranges::kStereoscopeOffset));
        return true;
      case R::kStereoscopeCentersDistance: m.SetStereoscopeCentersDistance(I32(r)); return true;
      case R::kLenseSize:
      case R::kOldLenseSize: {
        double v;
        if (!m_tables.GetF64(r, v)) throw LoadFailure{E_FAIL};
        // A pitch the model refuses keeps the current one.
        if (FAILED(m.SetLenseSize(v))) Skip();
        if (r.Type == R::kLenseSize) m.LenseSetupType = ConvertInfo::kLenseSetupManual;
        return true;
      }
      case R::kLenseType: SetLenseType(m, m_host.GetLensesDatabase(), Text(r).c_str()); return true;
      case R::kViewDistance: m.ViewDistance = F32(r, m.ViewDistance, value_ranges::kViewDistance); return true;
      case R::kLenseSetupManual:
        m.LenseSetupType = I32(r) ? ConvertInfo::kLenseSetupAuto : ConvertInfo::kLenseSetupManual;
        return true;
      case R::kLenseOrientation: {
        const std::int32_t v = I32(r);
        if (v == 2) m.LenseOrientation = ConvertInfo::kLenseVario;
        else if (v == 1) m.LenseOrientation = ConvertInfo::kLenseStereo;
        return true;
      }
      case R::kLockWidth: m.LockWidth = static_cast<std::uint32_t>(I32(r)); return true;
      case R::kLockHeight: m.LockHeight = static_cast<std::uint32_t>(I32(r)); return true;
      case R::kIcmMode:
        m_icmMode = I32(r);
        m_hasIcmMode = true;
        return true;
      case R::kDepthSetupType:
        m.DepthSetupType = static_cast<std::uint32_t>(I32(r));
        m.FindDepthReferenceLayer();
        return true;
      case R::kGroups:
        Children(r, [&](std::uint32_t o) {
          Group* g = Append(m.LayerGroups);
          ProcessTable(TableKind::Group, o, g, nullptr, nullptr);
        });
        return true;
      default: break;
    }
    for (std::uint32_t slot = 0; slot < ConvertInfo::kTargetCount; ++slot)
      if (r.Type == R::kOutputFileNames[slot]) {
        CopyPath(m.OutputFileNames[slot], ConvertInfo::kPathSize, AsPath(Text(r)));
        return true;
      }
    if (r.Type >= R::kSaveFlagsFirst && r.Type < R::kSaveFlagsFirst + ConvertInfo::kSaveFlagCount) {
      m.SaveFlags[r.Type - R::kSaveFlagsFirst] = static_cast<std::uint32_t>(I32(r));
      return true;
    }
    return false;
  }

  bool GroupRecord(const TableRecord& r, Group* group) {
    if (r.Type != R::kLayers) return false;
    Children(r, [&](std::uint32_t o) {
      Layer* l = Append(group->Layers);
      ProcessTable(TableKind::Layer, o, group, l, nullptr);
    });
    return true;
  }

  bool LayerRecord(const TableRecord& r, Layer* l) {
    switch (r.Type) {
      case R::kSurfaces:
        Children(r, [&](std::uint32_t o) {
          Surface* s = Append(l->Surfaces);
          ProcessTable(TableKind::Surface, o, nullptr, l, s);
        });
        return true;
      case R::kDepth: l->Depth = F32(r, l->Depth, value_ranges::kDepth); return true;
      case R::kPositionX: l->Position.x = F32(r, l->Position.x, value_ranges::kPosition); return true;
      case R::kPositionY: l->Position.y = F32(r, l->Position.y, value_ranges::kPosition); return true;
      case R::kScaleX: l->Scale.x = Size(r); return true;
      case R::kScaleY: l->Scale.y = Size(r); return true;
      case R::kRotation: l->Rotation = F32(r, l->Rotation); return true;
      case R::kPixelWidth: l->PixelWidth = PixelSide(r); return true;
      case R::kPixelHeight: l->PixelHeight = PixelSide(r); return true;
      case R::kSurfacesType: {
        const std::int32_t v = I32(r);
        if (v >= ConvertInfo::kSurfacesNormal && v <= ConvertInfo::kSurfacesReplacing)
          l->SurfacesType = static_cast<Layer::SurfacesTypes>(v);
        else
          Skip();
        return true;
      }
      case R::kHeightMapHeight:
        l->HeightMapHeight = F32(r, l->HeightMapHeight, value_ranges::kHeightMapHeight);
        return true;
      case R::kEnabled: l->Enabled = static_cast<std::uint32_t>(I32(r)); return true;
      case R::kMirror: l->Mirror = static_cast<std::uint32_t>(I32(r)); return true;
      default: return false;
    }
  }

  bool SurfaceRecord(const TableRecord& r, Surface* s, Layer*, SurfaceValues& v) {
    switch (r.Type) {
      case R::kFileName: v.fileName = AsPath(Text(r)); return true;
      case R::kSublayerWidth: v.width = I32(r); return true;
      case R::kSublayerHeight: v.height = I32(r); return true;
      case R::kSublayerX: v.x = I32(r); return true;
      case R::kSublayerY: v.y = I32(r); return true;
      case R::kFileWidth: v.fileWidth = static_cast<std::uint32_t>(I32(r)); return true;
      case R::kFileHeight: v.fileHeight = static_cast<std::uint32_t>(I32(r)); return true;
      case R::kPixelKind: v.pixelKind = I32(r); return true;
      case R::kPixelOffset:
        if (!m_tables.GetU64(r, v.pixelOffset)) throw LoadFailure{E_FAIL};
        return true;
      case R::kSurfacePositionX: s->Position.x = F32(r, s->Position.x, value_ranges::kPosition); return true;
      case R::kSurfacePositionY: s->Position.y = F32(r, s->Position.y, value_ranges::kPosition); return true;
      case R::kSurfaceScaleX: s->Scale.x = Size(r); return true;
      case R::kSurfaceScaleY: s->Scale.y = Size(r); return true;
      case R::kSurfaceRotation: s->Rotation = F32(r, s->Rotation); return true;
      case R::kSublayerName: v.name = Text(r); return true;
      case R::kLoadKind: {
        const std::int32_t kind = I32(r);
        // 0 is what a model that never set the kind stores.
        if (kind >= 0 && kind <= 4) v.loadKind = static_cast<std::uint32_t>(kind);
        else Skip();
        return true;
      }
      case R::kOldLoadKind:
        v.loadKind = I32(r) == 0 ? ConvertInfo::kLoadEachSublayer
                     : v.name.empty() ? ConvertInfo::kLoadMergedOnly
                                      : ConvertInfo::kLoadSublayersOverUnion;
        return true;
      case R::kCreationTimeLow: v.created.dwLowDateTime = static_cast<DWORD>(I32(r)); return true;
      case R::kCreationTimeHigh: v.created.dwHighDateTime = static_cast<DWORD>(I32(r)); return true;
      case R::kLastWriteTimeLow: v.written.dwLowDateTime = static_cast<DWORD>(I32(r)); return true;
      case R::kLastWriteTimeHigh: v.written.dwHighDateTime = static_cast<DWORD>(I32(r)); return true;
      case R::kCanvasPositionX:
        s->CanvasPosition.x = F32(r, s->CanvasPosition.x, value_ranges::kPosition, true);
        return true;
      case R::kCanvasPositionY:
        s->CanvasPosition.y = F32(r, s->CanvasPosition.y, value_ranges::kPosition, true);
        return true;
      case R::kCanvasSizeX: s->CanvasSize.x = Size(r, true); return true;
      case R::kCanvasSizeY: s->CanvasSize.y = Size(r, true); return true;
      case R::kCanvasRotation: s->CanvasRotation = F32(r, s->CanvasRotation, kAnyFinite, true); return true;
      case R::kIgnored: return true;
      default:
        if (r.Type >= R::kBoundsFirst && r.Type < R::kBoundsFirst + 4) {
          v.bounds[r.Type - R::kBoundsFirst] = I32(r);
          return true;
        }
        return false;
    }
  }

  // Every surface shows an image: one that cannot be made (its block
  // missing, cut short, of a size the file cannot hold) makes the file
  // bad.
  void MakeImage(Surface* s, const SurfaceValues& v) {
    // Blocks never overlap in a file the program writes, so all surfaces
    // together decode less than the file holds; surfaces naming one block
    // over and over would each decode a copy of it, without bound.
    // (A block larger than the file by itself is damage, found below.)
    const std::uint64_t bytes =
        v.width > 0 && v.height > 0 ? std::uint64_t(v.width) * std::uint64_t(v.height) * (v.pixelKind == 2 ? 5u : 4u) : 0;
    if (bytes <= m_file.Size() && (m_decodedBytes += bytes) > m_file.Size()) throw LoadFailure{E_OUTOFMEMORY};
    HRESULT hr = E_FAIL;
    ConvertInfo::ImageFile* image = m_model.CreateImageFromProject(
        v.width, v.height, v.x, v.y, v.fileWidth, v.fileHeight, m_file, kProjectChunkSize, v.pixelOffset, m_version,
        v.pixelKind, m_host.GetTempFolder(), m_maxWidth, m_maxHeight, &hr);
    if (!image) throw LoadFailure{hr == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_FAIL};
    CopyPath(image->FileName, sizeof image->FileName, v.fileName);
    image->LoadKind = v.loadKind;
    image->CreationTime = v.created;
    image->LastWriteTime = v.written;
    ConvertInfo::Sublayer* sub = image->Sublayers->Next;
    CopySublayerName(v.name, sub->Name);
    std::memcpy(sub->Bounds, v.bounds, sizeof sub->Bounds);
    s->Image = sub;
    ++m_doneSurfaces;
    if (m_totalSurfaces)
      m_host.ShowProcessingProgress(static_cast<float>(m_doneSurfaces) / static_cast<float>(m_totalSurfaces));
  }

  ConvertInfo& m_model;
  ProjectFileHost& m_host;
  const OvpSource& m_file;
  ProjectTableReader m_tables;
  std::uint32_t m_version;
  std::uint32_t m_maxWidth = 0, m_maxHeight = 0;
  std::unordered_set<std::uint32_t> m_visited;
  std::unordered_map<const void*, void*> m_listEnds;  // list head -> last node
  std::uint64_t m_listSteps = 0;
  std::uint64_t m_decodedBytes = 0;  // pixel blocks of the surfaces made so far
  std::uint32_t m_skipped = 0;
  std::uint32_t m_totalSurfaces = 0, m_doneSurfaces = 0;
  int m_icmMode = 0;
  bool m_hasIcmMode = false;
};

// Reads and deciphers the table block; false when it is damaged.
bool ReadTable(const OvpSource& file, std::uint32_t at, std::vector<std::uint8_t>& content, std::uint32_t* root) {
  std::uint64_t pos = at;
  std::uint32_t e = 0;
  if (!OvpReadU32(file, pos, e) || !OvpReadU32(file, pos, *root)) return false;
  if (e < kAesContainerHeader || (e - kAesContainerHeader) % kAesBlockSize != 0 || e > file.Size() - pos) return false;
  std::vector<std::uint8_t> container(e);
  if (!file.ReadAt(pos, container.data(), e)) return false;
  content.resize(e - kAesContainerHeader);
  std::uint32_t length = 0;
  // The plain length must need exactly the blocks that follow it.
  if (FAILED(AesDecryptBuffer(container.data(), content.data(), e, &length)) || AesContainerSize(length) != e)
    return false;
  content.resize(length);
  return *root < length;
}

}  // namespace

ProjectLoadResult LoadProject(ConvertInfo& model, ProjectFileHost& host, const char* path) {
  VlxErrorLog::ErrorLogStack scope("LoadProject");
  VLX_LOG(6, "FileName = %s", path);
  ProjectLoadResult out;
  OvpFileSource file;
  int error = 0;
  if (!file.Open(path, &error)) {
    // A folder, a pipe or a device opens but holds no project.
    if (error == 0)
      ShowProjectMessage(host, "message_error_load_not_orvalen_project", path);
    else
      ShowProjectMessage(host, "message_error_cannot_open_file", path, error);
    VLX_LOG(6, "Ret = %d", 0);
    return out;
  }
  VLX_LOG(6, "FileOpened");
  // The file stays open for the whole load: every image reads from it.
  out = LoadProjectFrom(model, host, file, path);
  VLX_LOG(6, "Ret = %d", out.Result);
  return out;
}

ProjectLoadResult LoadProjectFrom(ConvertInfo& model, ProjectFileHost& host, const OvpSource& file, const char* path) {
  ProjectLoadResult out;
  OvpHeader header;
  switch (ReadOvpHeaderFields(file, header)) {
    case OvpStatus::Ok: break;
    case OvpStatus::NotProject: ShowProjectMessage(host, "message_error_load_not_orvalen_project", path); return out;
    default: ShowProjectMessage(host, "message_error_load_bad_file", path); return out;
  }
  std::uint32_t tag = 0;
  std::memcpy(&tag, kOvpMagic, sizeof tag);
  VLX_LOG(6, "dwTag = %d", static_cast<int>(tag));
  VLX_LOG(6, "dwVersion = %d", static_cast<int>(header.version));
  if (header.version < kOldestVersion) {
    ShowProjectMessage(host, "message_error_load_old_file_format", path);
    return out;
  }
  if (header.version > kOvpVersion) {
    ShowProjectMessage(host, "message_error_load_new_unknown_file_format", path);
    return out;
  }

  ProcessingDialogScope dialog(host, 1);
  ConvertInfo loaded(nullptr, model.VideoManager);
  loaded.CopyParametersFrom(model);
  for (std::uint32_t& flag : loaded.SaveFlags) flag = 0;
  for (char* name : loaded.OutputFileNames) name[0] = '\0';
  // A file without the ICM record keeps the mode the program has.
  int icmMode = host.GetIcmMode();
  try {
    std::vector<std::uint8_t> content;
    std::uint32_t root = 0;
    VLX_LOG(6, "NumberBlocks = %d", static_cast<int>(header.numberBlocks));
    if (header.tableOffset == kOvpNoTable || !ReadTable(file, header.tableOffset, content, &root))
      throw LoadFailure{E_FAIL};
    VLX_LOG(6, "Table readed");
    ProjectReader reader(loaded, host, file, content, header.version);
    out.Result = reader.ReadRoot(root) ? 1 : 0;
    out.SkippedRecords = reader.Skipped();
    out.ListSteps = reader.ListSteps();
    if (header.version < 21)
      icmMode = 0;
    else if (reader.HasIcmMode())
      icmMode = reader.IcmMode();
  } catch (const LoadFailure& failure) {
    if (failure.code == E_OUTOFMEMORY)
      ShowProjectCodeMessage(host, "message_error_out_of_memory", E_OUTOFMEMORY);
    else
      ShowProjectMessage(host, "message_error_load_bad_file", path);
    return ProjectLoadResult{};
  } catch (const std::bad_alloc&) {
    ShowProjectCodeMessage(host, "message_error_out_of_memory", E_OUTOFMEMORY);
    return ProjectLoadResult{};
  }
  loaded.UpgradeSaveFlags(header.version);
  model.AdoptProject(loaded);
  out.ModelReplaced = true;
  host.SetIcmMode(icmMode);
  host.SetLoadedVersion(static_cast<int>(header.version));
  if (out.SkippedRecords)
    ShowProjectMessage(host, "message_warning_load_skipped_records", path, static_cast<std::int32_t>(out.SkippedRecords));
  return out;
}
