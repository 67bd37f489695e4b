// The images panel: its control events (stage 12 and the preview radios
// and swatches of stage 14 of the dispatcher) and the refresh of its
// depth set-up, preview-method and height-map controls.
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "render/VlxBaseVideoManager.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIPanelMaps.h"
#include "ui/history/HistoryElementCheckBox.h"
#include "ui/history/HistoryElementEditBox.h"
#include "ui/history/HistoryElementRadioGroup.h"
#include "ui/workarea/WorkPlace.h"

using namespace gui_controls;

namespace {

// Returns the front of the work area's selection, or null with no work area or an empty selection.
ConvertInfo::Layer* FirstSelectedLayer(WorkPlace* work) {
  return work && !work->GetSelectedLayers().empty() ? work->GetSelectedLayers().front() : nullptr;
}

}  // namespace

// Handles one images-panel control id. Without a model or panel nothing happens, and ids not
// listed are ignored.
void GUI::OnImagesPanelEvent(int id, VlxGUIControl* control) {
  ConvertInfo* model = m_application->GetConvertInfo();
  WorkPlace* work = m_application->GetGUIWorkPlace();
  History* history = GetHistory();
  if (!model || !imagesPanel) return;
  switch (id) {
    case 64:
    case 65: {
      AddFilesTarget target;
      target.Mode = id == 64 ? AddFilesTarget::kGroupPerFile : AddFilesTarget::kNewGroup;
      m_application->AddImageFiles(target);
      break;
    }
    case 66:
      // The slider's 0 to 100 value becomes an opacity fraction; for example, 40 gives 0.4.
      if (VlxGUISlider* slider = Slider(imagesPanel, 66))
        if (work) work->SetSurfaceOverlayOpacity(static_cast<float>(slider->valueX) / 100.0f);
      break;
    case 68:
    case 69:
      // AddElement opens the step with the radio change from the current depth setup type. The
      // depth reference layer is then prepended into that same step, so one undo restores both.
      // The getter's value is stored as the one to restore and the field as the new one.
      if (m_recording && history) {
        history->AddElement(std::make_unique<HistoryElementRadioGroup>(
                                this, imagesPanel, 2,
                                MapDepthSetupType(static_cast<int>(m_application->GetDepthSetupType())), id),
                            0);
        history->PrependToLastGroup(std::make_unique<HistoryElementNumber<ConvertInfo::Layer*>>(
            &model->DepthReferenceLayer, model->GetDepthReferenceLayer(), model->DepthReferenceLayer, this,
            HistoryElementTemplateCB::kDepthReference));
      }
      // 68 selects setup type 0 and 69 selects type 1. The layers panel and the depth boxes are
      // then rebuilt from the new type.
      m_application->SetDepthSetupType(id == 68 ? 0 : 1);
      RebuildLayersPanel();
      RefreshDepthBoxes(nullptr);
      break;
    case 71:
    case 72:
    case 73:
      ChangeSurfacesType();
      break;
    case 75: {
      VlxGUIEditBox* box = Edit(imagesPanel, 75);
      ConvertInfo::Layer* layer = FirstSelectedLayer(work);
      double height = 0;
      // Only the first selected layer takes the height. A missing box or layer, or a number
      // ReadTypedNumber rejects, writes and records nothing.
      if (!box || !layer || !ReadTypedNumber(box, 0, value_ranges::kHeightMapHeight, &height)) break;
      layer->HeightMapHeight = static_cast<float>(height);
      RecordEdit(box);
      break;
    }
    case 97:
    case 98:
    case 99:
    case 100:
    case 101:
    case 102:
    case 103:
    case 104: {
      // Indexed by id - 97, so 102 gives mode 6 and 104 gives mode 8. Mode 5 is not reachable from
      // these radios.
      static const int modes[] = {0, 1, 2, 3, 4, 6, 7, 8};
      if (m_recording && history && work) {
        auto step = std::make_unique<HistoryGroup>();
        step->Append(std::make_unique<HistoryElementRadioGroup>(this, imagesPanel, 3,
                                                                MapPreviewMode(work->GetPreviewMode()), id));
        history->AddGroup(std::move(step), 0);
      }
      if (work) {
        // The orbit is reset only when 102 is pressed while mode 6 is already on, so this check
        // must run before SetPreviewMode.
        if (id == 102 && work->GetPreviewMode() == 6) work->ResetOrbit();
        work->SetPreviewMode(modes[id - 97]);
      }
      break;
    }
    case 112:
    case 113:
    case 114:
    case 300:
    case 301:
    case 302: {
      std::int32_t* type = m_application->GetAnagliphTypeTarget();
      if (!type || !history) break;
      // Cycles 0, 1, 2 and back; for example, 2 gives 0. The value is never written here: the step
      // added with 1 applies it, which the tests see as the colour mode changing.
      const std::int32_t next = (*type + 1) % 3;
      auto step = std::make_unique<HistoryGroup>();
      step->Append(std::make_unique<HistoryElementNumber<std::int32_t>>(type, *type, next, this,
                                                                        HistoryElementTemplateCB::kAnagliphType));
      // Recorded whether recording is on or not: the step stores the value.
      history->AddGroup(std::move(step), 1);
      break;
    }
    case 115: {
      // Mirror changes only with exactly one layer selected. The old value and the box's new state
      // are recorded before the layer is written.
      if (!work || work->GetSelectedLayers().size() != 1) break;
      ConvertInfo::Layer* layer = work->GetSelectedLayers().front();
      VlxGUICheckBox* box = Check(imagesPanel, 115);
      if (!box) break;
      if (m_recording && history)
        history->AddElement(std::make_unique<HistoryElementCheckBox>(this, static_cast<std::int32_t>(layer->Mirror),
                                                                     box->checked ? 1 : 0, box),
                            0);
      layer->Mirror = box->checked ? 1 : 0;
      break;
    }
    default:
      break;
  }
  (void)control;
}

