// Selection of the layer panel's thumbnails, kept equal to the work area's
// selection and recorded for undo, and the events of the panel's controls.
#include <cstdio>
#include <unordered_set>

#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDepthEditBox.h"
#include "ui/GUIImageButton.h"
#include "ui/GUILayerEnableCheckBox.h"
#include "ui/GUILayerHolders.h"
#include "ui/GUIPlusCheckBox.h"
#include "ui/GUIRadioButtonAutoDepth.h"
#include "ui/history/HistoryElementLayerPanel.h"
#include "ui/history/HistoryElementSelection.h"
#include "ui/workarea/WorkPlace.h"

// Hides and unchecks every surface thumbnail except those belonging to the surfaces of keep; a
// null keep hides them all. Each hidden thumbnail that was checked appends a 1-to-0 surface
// element to step, so undoing the step checks it again. Button and layer lists are walked from
// Next of their head node, so the head itself is never treated as a surface.
void GUI::HideSurfaceThumbnails(HistoryGroup* step, ConvertInfo::Layer* keep) {
  std::unordered_set<const ConvertInfo::Surface*> kept;
  if (keep)
    for (const ConvertInfo::Surface* s = keep->Surfaces->Next; s; s = s->Next) kept.insert(s);
  for (std::uint32_t i = 0; i < imageButtons.GetCount(); ++i) {
    GUIImageButton* b = imageButtons[i]->button;
    ConvertInfo::Surface* surface = b->GetSurface();
    // Layer and group thumbnails have no surface and are left alone, and the kept layer's
    // thumbnails keep both their checked state and their visibility.
    if (!surface || kept.count(surface)) continue;
    if (b->checked && step) step->Append(std::make_unique<HistoryElementSelectionSurface>(this, surface, 1, 0));
    b->checked = false;
    b->SetVisible(false);
  }
}

// Shows surface thumbnails only while exactly one layer is selected in the work area, laid out in
// one row in list order. With no layer or with several, every surface thumbnail is hidden and the
// count drops to zero.
void GUI::ShowSelectedLayerSurfaces(HistoryGroup* step) {
  WorkPlace* wp = GetWorkPlace();
  if (!wp || wp->GetSelectedLayers().size() != 1) {
    visibleSurfaceCount = 0;
    HideSurfaceThumbnails(step, nullptr);
    return;
  }
  ConvertInfo::Layer* layer = wp->GetSelectedLayers().front();
  // Hiding with this layer kept removes other layers' thumbnails but leaves the checked state of
  // this layer's own surfaces untouched.
  HideSurfaceThumbnails(step, layer);
  visibleSurfaceCount = 0;
  for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) {
    ImageButtonsHolder* holder = FindImageButton(nullptr, nullptr, s);
    // A surface without a thumbnail takes no slot, so index stays contiguous. For example, the
    // third shown thumbnail sits at x = 10 + 40 * 2 = 90, and being 35 wide it leaves a 5-pixel
    // gap.
    if (!holder) continue;
    holder->button->SetLocation(10 + 40 * visibleSurfaceCount, 10);
    holder->button->SetSize(35, 35);
    holder->button->SetVisible(true);
    holder->button->index = visibleSurfaceCount++;
  }
}

// A group's thumbnail is checked only while every member layer has a checked thumbnail. A member
// without a thumbnail counts as unchecked, and the loop stops at the first miss. A group with no
// layers keeps all true and shows as checked.
void GUI::RefreshGroupThumbnail(ConvertInfo::LayerGroup* group) {
  ImageButtonsHolder* holder = FindImageButton(group, nullptr, nullptr);
  if (!holder) return;
  bool all = true;
  for (ConvertInfo::Layer* l = group->Layers->Next; l && all; l = l->Next) {
    ImageButtonsHolder* thumb = FindImageButton(nullptr, l, nullptr);
    all = thumb && thumb->button->checked;
  }
  holder->button->checked = all;
}

void GUI::RefreshGroupThumbnails() {
  ConvertInfo* model = m_application->GetConvertInfo();
  for (ConvertInfo::LayerGroup* g = model->LayerGroups->Next; g; g = g->Next) RefreshGroupThumbnail(g);
}

