// Adding image files to the project: the loaded files' sub-layers become
// groups, layers and surfaces built on the side, linked in by one undo
// step, and every new layer gets its default place on the photo.
#include <algorithm>
#include <memory>
#include <vector>

#include "model/AddFilesTarget.h"
#include "model/ConvertDXFileToOpen.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoCallback.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementStructure.h"
#include "model/ImageLoadHost.h"
#include "model/LayerPixelSize.h"

namespace {

// A placement job: the layer to fit, and the surface it is fitted by (null:
// every surface of the layer is placed and the layer fitted by its bounds).
struct Defaulter {
  ConvertInfo::Layer* Layer;
  ConvertInfo::Surface* Surface;
};

template <class Node>
Node* LastOf(Node* head) {
  while (head->Next) head = head->Next;
  return head;
}

// The node right before `node` in the list behind `head`, or null.
template <class Node>
Node* PredecessorOf(Node* head, const Node* node) {
  for (Node* n = head; n->Next; n = n->Next)
    if (n->Next == node) return n;
  return nullptr;
}

void AppendLayer(ConvertInfo::LayerGroup* group, ConvertInfo::Layer* layer) { LastOf(group->Layers)->Next = layer; }

ConvertInfo::Surface* NewSurface(ConvertInfo::Sublayer* image) {
  auto* surface = new ConvertInfo::Surface();
  surface->Image = image;
  return surface;
}

// A file's layers for modes 5 and 6: a new layer at the first sub-layer
// and wherever the group number is 0 or changes; each sub-layer's surface
// goes in front of those made before.
void BuildFileLayers(ConvertInfo::ImageFile* file, ConvertInfo::LayerGroup* group, std::vector<Defaulter>* jobs) {
  ConvertInfo::Layer* current = nullptr;
  std::int32_t previousLink = 0;
  for (ConvertInfo::Sublayer* sub = file->Sublayers->Next; sub; sub = sub->Next) {
    if (!current || sub->LinkId == 0 || sub->LinkId != previousLink) {
      current = new ConvertInfo::Layer();
      AppendLayer(group, current);
    }
    previousLink = sub->LinkId;
    ConvertInfo::Surface* surface = NewSurface(sub);
    surface->Next = current->Surfaces->Next;
    current->Surfaces->Next = surface;
    jobs->push_back({current, surface});
  }
}

}  // namespace

