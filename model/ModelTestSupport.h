// Doubles and tree builders for the model's tests: an application, a GUI
// and a work area that record what the model asks of them, an observer that
// logs every notification, and helpers that link groups, layers and
// surfaces the way the loader's undo steps do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoCallback.h"
#include "model/ConvertInfoHost.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxTexture.h"

class RecordingGUI : public ConvertInfoGUI {
 public:
  struct Restored {
    std::int32_t kind;
    std::int32_t isRedo;
  };
  int IsRecording() override { return recording; }
  void ShowMessage(const char* title, const char* text) override { messages.push_back({title, text}); }
  void RemovePrintType(std::int32_t type) override { removedPrintTypes.push_back(type); }
  void OnHeightMapSurfaceRemoved(ConvertInfo::Surface* surface) override { heightMapRemovals.push_back(surface); }
  void OnValueRestored(std::int32_t kind, std::int32_t isRedo, HistoryElement*) override {
    restored.push_back({kind, isRedo});
  }

  int recording = 1;
  std::vector<std::pair<std::string, std::string>> messages;
  std::vector<std::int32_t> removedPrintTypes;
  std::vector<ConvertInfo::Surface*> heightMapRemovals;
  std::vector<Restored> restored;
};

class TestWorkPlace : public ConvertInfoWorkPlace {
 public:
  ConvertInfo::Surface* GetSelectedSurface() override { return selectedSurface; }
  ConvertInfo::Surface* selectedSurface = nullptr;
};

class TestApplication : public ConvertInfoApplication {
 public:
  History* GetHistory() override { return &history; }
  ConvertInfoGUI* GetGUI() override { return gui; }
  ConvertInfoWorkPlace* GetWorkPlace() override { return &workPlace; }

  RecordingGUI guiDouble;
  ConvertInfoGUI* gui = &guiDouble;
  TestWorkPlace workPlace;
  History history;
};

// A 4-byte-texel texture in plain memory (B, G, R, A per texel, rows
// without padding) that tells when it is deleted and whether it is locked.
class TestTexture : public _VlxTexture {
 public:
  TestTexture(std::uint32_t width, std::uint32_t height, bool* deleted = nullptr)
      : texels(std::size_t(width) * height * 4, 0), m_width(width), m_height(height), m_deleted(deleted) {}
  ~TestTexture() override {
    if (m_deleted) *m_deleted = true;
  }
  HRESULT GetDesc(std::uint32_t, VlxTextureDesc* out) override {
    *out = {VLX_FMT_A8R8G8B8, m_width, m_height};
    return 0;
  }
  HRESULT LockRect(std::uint32_t, VlxLockedRect* out, const RECT*) override {
    ++locks;
    *out = {static_cast<std::int32_t>(m_width * 4), texels.data()};
    return 0;
  }
  HRESULT UnlockRect(std::uint32_t) override {
    --locks;
    return 0;
  }
  IDirect3DTexture9* GetNativeTexture() override { return nullptr; }
  void SetRed(std::uint32_t x, std::uint32_t y, std::uint8_t red) { texels[(std::size_t(y) * m_width + x) * 4 + 2] = red; }

  std::vector<std::uint8_t> texels;
  int locks = 0;

 private:
  std::uint32_t m_width;
  std::uint32_t m_height;
  bool* m_deleted;
};

// Logs notifications as "+group", "-layer", "+surface" ... with the
// object's pointer compared by the tests through the `nodes` list.
class RecordingCallback : public ConvertInfoCallback {
 public:
  void OnCleared() override { Log("cleared", nullptr); }
  void OnLayerGroupAdded(ConvertInfo::LayerGroup* g) override { Log("+group", g); }
  void OnLayerGroupRemoved(ConvertInfo::LayerGroup* g) override { Log("-group", g); }
  void OnLayerAdded(ConvertInfo::Layer* l) override { Log("+layer", l); }
  void OnLayerRemoved(ConvertInfo::Layer* l) override { Log("-layer", l); }
  void OnSurfaceAdded(ConvertInfo::Surface* s) override { Log("+surface", s); }
  void OnSurfaceRemoved(ConvertInfo::Surface* s) override { Log("-surface", s); }

  void Log(const char* what, const void* node) {
    events.push_back(what);
    nodes.push_back(node);
  }
  std::vector<std::string> events;
  std::vector<const void*> nodes;
};

// The project of the test: an application double owning the history, and
// the model over it.
struct ModelFixture {
  TestApplication app;
  ConvertInfo info{&app, nullptr};
  History& history = app.history;
  RecordingGUI& gui = app.guiDouble;

  ModelFixture() { info.SetGUI(&app.guiDouble); }
  // Undo steps go first, as the application deletes its history before
  // its model.
  ~ModelFixture() { app.history.Clear(); }
};

namespace model_test {

template <class Node>
Node* LastOf(Node* head) {
  while (head->Next) head = head->Next;
  return head;
}

// A new group linked at the end of the project.
inline ConvertInfo::LayerGroup* AddGroup(ConvertInfo& info) {
  auto* group = new ConvertInfo::LayerGroup();
  LastOf(info.LayerGroups)->Next = group;
  return group;
}

// A new layer linked at the end of the group.
inline ConvertInfo::Layer* AddLayer(ConvertInfo::LayerGroup* group, float depth = 0.0f) {
  auto* layer = new ConvertInfo::Layer();
  layer->Depth = depth;
  LastOf(group->Layers)->Next = layer;
  return layer;
}

// A new surface showing `image` linked at the end of the layer.
inline ConvertInfo::Surface* AddSurface(ConvertInfo::Layer* layer, ConvertInfo::Sublayer* image = nullptr) {
  auto* surface = new ConvertInfo::Surface();
  surface->Image = image;
  LastOf(layer->Surfaces)->Next = surface;
  return surface;
}

// A new image file of width x height at the front of the project with one
// sub-layer of the same size; returns the sub-layer.
inline ConvertInfo::Sublayer* AddImage(ConvertInfo& info, std::int32_t width, std::int32_t height) {
  auto file = std::make_unique<ConvertInfo::ImageFile>();
  file->Width = static_cast<std::uint32_t>(width);
  file->Height = static_cast<std::uint32_t>(height);
  auto sublayer = std::make_unique<ConvertInfo::Sublayer>();
  sublayer->Width = width;
  sublayer->Height = height;
  ConvertInfo::ImageFile* added = info.InsertImageFile(std::move(file));
  return added->AppendSublayer(std::move(sublayer));
}

// Groups of layers of surfaces: {{2, 1}, {3}} makes a group of two layers
// (two surfaces and one) and a group of one layer of three surfaces.
inline std::vector<ConvertInfo::Layer*> BuildTree(ConvertInfo& info,
                                                  const std::vector<std::vector<int>>& surfacesPerLayer) {
  std::vector<ConvertInfo::Layer*> layers;
  for (const auto& group : surfacesPerLayer) {
    ConvertInfo::LayerGroup* g = AddGroup(info);
    for (int surfaces : group) {
      ConvertInfo::Layer* layer = AddLayer(g);
      for (int i = 0; i < surfaces; ++i) AddSurface(layer);
      layers.push_back(layer);
    }
  }
  return layers;
}

template <class Node>
std::vector<Node*> ListOf(Node* head) {
  std::vector<Node*> nodes;
  for (Node* n = head->Next; n; n = n->Next) nodes.push_back(n);
  return nodes;
}

}  // namespace model_test