// Always returns 1. Surface thumbnails are hidden and the work area's surface cleared first,
// because a surface selection only exists under a single selected layer. An exclusive click
// without Ctrl then deselects every other layer in both the panel and the work area, recording
// those whose thumbnails were checked, and unchecks all group thumbnails.
int GUI::SelectLayer(HistoryGroup* step, ConvertInfo::Layer* layer, int selected, int exclusive) {
  WorkPlace* wp = GetWorkPlace();
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!wp || !model) return 1;
  HideSurfaceThumbnails(step, nullptr);
  wp->SetSelectedSurface(nullptr);
  if (exclusive && !m_application->IsCtrlPressed()) {
    for (ConvertInfo::Layer* other : model->GetAllLayers()) {
      if (other == layer) continue;
      if (ImageButtonsHolder* thumb = FindImageButton(nullptr, other, nullptr)) {
        if (thumb->button->checked && step)
          step->Append(std::make_unique<HistoryElementSelectionLayer>(this, other, 1, 0, 1));
        thumb->button->checked = false;
      }
      wp->SetLayerSelected(other, 0);
    }
    for (std::uint32_t i = 0; i < imageButtons.GetCount(); ++i)
      if (imageButtons[i]->button->GetLayerGroup()) imageButtons[i]->button->checked = false;
  }
  // Replays of one layer's element must not clear the layers that other
  // elements of the step put back, so only an exclusive click made without
  // Ctrl is replayed without it.
  const int withCtrl = exclusive ? m_application->IsCtrlPressed() : 1;
  // The element goes from !selected to selected, so undo restores the previous state of this one
  // layer.
  if (step)
    step->Append(std::make_unique<HistoryElementSelectionLayer>(this, layer, !selected, selected ? 1 : 0, withCtrl));
  wp->SetLayerSelected(layer, selected);
  // A selection made in the work area (Ctrl-click) shows in the panel too,
  // as its undo and redo do.
  if (ImageButtonsHolder* thumb = FindImageButton(nullptr, layer, nullptr)) thumb->button->checked = selected != 0;
  // Must follow SetLayerSelected: group checks and surface thumbnails are computed from the
  // selection just set.
  RefreshGroupThumbnails();
  ShowSelectedLayerSurfaces(step);
  // The parameter and height-map fields show a layer only when exactly one is selected; with none
  // or several they get null.
  const bool single = wp->GetSelectedLayers().size() == 1;
  RefreshSelectedLayerParams(single ? wp->GetSelectedLayers().front() : nullptr);
  RefreshHeightMapField(single ? wp->GetSelectedLayers().front() : nullptr);
  wp->ResetFrameAngle();
  return 1;
}

// Records the work area's current surface as deselected and the new one as selected, then unchecks
// every other checked surface thumbnail and records each. The thumbnail of surface itself is not
// touched here.
void GUI::SelectSurface(HistoryGroup* step, ConvertInfo::Surface* surface, int selected) {
  WorkPlace* wp = GetWorkPlace();
  if (!wp) return;
  if (step) {
    if (ConvertInfo::Surface* current = wp->GetSelectedSurface())
      step->Append(std::make_unique<HistoryElementSelectionSurface>(this, current, 1, 0));
    if (selected) step->Append(std::make_unique<HistoryElementSelectionSurface>(this, surface, 0, 1));
  }
  for (std::uint32_t i = 0; i < imageButtons.GetCount(); ++i) {
    GUIImageButton* b = imageButtons[i]->button;
    if (!b->GetSurface() || b->GetSurface() == surface) continue;
    if (b->checked && step) step->Append(std::make_unique<HistoryElementSelectionSurface>(this, b->GetSurface(), 1, 0));
    b->checked = false;
  }
  wp->SetSelectedSurface(nullptr);
  wp->SetSelectedSurface(selected ? surface : nullptr);
}

// Always returns 1. Without Ctrl, every layer and every other group is deselected first, while
// this group's own thumbnail keeps the click's state. Each member is then passed to SelectLayer
// non-exclusively, so members add to the selection instead of clearing one another.
int GUI::SelectLayerGroup(HistoryGroup* step, ConvertInfo::LayerGroup* group, int selected) {
  WorkPlace* wp = GetWorkPlace();
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!wp || !model) return 1;
  HideSurfaceThumbnails(step, nullptr);
  wp->SetSelectedSurface(nullptr);
  if (!m_application->IsCtrlPressed()) {
    for (ConvertInfo::Layer* l : model->GetAllLayers()) {
      if (ImageButtonsHolder* thumb = FindImageButton(nullptr, l, nullptr)) {
        if (thumb->button->checked && step)
          step->Append(std::make_unique<HistoryElementSelectionLayer>(this, l, 1, 0, 1));
        thumb->button->checked = false;
      }
      wp->SetLayerSelected(l, 0);
    }
    for (std::uint32_t i = 0; i < imageButtons.GetCount(); ++i) {
      GUIImageButton* b = imageButtons[i]->button;
      if (b->GetLayerGroup() && b->GetLayerGroup() != group) b->checked = false;
    }
  }
  for (ConvertInfo::Layer* l = group->Layers->Next; l; l = l->Next) {
    if (ImageButtonsHolder* thumb = FindImageButton(nullptr, l, nullptr)) thumb->button->checked = selected != 0;
    SelectLayer(step, l, selected, 0);
  }
  return 1;
}

// Unchecks layer and group thumbnails only; surface thumbnails, the work area's selection and the
// history are left untouched.
void GUI::ClearThumbnailSelection() {
  for (std::uint32_t i = 0; i < imageButtons.GetCount(); ++i) {
    GUIImageButton* b = imageButtons[i]->button;
    if (b->GetLayer() || b->GetLayerGroup()) b->checked = false;
  }
}

