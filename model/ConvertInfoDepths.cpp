// Automatic layer depths around a reference layer. Changes go to the front
// of the newest undo step while the GUI records, so that they are undone
// after the user's own action and redone before it.
#include <cmath>
#include <memory>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoLayer.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"

void ConvertInfo::SetLayerDepth(Layer* layer, float depth, History* history) {
  // A value recorded twice in one step would be undone in the wrong order
  // (front elements are undone last), so a depth that does not change is
  // not recorded: undoing an automatic layout then restores every depth.
  if (history && layer->Depth != depth) {
    history->PrependToLastGroup(
        std::make_unique<HistoryElementNumber<float>>(&layer->Depth, layer->Depth, depth, GuiCallback(), HistoryElementTemplateCB::kLayerDepth));
  }
  layer->Depth = depth;
}

void ConvertInfo::SetReference(Layer* layer, History* history) {
  if (history && DepthReferenceLayer != layer) {
    history->PrependToLastGroup(std::make_unique<HistoryElementNumber<Layer*>>(
        &DepthReferenceLayer, DepthReferenceLayer, layer, GuiCallback(), HistoryElementTemplateCB::kDepthReference));
  }
  DepthReferenceLayer = layer;
}

void ConvertInfo::FindDepthReferenceLayer() {
  DepthReferenceLayer = nullptr;
  if (DepthSetupType != kDepthAuto) return;
  for (Layer* layer : GetAllLayers()) {
    if (std::fabs(layer->Depth) < 0.001f) {
      DepthReferenceLayer = layer;
      return;
    }
  }
}

void ConvertInfo::ChooseMiddleDepthReference() {
  if (DepthSetupType != kDepthAuto) return;
  const std::vector<Layer*> layers = GetAllLayers();
  if (layers.empty()) return;
  SetReference(layers[layers.size() / 2], RecordingHistory());
}

void ConvertInfo::SetDepthReferenceLayer(Layer* layer) {
  DepthReferenceLayer = layer;
  if (History* history = RecordingHistory(); history && layer && layer->Depth != 0.0f) {
    history->PrependToLastGroup(
        std::make_unique<HistoryElementNumber<float>>(&layer->Depth, layer->Depth, 0.0f, GuiCallback(), HistoryElementTemplateCB::kLayerDepth));
  }
}

void ConvertInfo::DistributeDepths() {
  if (DepthSetupType != kDepthAuto || !DepthReferenceLayer) ChooseMiddleDepthReference();
  if (DepthSetupType != kDepthAuto || !DepthReferenceLayer) return;
  const std::vector<Layer*> layers = GetAllLayers();
  // A reference can outlive the last layer only through a step that took
  // the layers out; there is nothing to distribute then.
  if (layers.empty()) return;
  const std::uint32_t n = static_cast<std::uint32_t>(layers.size());
  // A reference outside the project counts as lying after every layer.
  std::uint32_t a = 4294967295u;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (layers[i] == DepthReferenceLayer) {
      a = i;
      break;
    }
  }
  const float firstDepth = layers[0]->Depth;
  const float lastDepth = layers[n - 1]->Depth;
  History* history = RecordingHistory();
  for (std::uint32_t i = 0; i < n; ++i) {
    float depth;
    if (i == a) {
      depth = 0.0f;
    } else if (i == 0 || i == n - 1) {
      continue;
    } else if (i < a) {
      depth = (-firstDepth * static_cast<float>(i)) / static_cast<float>(a) + firstDepth;
    } else {
      depth = static_cast<float>(i - a) * lastDepth / static_cast<float>(n - a - 1);
    }
    SetLayerDepth(layers[i], depth, history);
  }
}

void ConvertInfo::ResetAutoDepths() {
  if (DepthSetupType != kDepthAuto) return;
  const std::vector<Layer*> layers = GetAllLayers();
  if (layers.empty()) return;
  if (!DepthReferenceLayer) ChooseMiddleDepthReference();
  Layer* reference = layers[layers.size() / 2];
  DepthReferenceLayer = reference;
  const float p = GetPixelsPerLense();
  History* history = RecordingHistory();
  Layer* first = layers.front();
  Layer* last = layers.back();
  if (first != reference) SetLayerDepth(first, -p, history);
  if (layers.size() > 1 && last != reference) SetLayerDepth(last, p, history);
  SetLayerDepth(reference, 0.0f, history);
  DistributeDepths();
}
