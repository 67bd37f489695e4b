// Drag and drop of the layer panel's thumbnails: the drop marker while the
// mouse moves, and the move itself as one undo step that keeps the moved
// items selected.
#include <algorithm>
#include <vector>

#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "model/HistoryElementStructure.h"
#include "render/VlxGUIStaticTexture.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIImageButton.h"
#include "ui/GUILayerHolders.h"
#include "ui/history/HistoryElementSelection.h"
#include "ui/MoveImageDialog.h"
#include "ui/workarea/WorkPlace.h"

namespace {

// Walks from the head to the node just before node; when node is head->Next this is the head
// itself. If node is not in the list, the last node is returned. head must not be null.
template <class Node>
Node* Before(Node* head, const Node* node) {
  Node* p = head;
  while (p->Next && p->Next != node) p = p->Next;
  return p;
}

// Returns the head itself when the list holds nothing after it.
template <class Node>
Node* Last(Node* head) {
  while (head->Next) head = head->Next;
  return head;
}

}  // namespace

// Returns the insertion index, or -1 when there is no drag or the drop would not move anything.
// Surfaces use columns 40 pixels wide: x 70 gives (70 + 12) / 40 = 2, with the marker at x 87.
// Layers use rows 50 pixels high: y 130 gives 152 / 50 = 3, with the marker at y 152. Indices are
// clamped to 0 up to the visible count.
int GUI::UpdateDropTarget(POINT point) {
  GUIImageButton* source = m_dragSource;
  if (!source) return -1;
  const bool surface = source->GetSurface() != nullptr;
  int index;
  if (surface) {
    if (surfaceList) {
      surfaceList->dragX = point.x;
      surfaceList->dragY = point.y;
    }
    index = std::clamp((point.x + 12) / 40, 0, std::max(visibleSurfaceCount, 0));
    if (surfaceDropMarker) surfaceDropMarker->SetLocation(40 * index + 7, 10);
  } else {
    if (layerList) {
      layerList->dragX = point.x;
      layerList->dragY = point.y;
    }
    index = std::clamp((point.y + 22) / 50, 0, std::max(layerRowCount, 0));
    if (layerDropMarker) layerDropMarker->SetLocation(20, 50 * index + 2);
  }
  // The source covers indices c to c + d, where d is 1 unless it is an expanded group, in which
  // case d is its layer count. A source at 4 in an expanded group of 3 makes every index from 4 to
  // 7 return -1 and hide both markers.
  const int c = source->index;
  int d = 1;
  ConvertInfo::LayerGroup* group = source->GetLayerGroup();
  if (group && (group->Flags & ConvertInfo::LayerGroup::kExpanded) && m_application)
    d = static_cast<int>(m_application->GetConvertInfo()->GetLayerCount(group));
  if (c <= index && index <= c + d) {
    if (layerDropMarker) layerDropMarker->SetVisible(false);
    if (surfaceDropMarker) surfaceDropMarker->SetVisible(false);
    return -1;
  }
  if (VlxGUIStaticTexture* marker = surface ? surfaceDropMarker : layerDropMarker) marker->SetVisible(true);
  return index;
}

// The target is recomputed at the release point. The source is cleared and both markers hidden
// whether or not anything dropped, and 1 is returned only after a drop.
int GUI::EndDrag(POINT point) {
  int dropped = 0;
  if (m_dragSource) {
    const int index = UpdateDropTarget(point);
    if (index != -1) {
      DropDraggedItem(index);
      dropped = 1;
    }
  }
  m_dragSource = nullptr;
  if (layerDropMarker) layerDropMarker->SetVisible(false);
  if (surfaceDropMarker) surfaceDropMarker->SetVisible(false);
  return dropped;
}