// Puts deselection elements at the front of the last history group, so undoing that group restores
// the current selection. Walking the layers in reverse while prepending keeps their order: for
// layers {A, B} and surface S, the group starts A, B, S.
void GUI::RecordSelectionCleared() {
  History* history = GetHistory();
  WorkPlace* wp = GetWorkPlace();
  if (!history || !wp) return;
  if (ConvertInfo::Surface* surface = wp->GetSelectedSurface())
    history->PrependToLastGroup(std::make_unique<HistoryElementSelectionSurface>(this, surface, 1, 0));
  const std::vector<ConvertInfo::Layer*> selection = wp->GetSelectedLayers();
  for (auto it = selection.rbegin(); it != selection.rend(); ++it)
    history->PrependToLastGroup(std::make_unique<HistoryElementSelectionLayer>(this, *it, 1, 0, 1));
}

// Dispatches on the id's flag bits in the order 0x8000, 0x4000, 0x2000, 0x10000, 0x20000, so an id
// carrying several bits is handled by the first match. It returns 0 only when no bit matched, and
// 1 even when the control has the wrong type. Nothing is recorded while recording is off.
int GUI::OnLayerPanelEvent(std::uint32_t event, int controlId, VlxGUIControl* control) {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  History* history = IsRecording() ? GetHistory() : nullptr;
  if (controlId & 0x8000) {
    auto* thumb = dynamic_cast<GUIImageButton*>(control);
    if (!thumb) return 1;
    // One group gathers every selection element of a click, so a single undo reverts the whole
    // click.
    auto step = history ? std::make_unique<HistoryGroup>() : nullptr;
    const int selected = thumb->checked ? 1 : 0;
    if (thumb->GetLayerGroup())
      SelectLayerGroup(step.get(), thumb->GetLayerGroup(), selected);
    else if (thumb->GetLayer())
      SelectLayer(step.get(), thumb->GetLayer(), selected, 1);
    else if (thumb->GetSurface())
      SelectSurface(step.get(), thumb->GetSurface(), selected);
    if (step) history->AddGroup(std::move(step), 0);
    return 1;
  }
  if (controlId & 0x4000) {
    auto* plus = dynamic_cast<GUIPlusCheckBox*>(control);
    ConvertInfo::LayerGroup* group = plus ? plus->GetLayerGroup() : nullptr;
    if (!group) return 1;
    // Records the old and new expanded state, then changes only the kExpanded bit and keeps the
    // other flags.
    const int expanded = (group->Flags & ConvertInfo::LayerGroup::kExpanded) ? 1 : 0;
    if (history)
      history->AddElement(
          std::make_unique<HistoryElementCheckBoxLayerGroupPlus>(this, expanded, plus->checked ? 1 : 0, group), 0);
    group->Flags = (group->Flags & ~ConvertInfo::LayerGroup::kExpanded) |
                   (plus->checked ? ConvertInfo::LayerGroup::kExpanded : 0);
    rebuildLayers = 1;
    return 1;
  }
  if (controlId & 0x2000) {
    auto* box = dynamic_cast<GUIDepthEditBox*>(control);
    ConvertInfo::Layer* layer = box ? box->GetLayer() : nullptr;
    if (!layer || !model) return 1;
    double depth = 0;
    // A text that does not read as a depth in range leaves the layer unchanged and records
    // nothing.
    if (!ReadTypedNumber(box, event, value_ranges::kDepth, &depth)) return 1;
    char text[ConvertInfo::kNameSize] = {};
    box->CopyTextTo(text, sizeof text);
    // from is the last accepted text and text the new one, so undo and redo can restore either.
    const std::string from = TakeAcceptedText(box);
    if (history)
      history->AddElement(std::make_unique<HistoryElementEditBoxDepth>(this, from.c_str(), text, layer), 0);
    layer->Depth = static_cast<float>(depth);
    model->DistributeDepths();
    RefreshDepthBoxes(box);
    return 1;
  }
  if (controlId & 0x10000) {
    auto* radio = dynamic_cast<GUIRadioButtonAutoDepth*>(control);
    ConvertInfo::Layer* layer = radio ? radio->GetLayer() : nullptr;
    if (!layer || !model) return 1;
    // The element holds the address of DepthReferenceLayer along with its old and new values, so
    // undo writes the previous layer straight back.
    if (history)
      history->AddElement(std::make_unique<HistoryElementNumber<ConvertInfo::Layer*>>(
                              &model->DepthReferenceLayer, model->GetDepthReferenceLayer(), layer, this,
                              HistoryElementTemplateCB::kDepthReference),
                          0);
    model->SetDepthReferenceLayer(layer);
    model->DistributeDepths();
    RefreshDepthBoxes(nullptr);
    return 1;
  }
  if (controlId & 0x20000) {
    auto* box = dynamic_cast<GUILayerEnableCheckBox*>(control);
    ConvertInfo::Layer* layer = box ? box->GetLayer() : nullptr;
    if (!layer) return 1;
    if (history)
      history->AddElement(
          std::make_unique<HistoryElementCheckBoxLayerEnable>(this, static_cast<std::int32_t>(layer->Enabled),
                                                              box->checked ? 1 : 0, layer),
          0);
    layer->Enabled = box->checked ? 1 : 0;
    return 1;
  }
  return 0;
}
