// Counting, finding and listing in the project's tree, and the variant
// counters of replacing layers. Every walk goes groups in order, each
// group's layers, each layer's surfaces.
#include <algorithm>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"

namespace {

// Counts the nodes after the head, which is a sentinel and never counted itself. A null head gives
// 0, and head → a → b gives 2.
template <class Node>
std::uint32_t CountAfter(const Node* head) {
  std::uint32_t count = 0;
  for (const Node* node = head ? head->Next : nullptr; node; node = node->Next) ++count;
  return count;
}

}  // namespace

std::uint32_t ConvertInfo::GetLayerGroupCount() const { return CountAfter(LayerGroups); }

std::uint32_t ConvertInfo::GetLayerCount(const LayerGroup* group) const {
  return group ? CountAfter(group->Layers) : 0;
}

std::uint32_t ConvertInfo::GetSurfaceCount(const Layer* layer) const {
  return layer ? CountAfter(layer->Surfaces) : 0;
}

// The index keeps running across groups, so it is the layer's place in GetAllLayers order: with
// groups of 2 and 1 layers, the third layer gets 2. Like every walk here, it expects the head
// nodes of the group, layer and surface lists to exist. It returns -1 when the layer is not in the
// project.
std::int32_t ConvertInfo::GetLayerIndex(const Layer* layer) const {
  std::int32_t index = 0;
  for (LayerGroup* group = LayerGroups->Next; group; group = group->Next) {
    for (Layer* each = group->Layers->Next; each; each = each->Next, ++index) {
      if (each == layer) return index;
    }
  }
  return -1;
}

// The count restarts at 0 in each layer, so the result is the surface's place inside its own
// layer.
std::int32_t ConvertInfo::GetSurfaceIndex(const Surface* surface) const {
  for (LayerGroup* group = LayerGroups->Next; group; group = group->Next) {
    for (Layer* layer = group->Layers->Next; layer; layer = layer->Next) {
      std::int32_t index = 0;
      for (Surface* each = layer->Surfaces->Next; each; each = each->Next, ++index) {
        if (each == surface) return index;
      }
    }
  }
  return -1;
}

std::vector<ConvertInfo::Layer*> ConvertInfo::GetAllLayers() const {
  std::vector<Layer*> layers;
  for (LayerGroup* group = LayerGroups->Next; group; group = group->Next) {
    for (Layer* layer = group->Layers->Next; layer; layer = layer->Next) layers.push_back(layer);
  }
  return layers;
}

ConvertInfo::Layer* ConvertInfo::FindLayerOfSurface(const Surface* surface) const {
  for (LayerGroup* group = LayerGroups->Next; group; group = group->Next) {
    for (Layer* layer = group->Layers->Next; layer; layer = layer->Next) {
      for (Surface* each = layer->Surfaces->Next; each; each = each->Next) {
        if (each == surface) return layer;
      }
    }
  }
  return nullptr;
}

ConvertInfo::LayerGroup* ConvertInfo::FindLayerGroupOfLayer(const Layer* layer) const {
  for (LayerGroup* group = LayerGroups->Next; group; group = group->Next) {
    for (Layer* each = group->Layers->Next; each; each = each->Next) {
      if (each == layer) return group;
    }
  }
  return nullptr;
}

// The walk starts after the head, so the LayerGroups sentinel itself gives 0.
int ConvertInfo::ContainsLayerGroup(const LayerGroup* group) const {
  for (LayerGroup* each = LayerGroups->Next; each; each = each->Next) {
    if (each == group) return 1;
  }
  return 0;
}

int ConvertInfo::ContainsLayer(const Layer* layer) const { return FindLayerGroupOfLayer(layer) ? 1 : 0; }

int ConvertInfo::ContainsSurface(const Surface* surface) const { return FindLayerOfSurface(surface) ? 1 : 0; }