// Applies the checked surfaces radio to the first selected layer. When recording, the radio change
// opens a step even if the type is unchanged, and every value rewritten below is prepended into
// that step, so one undo restores them all. When not recording, the values are written with no
// record.
void GUI::ChangeSurfacesType() {
  ConvertInfo* model = m_application->GetConvertInfo();
  WorkPlace* work = m_application->GetGUIWorkPlace();
  ConvertInfo::Layer* layer = FirstSelectedLayer(work);
  if (!model || !layer) return;
  History* history = m_recording ? GetHistory() : nullptr;
  const int type = GetCheckedSurfacesType();
  if (history)
    history->AddElement(std::make_unique<HistoryElementRadioGroup>(this, imagesPanel, 5,
                                                                   MapSurfacesType(layer->SurfacesType),
                                                                   MapSurfacesType(type)),
                        0);
  if (type != layer->SurfacesType) {
    layer->SurfacesType = static_cast<ConvertInfo::LayerSurfacesType>(type);
    auto prependVector = [history](VlxVector3* target, const VlxVector3& value) {
      if (history)
        history->PrependToLastGroup(
            std::make_unique<HistoryElementNumber<VlxVector3>>(target, *target, value, nullptr, 0));
      *target = value;
    };
    auto prependFloat = [history](float* target, float value, HistoryElementTemplateCB* cb, std::int32_t kind) {
      if (history)
        history->PrependToLastGroup(std::make_unique<HistoryElementNumber<float>>(target, *target, value, cb, kind));
      *target = value;
    };
    // Surfaces start after the list head (Surfaces->Next). Each one is reset to the centre with
    // unit scale and no rotation, and the layer height is set to the model's pixels per lense.
    if (type == ConvertInfo::kSurfacesHeightMap) {
      for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) {
        prependVector(&s->Position, VlxVector3(0.5f, 0.5f, 0.0f));
        prependVector(&s->Scale, VlxVector3(1.0f, 1.0f, 0.0f));
        prependFloat(&s->Rotation, 0.0f, nullptr, 0);
      }
      prependFloat(&layer->HeightMapHeight, model->GetPixelsPerLense(), this,
                   HistoryElementTemplateCB::kHeightMapHeight);
    } else if (type == ConvertInfo::kSurfacesReplacing) {
      // Each surface position, taken relative to the layer centre 0.5, is turned through the
      // layer's rotation and scaled into photo millimetres, then divided back to a fraction. For
      // example, with W 200, H 100, the layer at (0.5, 0.5), scale (1, 1) and rotation 0: cx is
      // 100, cy 50, ux 200 and vy 100. A surface at (0.75, 0.5) then lands at (150, 50), which is
      // (0.75, 0.5) again.
      const float W = static_cast<float>(model->GetPhotoWidthMm());
      const float H = static_cast<float>(model->GetPhotoHeightMm());
      const float c = std::cos(layer->Rotation), sn = std::sin(layer->Rotation);
      const float cx = W * layer->Position.x, cy = H * layer->Position.y;
      const float ux = W * layer->Scale.x * c, uy = W * layer->Scale.x * sn;
      const float vx = -H * layer->Scale.y * sn, vy = H * layer->Scale.y * c;
      for (ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next) {
        const float dx = s->Position.x - 0.5f, dy = s->Position.y - 0.5f;
        VlxVector3 position(cx + ux * dx + vx * dy, cy + uy * dx + vy * dy, 0.0f);
        // With a zero photo size the division is skipped and that coordinate is left undivided.
        if (W > 0) position.x /= W;
        if (H > 0) position.y /= H;
        position.z = s->CanvasPosition.z;
        // The z values of the canvas position and size are kept; scales multiply and rotations
        // add.
        VlxVector3 size(s->Scale.x * layer->Scale.x, s->Scale.y * layer->Scale.y, s->CanvasSize.z);
        prependVector(&s->CanvasPosition, position);
        prependVector(&s->CanvasSize, size);
        prependFloat(&s->CanvasRotation, s->Rotation + layer->Rotation, nullptr, 0);
      }
      if (work) prependFloat(work->GetFrameAngleTarget(), 0.0f, nullptr, 0);
    }
  }
  // Both refreshes run whether or not the type changed.
  RefreshHeightMapField(layer);
  RefreshDepthSetupRadios();
}

