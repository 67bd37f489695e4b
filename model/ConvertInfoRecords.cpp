// Construction and destruction of the project's records.
#include "appframe/TextureCache.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "render/VlxTexture.h"
#include "render/VlxVertexBuffer.h"

namespace {

// Releases the list's reference on every node from head on. A node that
// lives on in an undo step no longer points into a list that may be gone.
template <class Node>
void ReleaseList(Node* head) {
  while (head) {
    Node* next = head->Next;
    head->Next = nullptr;
    head->Release();
    head = next;
  }
}

}  // namespace

ConvertInfo::LayerGroup::LayerGroup() : Layers(new Layer()) {}

ConvertInfo::LayerGroup::~LayerGroup() { ReleaseList(Layers); }

ConvertInfo::Layer::Layer() : Surfaces(new Surface()) {}

ConvertInfo::Layer::~Layer() {
  ReleaseHeightMapTexture();
  ReleaseList(Surfaces);
}

void ConvertInfo::Layer::ReleaseHeightMapTexture() { VlxSafeRelease(HeightMapTexture); }

ConvertInfo::Surface::Surface() = default;

ConvertInfo::Surface::~Surface() = default;

ConvertInfo::Sublayer::Sublayer() = default;

ConvertInfo::Sublayer::~Sublayer() { Release(); }

void ConvertInfo::Sublayer::Release() {
  VlxSafeRelease(Texture);
  Pixels.reset();
}

ConvertInfo::ImageFile::ImageFile() : Sublayers(new Sublayer()) {}

ConvertInfo::ImageFile::~ImageFile() { FreeSublayers(); }

ConvertInfo::Sublayer* ConvertInfo::ImageFile::AppendSublayer(std::unique_ptr<Sublayer> sublayer) {
  if (!Sublayers) Sublayers = new Sublayer();
  Sublayer* tail = Sublayers;
  while (tail->Next) tail = tail->Next;
  sublayer->Owner = this;
  sublayer->Next = nullptr;
  tail->Next = sublayer.release();
  return tail->Next;
}

void ConvertInfo::ImageFile::FreeSublayers() {
  while (Sublayers) {
    Sublayer* next = Sublayers->Next;
    delete Sublayers;
    Sublayers = next;
  }
}
