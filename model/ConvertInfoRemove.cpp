// Taking groups, layers and surfaces out of the project, and the rules on
// a layer's surfaces. A removal deletes nothing itself: an undo element
// takes the object out and keeps it alive while a step can bring it back.
#include <memory>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoCallback.h"
#include "model/ConvertInfoHost.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "model/HistoryElementStructure.h"

namespace {

// The node before `node` in the list that starts at `head`, or null.
template <class Node>
Node* FindPredecessor(Node* head, const Node* node) {
  for (Node* each = head; each->Next; each = each->Next) {
    if (each->Next == node) return each;
  }
  return nullptr;
}

// Applies the removal and hands it to the newest undo step. Without a
// history the element goes at once, and with it the removed object.
void RecordRemoval(History* history, std::unique_ptr<HistoryElement> removal) {
  removal->Redo();
  if (history) history->AppendToLastGroup(std::move(removal));
}

}  // namespace

void ConvertInfo::RemoveLayerGroup(LayerGroup* group) {
  if (!group) return;
  LayerGroup* predecessor = FindPredecessor(LayerGroups, group);
  if (!predecessor) return;
  // As when its layer is removed alone: a reference left on a layer out of
  // the project would outlive the layer once the step is dropped.
  for (Layer* layer = group->Layers->Next; layer; layer = layer->Next) {
    if (layer == DepthReferenceLayer) DepthReferenceLayer = nullptr;
  }
  RecordRemoval(GetHistory(), std::make_unique<HistoryElementLayerGroup>(this, 0, group, group, predecessor, 0));
}

void ConvertInfo::RemoveLayer(Layer* layer) {
  LayerGroup* group = FindLayerGroupOfLayer(layer);
  if (!group) return;
  Layer* predecessor = FindPredecessor(group->Layers, layer);
  if (DepthReferenceLayer == layer) DepthReferenceLayer = nullptr;
  if (GetLayerCount(group) == 1) {
    RemoveLayerGroup(group);
    return;
  }
  NotifyCallbacks(*this, &ConvertInfoCallback::OnLayerRemoved, layer);
  RecordRemoval(GetHistory(), std::make_unique<HistoryElementLayer>(this, 0, layer, layer, predecessor, 0));
}

void ConvertInfo::RemoveSurface(Surface* surface) {
  Layer* layer = FindLayerOfSurface(surface);
  if (!layer) return;
  Surface* predecessor = FindPredecessor(layer->Surfaces, surface);
  if (GetSurfaceCount(layer) == 1) {
    RemoveLayer(layer);
    return;
  }
  if (Gui) Gui->OnHeightMapSurfaceRemoved(surface);
  NotifyCallbacks(*this, &ConvertInfoCallback::OnSurfaceRemoved, surface);
  RecordRemoval(GetHistory(),
                std::make_unique<HistoryElementSurface>(this, 0, surface, surface, predecessor, 0));
}

void ConvertInfo::ReverseSurfaceOrder(Layer* layer) {
  if (!layer) return;
  Surface* reversed = nullptr;
  Surface* surface = layer->Surfaces->Next;
  while (surface) {
    Surface* next = surface->Next;
    surface->Next = reversed;
    reversed = surface;
    surface = next;
  }
  layer->Surfaces->Next = reversed;
}

void ConvertInfo::CheckSurfacesType(Layer* layer) {
  if (!layer) return;
  const std::uint32_t count = GetSurfaceCount(layer);
  const bool heightMapBroken = layer->SurfacesType == kSurfacesHeightMap && count != 2;
  const bool replacingAlone = layer->SurfacesType == kSurfacesReplacing && count == 1;
  if (!heightMapBroken && !replacingAlone) return;
  if (History* history = GetHistory()) {
    history->PrependToLastGroup(std::make_unique<HistoryElementNumber<Layer::SurfacesTypes>>(
        &layer->SurfacesType, layer->SurfacesType, kSurfacesNormal, nullptr, 0));
  }
  layer->SurfacesType = kSurfacesNormal;
}
