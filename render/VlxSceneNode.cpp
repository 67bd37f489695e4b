/*
 * Implements the scene tree's linking, naming and drawing. Nodes keep parent, first-child and
 * sibling links. Groups cull their subtree by a scaled bounding sphere, then push their transform
 * while the children render. Objects bind their buffers and run every pass of their processor's
 * effect. The references to buffers, declaration and textures all go through one helper that takes
 * the new reference before dropping the old one.
 */
#include "render/VlxSceneNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/VlxPlane.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxSceneEffectProcessor.h"

VlxSceneNode::VlxSceneNode(int kind) : m_kind(kind) {}

VlxSceneNode::~VlxSceneNode() {
  // Each child takes itself out of the list as it goes.
  while (m_firstChild) delete m_firstChild;
  Unlink();
}

HRESULT VlxSceneNode::SetName(const char* name) {
  if (!name) return E_POINTER;
  const std::size_t n = std::strlen(name);
  // The terminator must fit too: 511 characters are accepted and 512 are refused.
  if (n >= kNameSize) return E_INVALIDARG;
  std::memcpy(m_name, name, n + 1);
  return 0;
}

HRESULT VlxSceneNode::AddChild(VlxSceneNode* child) {
  if (!child) return E_POINTER;
  // Walks from this node up to the root; finding the child on that path means it is this node or
  // an ancestor, and linking it would make a cycle.
  for (VlxSceneNode* n = this; n; n = n->m_parent)
    if (n == child) return E_INVALIDARG;
  // Unlinking first keeps the old parent's list intact; inserting at the front makes the newest
  // child render first.
  child->Unlink();
  child->m_parent = this;
  child->m_next = m_firstChild;
  if (m_firstChild) m_firstChild->m_previous = child;
  m_firstChild = child;
  return 0;
}

void VlxSceneNode::Unlink() {
  // With no previous sibling the node may be its parent's head, which then moves to the next
  // sibling.
  if (m_previous) m_previous->m_next = m_next;
  else if (m_parent && m_parent->m_firstChild == this) m_parent->m_firstChild = m_next;
  if (m_next) m_next->m_previous = m_previous;
  m_parent = m_next = m_previous = nullptr;
}

HRESULT VlxSceneNode::RenderChildren() {
  for (VlxSceneNode* child = m_firstChild; child; child = child->m_next) {
    const HRESULT hr = child->Render();
    if (FAILED(hr)) return hr;
  }
  return 0;
}

VlxSceneGroup::VlxSceneGroup() : VlxSceneNode(VLX_SCENE_NODE_GROUP), m_matrix(VlxMatrix::Identity()) {}

HRESULT VlxSceneGroup::Render() {
  VlxBaseVideoManager* video = GetVideoManager();
  if (!video) return E_FAIL;
  VlxMatrix world;
  HRESULT hr = video->GetMatrix(VLX_MATRIX_WORLD, &world);
  if (FAILED(hr)) return hr;
  const VlxMatrix m = m_matrix * world;
  float planes[24];
  if (FAILED(hr = video->GetFrustumPlanes(planes))) return hr;
  // The sphere grows with the largest scale the transform applies to any
  // axis, so that it still holds everything below.
  float largest = 0;
  // Each unit axis mapped by the transform gives a squared length. For example, scales 2, 1 and 3
  // give 4, 1 and 9, so the radius is multiplied by 3.
  for (const VlxVector3& axis : {VlxVector3{1, 0, 0}, VlxVector3{0, 1, 0}, VlxVector3{0, 0, 1}}) {
    const VlxVector3 a = axis.TransformNormal(m);
    largest = std::max(largest, a.Dot(a));
  }
  const float radius = GetRadius() * std::sqrt(largest);
  const VlxVector3 centre = GetCentre() * m;
  // A culled subtree is no error and returns 0.
  if (!IsSphereInFrustum(centre, radius, planes)) return 0;
  if (FAILED(hr = video->PushWorldMatrix(&m_matrix, 1, nullptr))) return hr;
  hr = RenderChildren();
  // The matrix is popped even after a child failed, so the world stack stays balanced; the pop's
  // result is not checked.
  video->PopWorldMatrix(nullptr);
  return hr;
}