int ConvertInfo::AddFiles(const std::vector<ConvertDXFileToOpen>& files, const AddFilesTarget& target,
                          std::int32_t loadKind, ImageLoadHost& host) {
  const std::uint32_t mode = target.Mode;
  // The target must be part of the project before anything is loaded.
  Layer* targetLayer = target.Layer;
  switch (mode) {
    case AddFilesTarget::kNewGroup:
    case AddFilesTarget::kGroupPerFile:
      break;
    case AddFilesTarget::kSurfacesBeforeSurface:
      targetLayer = target.Surface ? FindLayerOfSurface(target.Surface) : nullptr;
      if (!targetLayer) return 0;
      break;
    case AddFilesTarget::kLayerBeforeLayer:
    case AddFilesTarget::kSurfacesAtStart:
    case AddFilesTarget::kSurfacesAtEnd:
    case AddFilesTarget::kFileLayersBeforeLayer:
      if (!targetLayer || !ContainsLayer(targetLayer)) return 0;
      break;
    default:
      return 0;
  }

  std::vector<ImageFile*> loaded;
  if (!LoadImages(files, &loaded, loadKind, host)) return 0;
  if (loaded.empty()) return 1;

  if (!LayerGroups->Next && host.IsSetCanvasByFirstFile()) {
    // The layers are laid out for LayoutOrientation until RescaleToPhoto.
    const bool wasLandscape = LayoutOrientation == 1;
    HorizontalPhoto = loaded.front()->Height < loaded.front()->Width ? 1 : 0;
    RescaleToPhoto(wasLandscape ? 140.0f : 90.0f, wasLandscape ? 90.0f : 140.0f);
    host.RefreshData();
    host.RefreshOutputSizeFields();
  }

  auto step = std::make_unique<HistoryGroup>();
  LayerGroup* newGroup = new LayerGroup();
  bool groupHandedOver = false;
  std::vector<Defaulter> jobs;

  if (mode == AddFilesTarget::kGroupPerFile || mode == AddFilesTarget::kFileLayersBeforeLayer) {
    LayerGroup* tail = newGroup;
    for (ImageFile* file : loaded) {
      tail->Next = new LayerGroup();
      tail = tail->Next;
      BuildFileLayers(file, tail, &jobs);
    }
  } else {
    auto* layer = new Layer();
    AppendLayer(newGroup, layer);
    for (ImageFile* file : loaded) {
      for (Sublayer* sub = file->Sublayers->Next; sub; sub = sub->Next) {
        Surface* surface = NewSurface(sub);
        LastOf(layer->Surfaces)->Next = surface;
        NotifyCallbacks(*this, &ConvertInfoCallback::OnSurfaceAdded, surface);
      }
    }
    jobs.push_back({layer, nullptr});
  }

  switch (mode) {
    case AddFilesTarget::kNewGroup:
      step->Append(std::make_unique<HistoryElementLayerGroup>(this, 1, newGroup, newGroup, LastOf(LayerGroups), 1));
      groupHandedOver = true;
      break;
    case AddFilesTarget::kGroupPerFile: {
      LayerGroup* first = newGroup->Next;
      newGroup->Next = nullptr;
      step->Append(std::make_unique<HistoryElementLayerGroup>(this, 1, first, LastOf(first), LastOf(LayerGroups), 1));
      break;
    }
    case AddFilesTarget::kLayerBeforeLayer: {
      Layer* layer = newGroup->Layers->Next;
      newGroup->Layers->Next = nullptr;
      Layer* predecessor = PredecessorOf(FindLayerGroupOfLayer(targetLayer)->Layers, targetLayer);
      step->Append(std::make_unique<HistoryElementLayer>(this, 1, layer, layer, predecessor, 1));
      break;
    }
    case AddFilesTarget::kSurfacesBeforeSurface:
    case AddFilesTarget::kSurfacesAtStart:
    case AddFilesTarget::kSurfacesAtEnd: {
      Layer* built = newGroup->Layers->Next;
      Surface* first = built->Surfaces->Next;
      Surface* last = LastOf(built->Surfaces);
      built->Surfaces->Next = nullptr;
      Surface* predecessor = mode == AddFilesTarget::kSurfacesBeforeSurface
                                 ? PredecessorOf(targetLayer->Surfaces, target.Surface)
                             : mode == AddFilesTarget::kSurfacesAtStart ? targetLayer->Surfaces
                                                                        : LastOf(targetLayer->Surfaces);
      step->Append(std::make_unique<HistoryElementSurface>(this, 1, first, last, predecessor, 1));
      for (Defaulter& job : jobs) job.Layer = targetLayer;
      break;
    }
    case AddFilesTarget::kFileLayersBeforeLayer: {
      // Each file's run goes after the run before it, so the files keep
      // their order in front of the target layer when the step is redone.
      Layer* predecessor = PredecessorOf(FindLayerGroupOfLayer(targetLayer)->Layers, targetLayer);
      LayerGroup* perFile = newGroup->Next;
      newGroup->Next = nullptr;
      while (perFile) {
        LayerGroup* next = perFile->Next;
        perFile->Next = nullptr;
        Layer* first = perFile->Layers->Next;
        if (first) {
          Layer* last = LastOf(perFile->Layers);
          perFile->Layers->Next = nullptr;
          step->Append(std::make_unique<HistoryElementLayer>(this, 1, first, last, predecessor, 1));
          predecessor = last;
        }
        perFile->Release();
        perFile = next;
      }
      break;
    }
  }

  if (History* history = GetHistory()) {
    history->AddGroup(std::move(step), 1);
  } else {
    step->Redo();
  }

  if (mode == AddFilesTarget::kSurfacesBeforeSurface || mode == AddFilesTarget::kSurfacesAtStart ||
      mode == AddFilesTarget::kSurfacesAtEnd)
    CheckSurfacesType(targetLayer);

  for (const Defaulter& job : jobs) {
    Layer* layer = job.Layer;
    SetLayerPixelSizeFromSurfaces(layer);
    if (job.Surface) {
      ResetSurfacePlacement(job.Surface, layer);
    } else {
      for (Surface* s = layer->Surfaces->Next; s; s = s->Next) ResetSurfacePlacement(s, layer);
    }
    FitLayerToPhoto(layer, job.Surface);
  }

  if (!groupHandedOver) newGroup->Release();
  return 1;
}
