/*
 * Implements the run elements that splice a run of consecutive nodes in after a predecessor or out
 * of the list, together with each node kind's observer notices. The constructor gathers the run
 * into a vector and takes one reference per node. PutIn links, announces and adds the list's
 * reference; TakeOut unlinks, announces and drops it. Redo and Undo choose between the two by
 * whether the element records an insertion. The template is instantiated here for groups, layers
 * and surfaces.
 */
#include "model/HistoryElementStructure.h"

#include "model/ConvertInfoCallback.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"

template <class Node>
HistoryElementRun<Node>::HistoryElementRun(ConvertInfo* model, int inserted, Node* first, Node* last,
                                           Node* predecessor, int firstApply)
    : m_model(model),
      m_first(first),
      m_last(last),
      m_predecessor(predecessor),
      m_inserted(inserted),
      m_firstApply(firstApply) {
  // Walks from first along Next and stops at last, or at the list end if last is never met.
  for (Node* node = first; node; node = node->Next) {
    m_nodes.push_back(node);
    if (node == last) break;
  }
  // The element's own reference, held for its whole life; new nodes also still carry their
  // creator's, giving a count of 2.
  for (Node* node : m_nodes) node->AddRef();
}

template <class Node>
HistoryElementRun<Node>::~HistoryElementRun() {
  for (Node* node : m_nodes) {
    // New nodes never linked in still carry their creator's reference.
    if (m_firstApply != 0) node->Release();
    node->Release();
  }
}

template <class Node>
void HistoryElementRun<Node>::Redo() {
  if (m_inserted != 0) {
    PutIn();
  } else {
    TakeOut();
  }
}

template <class Node>
void HistoryElementRun<Node>::Undo() {
  if (m_inserted != 0) {
    TakeOut();
  } else {
    PutIn();
  }
}

template <class Node>
void HistoryElementRun<Node>::PutIn() {
  // The run's tail must take the predecessor's successor before the predecessor points at first,
  // or the rest of the list would be lost.
  m_last->Next = m_predecessor->Next;
  m_predecessor->Next = m_first;
  AfterLinked();
  // Contents are announced only at the first Redo of new nodes and before any node itself, so
  // observers hear surfaces, then layers, then groups.
  if (m_firstApply != 0) {
    for (Node* node : m_nodes) NotifyContents(node);
  }
  for (Node* node : m_nodes) {
    NotifyAdded(node);
    // The list's reference, taken for as long as the run stays linked.
    node->AddRef();
  }
  if (m_firstApply != 0) {
    // The creator's reference passes to the list: this Release undoes the AddRef above. Clearing
    // m_firstApply makes the destructor release only once per node.
    for (Node* node : m_nodes) node->Release();
    m_firstApply = 0;
  }
}

template <class Node>
void HistoryElementRun<Node>::TakeOut() {
  // Runs while the run is still linked, so a surface element can still find its layer.
  BeforeUnlinked();
  m_predecessor->Next = m_last->Next;
  // Detaches the run's tail, so a run that is out of the project points at nothing further.
  m_last->Next = nullptr;
  for (Node* node : m_nodes) {
    NotifyRemoved(node);
    // Drops the list's reference; the element's reference keeps the node alive.
    node->Release();
  }
}

template class HistoryElementRun<ConvertInfo::LayerGroup>;
template class HistoryElementRun<ConvertInfo::Layer>;
template class HistoryElementRun<ConvertInfo::Surface>;

namespace {

// Announces every surface after the layer's sentinel, first to last.
void AnnounceSurfacesOf(ConvertInfo* model, ConvertInfo::Layer* layer) {
  for (ConvertInfo::Surface* surface = layer->Surfaces->Next; surface; surface = surface->Next) {
    NotifyCallbacks(*model, &ConvertInfoCallback::OnSurfaceAdded, surface);
  }
}

}  // namespace

void HistoryElementLayerGroup::NotifyAdded(ConvertInfo::LayerGroup* group) {
  NotifyCallbacks(*Model(), &ConvertInfoCallback::OnLayerGroupAdded, group);
}

void HistoryElementLayerGroup::NotifyRemoved(ConvertInfo::LayerGroup* group) {
  NotifyCallbacks(*Model(), &ConvertInfoCallback::OnLayerGroupRemoved, group);
}

void HistoryElementLayerGroup::NotifyContents(ConvertInfo::LayerGroup* group) {
  // For each layer, its surfaces are announced before the layer itself.
  for (ConvertInfo::Layer* layer = group->Layers->Next; layer; layer = layer->Next) {
    AnnounceSurfacesOf(Model(), layer);
    NotifyCallbacks(*Model(), &ConvertInfoCallback::OnLayerAdded, layer);
  }
}

void HistoryElementLayer::NotifyAdded(ConvertInfo::Layer* layer) {
  NotifyCallbacks(*Model(), &ConvertInfoCallback::OnLayerAdded, layer);
}

void HistoryElementLayer::NotifyRemoved(ConvertInfo::Layer* layer) {
  NotifyCallbacks(*Model(), &ConvertInfoCallback::OnLayerRemoved, layer);
}

void HistoryElementLayer::NotifyContents(ConvertInfo::Layer* layer) { AnnounceSurfacesOf(Model(), layer); }

void HistoryElementSurface::NotifyAdded(ConvertInfo::Surface* surface) {
  NotifyCallbacks(*Model(), &ConvertInfoCallback::OnSurfaceAdded, surface);
}

void HistoryElementSurface::NotifyRemoved(ConvertInfo::Surface* surface) {
  NotifyCallbacks(*Model(), &ConvertInfoCallback::OnSurfaceRemoved, surface);
}

void HistoryElementSurface::ReleaseLayerGrid() {
  // An empty run has no surface to locate the layer by.
  if (GetNodes().empty()) return;
  // Finds the layer through the run's first surface; when no layer is found, nothing is released.
  if (ConvertInfo::Layer* layer = Model()->FindLayerOfSurface(GetNodes().front())) layer->ReleaseHeightMapTexture();
}