VlxSceneObject::VlxSceneObject() : VlxSceneNode(VLX_SCENE_NODE_OBJECT) {}

VlxSceneObject::~VlxSceneObject() {
  VlxSafeRelease(m_vertexBuffer);
  VlxSafeRelease(m_indexBuffer);
  VlxSafeRelease(m_declaration);
  for (VlxSceneTextureSlot& slot : m_slots) VlxSafeRelease(slot.texture);
}

namespace {
template <class T>
void Replace(T*& slot, T* value) {
  // Referencing before releasing keeps an object alive when it replaces itself in the same slot.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}
}  // namespace

void VlxSceneObject::SetVertexBuffer(_VlxVertexBuffer* buffer) { Replace(m_vertexBuffer, buffer); }
void VlxSceneObject::SetIndexBuffer(_VlxIndexBuffer* buffer) { Replace(m_indexBuffer, buffer); }
void VlxSceneObject::SetDeclaration(_VlxVertexDeclaration* declaration) { Replace(m_declaration, declaration); }

VlxSceneTextureSlot* VlxSceneObject::GetTextureSlot(std::uint32_t index) {
  return index < kTextureSlots ? &m_slots[index] : nullptr;
}

HRESULT VlxSceneObject::SetTexture(std::uint32_t index, _VlxTexture* texture, const char* name) {
  // Both checks come before any change, so a refused call leaves the slot as it was; a null name
  // empties the name.
  if (index >= kTextureSlots) return E_INVALIDARG;
  const std::size_t n = name ? std::strlen(name) : 0;
  if (n >= kNameSize) return E_INVALIDARG;
  Replace(m_slots[index].texture, texture);
  if (name) std::memcpy(m_slots[index].name, name, n + 1);
  else m_slots[index].name[0] = 0;
  return 0;
}

namespace {

// Primitives that `n` vertices (or indices) make for each primitive kind:
// point, line list, line strip, triangle list, triangle strip, triangle fan.
// Counting only triangle lists left strips and fans drawing nothing.
std::uint32_t PrimitiveCount(std::uint32_t kind, std::uint32_t n) {
  // For example, 10 vertices make 10 points, 5 lines, 9 strip lines, 3 list triangles (the tenth
  // vertex unused), or 8 strip or fan triangles; unknown kinds make none.
  switch (kind) {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n >= 2 ? n - 1 : 0;
    case 4: return n / 3;
    case 5:
    case 6: return n >= 3 ? n - 2 : 0;
    default: return 0;
  }
}

}  // namespace

HRESULT VlxSceneObject::Render() {
  VlxBaseVideoManager* video = GetVideoManager();
  if (!video) return E_FAIL;
  _VlxEffect* effect = m_processor ? m_processor->GetEffect() : nullptr;
  if (!effect) return 0;
  HRESULT hr = video->SetStreamSource(0, m_vertexBuffer, 0, m_stride);
  if (SUCCEEDED(hr)) hr = video->SetIndices(m_indexBuffer);
  if (SUCCEEDED(hr)) hr = video->SetVertexDeclaration(m_declaration);
  if (FAILED(hr)) return hr;
  // Indexed draws count indices, and the others count vertices.
  const std::uint32_t primitives = PrimitiveCount(m_primitiveKind, m_indexBuffer ? m_indexCount : m_vertexCount);
  std::uint32_t passes = 0;
  if (FAILED(hr = effect->Begin(&passes, 0))) return hr;
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    // A pass that failed to begin is left without EndPass.
    if (FAILED(hr = effect->BeginPass(pass))) break;
    hr = m_processor->SetupPass(pass, m_slots);
    // Too few vertices for one primitive: nothing to draw, which is no error.
    if (SUCCEEDED(hr) && primitives > 0) {
      hr = m_indexBuffer
               ? video->DrawIndexedPrimitive(m_primitiveKind, 0, 0, m_vertexCount, 0, primitives)
               : video->DrawPrimitive(m_primitiveKind, 0, primitives);
    }
    // A failure still closes the pass and the effect, so that the device
    // state saved by Begin comes back.
    effect->EndPass();
    if (FAILED(hr)) break;
  }
  // Reached only after Begin succeeded, so every begun effect is ended.
  effect->End();
  // Success codes other than 0 are returned as 0.
  return FAILED(hr) ? hr : 0;
}