// The first checked of 71, 72 and 73 gives 0, 1 or 2; none checked gives 0.
int GUI::GetCheckedSurfacesType() const {
  if (IsChecked(imagesPanel, 71)) return 0;
  if (IsChecked(imagesPanel, 72)) return 1;
  if (IsChecked(imagesPanel, 73)) return 2;
  return 0;
}

// Both controls are hidden first and shown again only under stereo orientation with radio 72
// checked. The box shows one decimal; for example, 12.34 shows as 12.3.
void GUI::RefreshHeightMapField(ConvertInfo::Layer* layer) {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  VlxGUIEditBox* box = Edit(imagesPanel, 75);
  VlxGUIStatic* label = Static(imagesPanel, 74);
  Show(box, false);
  Show(label, false);
  if (!model || model->LenseOrientation != ConvertInfo::kLenseStereo || GetCheckedSurfacesType() != 1) return;
  Show(box, true);
  Show(label, true);
  if (box && layer) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", layer->HeightMapHeight);
    box->SetText(text);
  }
}

// 97 and 98 stay enabled in every case. Vario disables 99 to 104. Otherwise 99 to 102 are enabled,
// 103 depends on a stereo emitter and 104 on a multi-head video manager.
void GUI::RefreshPreviewMethodRadios() {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!imagesPanel || !model) return;
  Enable(imagesPanel, 97, true);
  Enable(imagesPanel, 98, true);
  if (model->LenseOrientation == ConvertInfo::kLenseVario) {
    for (int id = 99; id <= 104; ++id) Enable(imagesPanel, id, false);
    return;
  }
  for (int id = 99; id <= 102; ++id) Enable(imagesPanel, id, true);
  Enable(imagesPanel, 103, m_application->IsStereoEmitterPresent() != 0);
  Enable(imagesPanel, 104, m_video && m_video->IsMultiHeadAvailable());
}

// Radios 67 to 69 show only under stereo orientation, and any other orientation is treated like a
// project with a height-map layer. In that case 69 is disabled and 68 forced on. If the setup type
// was 1, the 69-to-68 change is prepended into the last step, so undoing that step brings 69 back.
void GUI::RefreshDepthSetupRadios() {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!imagesPanel || !model) return;
  bool heightMaps = false;
  for (ConvertInfo::Layer* layer : model->GetAllLayers())
    if (layer->SurfacesType == ConvertInfo::kSurfacesHeightMap) heightMaps = true;
  const bool stereo = model->LenseOrientation == ConvertInfo::kLenseStereo;
  for (int id : {67, 68, 69})
    if (VlxGUIControl* c = imagesPanel->GetControl(id)) c->SetVisible(stereo);
  if (!stereo) heightMaps = true;
  if (!heightMaps) {
    Enable(imagesPanel, 68, true);
    Enable(imagesPanel, 69, true);
    return;
  }
  Enable(imagesPanel, 68, true);
  Enable(imagesPanel, 69, false);
  CheckRadio(imagesPanel, 68);
  History* history = GetHistory();
  if (m_application->GetDepthSetupType() == 1 && history && history->GetCount() > 0)
    history->PrependToLastGroup(std::make_unique<HistoryElementRadioGroup>(this, imagesPanel, 2, 69, 68));
  // The click on 68 is replayed with recording off so it adds no step of its own. Recording is
  // left on afterwards.
  m_recording = 0;
  OnControlEvent(0, 68, nullptr);
  m_recording = 1;
}

void GUI::OnHeightMapSurfaceRemoved(ConvertInfo::Surface* surface) {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  ConvertInfo::Layer* layer = model ? model->FindLayerOfSurface(surface) : nullptr;
  // With no owning layer, or a layer that is not a height map, nothing changes.
  if (!layer || layer->SurfacesType != ConvertInfo::kSurfacesHeightMap) return;
  // A height map needs both its surfaces: the layer becomes normal within
  // the removal's own step, and undo makes it a height map again.
  if (History* history = GetHistory())
    history->AppendToLastGroup(std::make_unique<HistoryElementRadioGroup>(this, imagesPanel, 5, 72, 71));
  layer->SurfacesType = ConvertInfo::kSurfacesNormal;
}