// Pointers shown by surfaces are sorted so binary_search can test each sub-layer. The result is
// built by walking the image files and their sub-layers in list order, so it follows file order
// and lists each sub-layer once, however many surfaces show it. Sub-layers no surface shows are
// left out, and a file with a null Sublayers head is skipped.
std::vector<ConvertInfo::Sublayer*> ConvertInfo::GetUsedSublayers() const {
  std::vector<const Sublayer*> shown;
  for (LayerGroup* group = LayerGroups->Next; group; group = group->Next) {
    for (Layer* layer = group->Layers->Next; layer; layer = layer->Next) {
      for (Surface* surface = layer->Surfaces->Next; surface; surface = surface->Next) {
        if (surface->Image) shown.push_back(surface->Image);
      }
    }
  }
  std::sort(shown.begin(), shown.end());
  std::vector<Sublayer*> used;
  for (ImageFile* file = ImageFiles->Next; file; file = file->Next) {
    for (Sublayer* sublayer = file->Sublayers ? file->Sublayers->Next : nullptr; sublayer;
         sublayer = sublayer->Next) {
      if (std::binary_search(shown.begin(), shown.end(), sublayer)) used.push_back(sublayer);
    }
  }
  return used;
}

int ConvertInfo::HasHeightMapLayer() const {
  for (Layer* layer : GetAllLayers()) {
    if (layer->Enabled != 0 && layer->SurfacesType == kSurfacesHeightMap) return 1;
  }
  return 0;
}

// Disabled layers are skipped. A mirrored normal layer counts its surfaces twice, so 3 give 6,
// while a mirrored layer of another type counts them once.
std::uint32_t ConvertInfo::GetMaxSurfaceCount() const {
  std::uint32_t most = 0;
  for (Layer* layer : GetAllLayers()) {
    if (layer->Enabled == 0) continue;
    std::uint32_t views = GetSurfaceCount(layer);
    if (layer->SurfacesType == kSurfacesNormal && layer->Mirror != 0) views *= 2;
    most = std::max(most, views);
  }
  return most;
}

// A height-map layer stays one only with stereo lenses, and a replacing layer stays one under any
// lenses. Everything else counts as normal.
std::int32_t ConvertInfo::GetEffectiveSurfacesType(LayerSurfacesType surfacesType) const {
  if (surfacesType == kSurfacesHeightMap && LenseOrientation == kLenseStereo) return kSurfacesHeightMap;
  if (surfacesType == kSurfacesReplacing) return kSurfacesReplacing;
  return kSurfacesNormal;
}

ConvertInfo::Layer* ConvertInfo::GetDepthReferenceLayer() const {
  return DepthSetupType == kDepthAuto ? DepthReferenceLayer : nullptr;
}

// Appends to the vector without clearing it, and sets each enabled replacing layer's count to its
// surface count and its index to 0. The return is the product of the counts, 1 when there is no
// such layer: counts 3 and 2 give 6, and a replacing layer without surfaces gives 0.
std::uint64_t ConvertInfo::InitReplaceCounters(std::vector<ReplaceStruct*>& counters) {
  std::uint64_t variants = 1;
  for (Layer* layer : GetAllLayers()) {
    if (layer->Enabled == 0 || layer->SurfacesType != kSurfacesReplacing) continue;
    layer->Replace.Count = static_cast<std::int32_t>(GetSurfaceCount(layer));
    layer->Replace.Index = 0;
    counters.push_back(&layer->Replace);
    variants *= static_cast<std::uint64_t>(layer->Replace.Count);
  }
  return variants;
}

void ConvertInfo::ResetReplaceCounters(std::vector<ReplaceStruct*>& counters) const {
  for (ReplaceStruct* counter : counters) counter->Index = 0;
}

// Steps like an odometer with counters[0] as the fastest digit: a counter that reaches its count
// goes back to 0 and carries into the next one. With counts 3 and 2, (2,0) becomes (0,1), and
// (2,1) wraps to (0,0).
void ConvertInfo::NextReplaceVariant(std::vector<ReplaceStruct*>& counters) const {
  if (counters.empty()) return;
  ++counters[0]->Index;
  for (std::size_t i = 0; i < counters.size(); ++i) {
    if (counters[i]->Index < counters[i]->Count) continue;
    counters[i]->Index = 0;
    if (i + 1 < counters.size()) ++counters[i + 1]->Index;
  }
}