// Does nothing without a drag source, model, history or work place. All changes go into one
// history group added with AddGroup. A surface moves within its layer. A group, or a layer alone
// in its group, moves as a group. Any other layer moves alone.
void GUI::DropDraggedItem(int index) {
  GUIImageButton* source = m_dragSource;
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  History* history = GetHistory();
  WorkPlace* wp = GetWorkPlace();
  if (!source || !model || !history || !wp) return;
  // The step's structural elements announce the moved items as removed and
  // added again: the source's own thumbnail is deleted on the way, so
  // nothing below reads it after the step is recorded.
  auto step = std::make_unique<HistoryGroup>();

  // t is the surface before s, its old place. p is the surface after which s goes: the walk stops
  // at the surface whose thumbnail has the drop index, and p is the one before it. With A, B, C
  // and B matching, p is A; with A matching, p is the head; with no match, p is the last surface.
  if (ConvertInfo::Surface* s = source->GetSurface()) {
    ConvertInfo::Layer* layer = model->FindLayerOfSurface(s);
    if (!layer) return;
    ConvertInfo::Surface* t = Before(layer->Surfaces, s);
    ConvertInfo::Surface* p = layer->Surfaces;
    for (ConvertInfo::Surface* w = layer->Surfaces->Next; w; w = w->Next) {
      ImageButtonsHolder* h = FindImageButton(nullptr, nullptr, w);
      if (h && h->button->index == index) break;
      p = w;
    }
    const bool checked = source->checked;
    if (checked) step->Append(std::make_unique<HistoryElementSelectionSurface>(this, s, 1, 0));
    step->Append(std::make_unique<HistoryElementSurface>(model, 0, s, s, t, 0));
    step->Append(std::make_unique<HistoryElementSurface>(model, 1, s, s, p, 0));
    if (checked) step->Append(std::make_unique<HistoryElementSelectionSurface>(this, s, 0, 1));
    // A surface moved to the front has its rotation and canvas rotation set to 0 in the same step.
    if (p == layer->Surfaces) {
      step->Append(std::make_unique<HistoryElementNumber<float>>(&s->Rotation, s->Rotation, 0.0f, nullptr, 0));
      step->Append(
          std::make_unique<HistoryElementNumber<float>>(&s->CanvasRotation, s->CanvasRotation, 0.0f, nullptr, 0));
    }
    history->AddGroup(std::move(step), 1);
    rebuildLayers = 1;
    UpdateImageThumbnails(layer->Surfaces->Next ? layer->Surfaces->Next->Image : nullptr);
    return;
  }

  // The layer after which the dragged layer or group goes: the one before
  // the row at the drop index (null: the start of the project).
  const std::vector<ConvertInfo::Layer*> all = model->GetAllLayers();
  const int n = static_cast<int>(all.size());
  // i counts the layers passed before one whose own thumbnail, or its group's, has the drop index,
  // and stops at n - 1. With L0, L1, L2 and L2 matching, i is 1 and e is L1. A match on L0 leaves
  // e null.
  int i = -1;
  for (ConvertInfo::Layer* w : all) {
    if (i >= n - 1) break;
    ImageButtonsHolder* thumb = FindImageButton(nullptr, w, nullptr);
    if (thumb && thumb->button->index == index) break;
    ImageButtonsHolder* groupThumb = FindImageButton(model->FindLayerGroupOfLayer(w), nullptr, nullptr);
    if (groupThumb && groupThumb->button->index == index) break;
    ++i;
  }
  ConvertInfo::Layer* e = i < 0 ? nullptr : all[static_cast<std::size_t>(i)];
  ConvertInfo::LayerGroup* eGroup = e ? model->FindLayerGroupOfLayer(e) : nullptr;
  ConvertInfo::Surface* selectedSurface = wp->GetSelectedSurface();

  ConvertInfo::LayerGroup* group = source->GetLayerGroup();
  // A layer that is alone in its group is moved as that group.
  if (!group && source->GetLayer()) {
    ConvertInfo::LayerGroup* own = model->FindLayerGroupOfLayer(source->GetLayer());
    if (own && model->GetLayerCount(own) == 1) group = own;
  }

  if (group) {
    ConvertInfo::LayerGroup* u = Before(model->LayerGroups, group);
    // u is the group's old place. The group goes after eGroup, or to the front when e is null.
    if (!e || !e->Next) {
      // Between groups: the group moves.
      step->Append(std::make_unique<HistoryElementLayerGroup>(model, 0, group, group, u, 0));
      step->Append(std::make_unique<HistoryElementLayerGroup>(model, 1, group, group, eGroup ? eGroup : model->LayerGroups, 0));
    } else {
      // Inside another group: the layers move there and the group goes.
      if (selectedSurface) step->Append(std::make_unique<HistoryElementSelectionSurface>(this, selectedSurface, 1, 0));
      // The selected surface and layers are deselected before the structural elements and selected
      // again after them, so one undo restores them too. The layers first to last leave the group
      // together and go after e.
      std::vector<ConvertInfo::Layer*> remembered;
      for (ConvertInfo::Layer* l = group->Layers->Next; l; l = l->Next)
        if (wp->IsLayerSelected(l)) {
          step->Append(std::make_unique<HistoryElementSelectionLayer>(this, l, 1, 0, 1));
          remembered.push_back(l);
        }
      ConvertInfo::Layer* first = group->Layers->Next;
      ConvertInfo::Layer* last = Last(group->Layers);
      step->Append(std::make_unique<HistoryElementLayerGroup>(model, 0, group, group, u, 0));
      step->Append(std::make_unique<HistoryElementLayer>(model, 0, first, last, group->Layers, 0));
      step->Append(std::make_unique<HistoryElementLayer>(model, 1, first, last, e, 0));
      for (ConvertInfo::Layer* l : remembered)
        step->Append(std::make_unique<HistoryElementSelectionLayer>(this, l, 0, 1, 1));
      if (selectedSurface) step->Append(std::make_unique<HistoryElementSelectionSurface>(this, selectedSurface, 0, 1));
    }
    history->AddGroup(std::move(step), 1);
    rebuildLayers = 1;
    return;
  }

  ConvertInfo::Layer* o = source->GetLayer();
  ConvertInfo::LayerGroup* d = o ? model->FindLayerGroupOfLayer(o) : nullptr;
  // A layer whose group is not found is not moved, and no step is recorded.
  if (!d) return;
  // A new group holding only o is made when e is null or is the last layer of another group. It is
  // inserted after eGroup, or at the front. Otherwise o goes after e, which may lie in its own
  // group.
  const bool newGroup = !e || (eGroup != d && !e->Next);
  const bool selected = wp->IsLayerSelected(o) != 0;
  if (selectedSurface) step->Append(std::make_unique<HistoryElementSelectionSurface>(this, selectedSurface, 1, 0));
  if (selected) step->Append(std::make_unique<HistoryElementSelectionLayer>(this, o, 1, 0, 1));
  ConvertInfo::Layer* c = Before(d->Layers, o);
  ConvertInfo::LayerGroup* created = nullptr;
  step->Append(std::make_unique<HistoryElementLayer>(model, 0, o, o, c, 0));
  if (newGroup) {
    created = new ConvertInfo::LayerGroup();
    step->Append(std::make_unique<HistoryElementLayer>(model, 1, o, o, created->Layers, 0));
    step->Append(std::make_unique<HistoryElementLayerGroup>(model, 1, created, created,
                                                            eGroup ? eGroup : model->LayerGroups, 0));
  } else {
    step->Append(std::make_unique<HistoryElementLayer>(model, 1, o, o, e, 0));
  }
  if (selected) step->Append(std::make_unique<HistoryElementSelectionLayer>(this, o, 0, 1, 1));
  if (selectedSurface) step->Append(std::make_unique<HistoryElementSelectionSurface>(this, selectedSurface, 0, 1));
  history->AddGroup(std::move(step), 1);
  // The elements and the project's list hold the new group now.
  if (created) created->Release();
  // The thumbnails are refreshed from the first surface image of the old group's first layer, or
  // from null when that layer or its surfaces are absent.
  ConvertInfo::Layer* first = d->Layers->Next;
  UpdateImageThumbnails(first && first->Surfaces->Next ? first->Surfaces->Next->Image : nullptr);
  rebuildLayers = 1;
}
