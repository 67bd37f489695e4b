// What the GUI does when the project model's structure changes or an undo
// step stored a value back, and the panels' rebuilds after a project was
// opened or started.
#include "convert/ResultFile.h"
#include "framework/VlxPrinter.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDepthEditBox.h"
#include "ui/GUIImageButton.h"
#include "ui/GUILayerEnableCheckBox.h"
#include "ui/GUILayerHolders.h"
#include "ui/GUIRadioButtonAutoDepth.h"
#include "ui/workarea/WorkPlace.h"

namespace {

void ShowControlSet(GUI::DepthEditBoxHolder* set, bool shown) {
  if (!set) return;
  set->depthBox->SetVisible(shown);
  set->radio->SetVisible(shown);
  set->enableBox->SetVisible(shown);
  set->nameLabel->SetVisible(shown);
}

}  // namespace

void GUI::OnCleared() {
  // The items are freed already: the selection is dropped before the
  // surface is unset, so that nothing of the old layer is looked at.
  if (WorkPlace* wp = GetWorkPlace()) {
    wp->ClearLayerSelection();
    wp->SetSelectedSurface(nullptr);
  }
  ClearLayerControls();
}

void GUI::OnLayerGroupAdded(ConvertInfo::LayerGroup* group) {
  rebuildLayers = 1;
  refreshDepthLayout = 1;
  // A group comes back with the same object it left with; its controls
  // were removed then, so they are made again (never twice).
  if (!FindPlusButton(group)) CreatePlusButton(group);
  if (!FindImageButton(group, nullptr, nullptr)) CreateImageButton(group, nullptr, nullptr);
  for (ConvertInfo::Layer* l = group->Layers->Next; l; l = l->Next) {
    if (ImageButtonsHolder* thumb = FindImageButton(nullptr, l, nullptr)) thumb->button->SetVisible(true);
    ShowControlSet(FindLayerControls(l), true);
  }
  RefreshGroupThumbnail(group);
}

void GUI::OnLayerAdded(ConvertInfo::Layer* layer) {
  rebuildLayers = 1;
  refreshDepthLayout = 1;
  ImageButtonsHolder* thumb = FindImageButton(nullptr, layer, nullptr);
  if (!thumb) thumb = CreateImageButton(nullptr, layer, nullptr);
  DepthEditBoxHolder* set = FindLayerControls(layer);
  if (!set) set = CreateLayerControls(layer);
  if (thumb) thumb->button->SetVisible(false);
  ShowControlSet(set, false);
  for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next)
    if (ImageButtonsHolder* h = FindImageButton(nullptr, nullptr, s)) h->button->SetVisible(false);
}

void GUI::OnSurfaceAdded(ConvertInfo::Surface* surface) {
  rebuildLayers = 1;
  if (!FindImageButton(nullptr, nullptr, surface)) CreateImageButton(nullptr, nullptr, surface);
}

void GUI::OnLayerGroupRemoved(ConvertInfo::LayerGroup* group) {
  rebuildLayers = 1;
  refreshDepthLayout = 1;
  RemovePlusButton(group);
  RemoveImageButton(FindImageButton(group, nullptr, nullptr));
  for (ConvertInfo::Layer* l = group->Layers->Next; l; l = l->Next) {
    if (ImageButtonsHolder* thumb = FindImageButton(nullptr, l, nullptr)) thumb->button->SetVisible(false);
    ShowControlSet(FindLayerControls(l), false);
    for (ConvertInfo::Surface* s = l->Surfaces->Next; s; s = s->Next)
      if (ImageButtonsHolder* h = FindImageButton(nullptr, nullptr, s)) h->button->SetVisible(false);
  }
}

void GUI::OnLayerRemoved(ConvertInfo::Layer* layer) {
  rebuildLayers = 1;
  refreshDepthLayout = 1;
  RemoveImageButton(FindImageButton(nullptr, layer, nullptr));
  RemoveLayerControls(layer);
  for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next)
    if (ImageButtonsHolder* h = FindImageButton(nullptr, nullptr, s)) {
      h->button->checked = false;
      h->button->SetVisible(false);
    }
}

void GUI::OnSurfaceRemoved(ConvertInfo::Surface* surface) {
  rebuildLayers = 1;
  RemoveImageButton(FindImageButton(nullptr, nullptr, surface));
}

void GUI::OnValueRestored(std::int32_t kind, std::int32_t, HistoryElement*) {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model) return;
  switch (kind) {
    case HistoryElementTemplateCB::kHeightMapHeight: {
      WorkPlace* work = GetWorkPlace();
      if (work && !work->GetSelectedLayers().empty()) RefreshHeightMapField(work->GetSelectedLayers().front());
      break;
    }
    case HistoryElementTemplateCB::kPageOffset: {
      // Every list shares its page offset among its images: each image is
      // placed on the page again from the offset that came back.
      VlxPrinter* printers = m_application->GetPrinter();
      VlxPrinter::Printer* printer = printers ? printers->GetCurrentPrinter() : nullptr;
      if (!printer) break;
      for (std::uint32_t type = 0; type < ConvertInfo::kTargetCount; ++type)
        if (ResultFile* results = model->GetResultFile(type))
          for (std::uint32_t i = 0; i < results->GetCount(); ++i) results->GetImage(i)->FitToPrinter(printer, nullptr);
      break;
    }
    case HistoryElementTemplateCB::kLayerDepth:
      SetRecording(0);
      model->DistributeDepths();
      RefreshDepthBoxes(nullptr);
      SetRecording(1);
      break;
    case HistoryElementTemplateCB::kDepthReference:
      SetRecording(0);
      model->DistributeDepths();
      RebuildLayersPanel();
      SetRecording(1);
      break;
    case HistoryElementTemplateCB::kAnagliphType:
      RefreshAnaglyphType();
      break;
    default:
      break;
  }
}

void GUI::RebuildAfterProjectLoad() {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model) return;
  ClearPrintTypes();
  SetRecording(0);
  RefreshData();
  SetRecording(1);
  for (ConvertInfo::LayerGroup* g = model->LayerGroups->Next; g; g = g->Next) {
    for (ConvertInfo::Layer* l = g->Layers->Next; l; l = l->Next) {
      for (ConvertInfo::Surface* s = l->Surfaces->Next; s; s = s->Next) OnSurfaceAdded(s);
      OnLayerAdded(l);
    }
    OnLayerGroupAdded(g);
  }
  RebuildLayersPanel();
  refreshDepthLayout = 0;
}

void GUI::RebuildAfterNewProject() {
  ClearPrintTypes();
  RefreshData();
  RebuildLayersPanel();
}

void GUI::OnPhotoSizeChanged() {
  // The model keeps no sizes of its own that depend on the photo, so only
  // the fields that show them are written again.
  RefreshOutputSizeFields();
  StereoscopeLayoutChanged(0);
}
