// The scene graph's nodes: groups that carry a transform and cull their
// subtree by its bounding sphere, and mesh objects drawn with an effect
// processor. A node owns its children; destroying a node destroys its
// subtree. Nodes are used on the main thread inside the render lock.
#pragma once

#include <cstdint>

#include "framework/VlxMatrix.h"
#include "framework/VlxVector3.h"
#include "platform/win32/BaseTypes.h"

class VlxBaseVideoManager;
class VlxSceneEffectProcessor;
class _VlxIndexBuffer;
class _VlxTexture;
class _VlxVertexBuffer;
class _VlxVertexDeclaration;

// Node kinds; 256 exists only as the scene chunk of a file.
constexpr int VLX_SCENE_NODE_SCENE = 256;
constexpr int VLX_SCENE_NODE_GROUP = 512;
constexpr int VLX_SCENE_NODE_OBJECT = 768;

class VlxSceneNode {
 public:
  static constexpr std::uint32_t kNameSize = 512;

  // Unnamed, centre 0 and radius 0, unlinked, without video manager.
  explicit VlxSceneNode(int kind);
  // Destroys the children first, then takes the node out of its parent.
  virtual ~VlxSceneNode();
  VlxSceneNode(const VlxSceneNode&) = delete;
  VlxSceneNode& operator=(const VlxSceneNode&) = delete;

  // Draws the node and what lies below it with the video manager's world
  // stack. 0 or the first failure.
  virtual HRESULT Render() = 0;

  int GetKind() const { return m_kind; }
  const char* GetName() const { return m_name; }
  // E_INVALIDARG (name unchanged) for a name of kNameSize bytes or more.
  HRESULT SetName(const char* name);
  const VlxVector3& GetCentre() const { return m_centre; }
  void SetCentre(const VlxVector3& centre) { m_centre = centre; }
  float GetRadius() const { return m_radius; }
  void SetRadius(float radius) { m_radius = radius; }
  // Not referenced; must outlive the node.
  VlxBaseVideoManager* GetVideoManager() const { return m_video; }
  void SetVideoManager(VlxBaseVideoManager* video) { m_video = video; }

  // Makes `child` the first child (taking it out of wherever it was); the
  // node then owns it. A node cannot become its own descendant: E_INVALIDARG.
  HRESULT AddChild(VlxSceneNode* child);
  // Takes the node out of its parent and siblings; the caller owns it then.
  void Unlink();
  VlxSceneNode* GetParent() const { return m_parent; }
  VlxSceneNode* GetFirstChild() const { return m_firstChild; }
  VlxSceneNode* GetNext() const { return m_next; }
  VlxSceneNode* GetPrevious() const { return m_previous; }

 protected:
  // Renders every child from the first along the next links; the first
  // failure is returned.
  HRESULT RenderChildren();

 private:
  int m_kind;
  char m_name[kNameSize] = {};
  VlxVector3 m_centre{0, 0, 0};
  float m_radius = 0;
  VlxSceneNode* m_parent = nullptr;
  VlxSceneNode* m_firstChild = nullptr;
  VlxSceneNode* m_next = nullptr;
  VlxSceneNode* m_previous = nullptr;
  VlxBaseVideoManager* m_video = nullptr;
};

class VlxSceneGroup : public VlxSceneNode {
 public:
  // The transform starts as the identity.
  VlxSceneGroup();
  // Culls the subtree when its bounding sphere, moved by the transform and
  // the current world matrix, lies outside the view frustum; otherwise
  // pushes the transform onto the world stack, renders the children and
  // pops it again (also after a child's failure).
  HRESULT Render() override;
  // The transform relative to the parent.
  const VlxMatrix& GetMatrix() const { return m_matrix; }
  void SetMatrix(const VlxMatrix& m) { m_matrix = m; }

 private:
  VlxMatrix m_matrix;
};

// One texture of an object's surface and the file it came from.
struct VlxSceneTextureSlot {
  _VlxTexture* texture = nullptr;  // referenced; may be null
  char name[VlxSceneNode::kNameSize] = {};
};

// The material of an object, in this order in memory (scene files store
// the colours in another order).
struct VlxSceneMaterial {
  float diffuse[4];
  float ambient[4];
  float specular[4];
  float emissive[4];
  float power;
};
static_assert(sizeof(VlxSceneMaterial) == 17 * sizeof(float));

class VlxSceneObject : public VlxSceneNode {
 public:
  static constexpr std::uint32_t kTextureSlots = 8;

  VlxSceneObject();
  // Releases the buffers, the declaration and the textures, then the
  // children go.
  ~VlxSceneObject() override;
  // Binds the buffers and the declaration and draws every pass of the
  // processor's effect, calling the processor's SetupPass before each
  // draw. Triangle lists (kind 4) draw a third of the index count (indexed)
  // or the vertex count; other kinds draw 0 primitives. Without a processor
  // or effect nothing is drawn (0). The first failure ends the pass and the
  // effect and is returned.
  HRESULT Render() override;

  // Setters release the old object and reference the new one (null
  // allowed).
  _VlxVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
  void SetVertexBuffer(_VlxVertexBuffer* buffer);
  _VlxIndexBuffer* GetIndexBuffer() const { return m_indexBuffer; }
  void SetIndexBuffer(_VlxIndexBuffer* buffer);
  _VlxVertexDeclaration* GetDeclaration() const { return m_declaration; }
  void SetDeclaration(_VlxVertexDeclaration* declaration);

  std::uint32_t GetVertexCount() const { return m_vertexCount; }
  void SetVertexCount(std::uint32_t count) { m_vertexCount = count; }
  std::uint32_t GetIndexCount() const { return m_indexCount; }
  void SetIndexCount(std::uint32_t count) { m_indexCount = count; }
  // The video manager's primitive kinds (1 point list .. 6 triangle fan).
  std::uint32_t GetPrimitiveKind() const { return m_primitiveKind; }
  void SetPrimitiveKind(std::uint32_t kind) { m_primitiveKind = kind; }
  std::uint32_t GetStride() const { return m_stride; }
  void SetStride(std::uint32_t stride) { m_stride = stride; }

  // The processor is not referenced; it must outlive the object.
  VlxSceneEffectProcessor* GetEffectProcessor() const { return m_processor; }
  void SetEffectProcessor(VlxSceneEffectProcessor* processor) { m_processor = processor; }
  // Slots 0 to 7; null for others.
  VlxSceneTextureSlot* GetTextureSlot(std::uint32_t index);
  VlxSceneTextureSlot* GetTextureSlots() { return m_slots; }
  // Replaces slot `index`'s texture (released; the new one referenced) and
  // file name. E_INVALIDARG for a slot beyond 7 or a name of kNameSize
  // bytes or more (the slot is unchanged then).
  HRESULT SetTexture(std::uint32_t index, _VlxTexture* texture, const char* name);
  const VlxSceneMaterial& GetMaterial() const { return m_material; }
  void SetMaterial(const VlxSceneMaterial& material) { m_material = material; }
  // 1 when the material is used.
  std::uint32_t GetMaterialFlag() const { return m_materialFlag; }
  void SetMaterialFlag(std::uint32_t flag) { m_materialFlag = flag; }

 private:
  _VlxVertexBuffer* m_vertexBuffer = nullptr;
  _VlxIndexBuffer* m_indexBuffer = nullptr;
  _VlxVertexDeclaration* m_declaration = nullptr;
  std::uint32_t m_vertexCount = 0;
  std::uint32_t m_indexCount = 0;
  std::uint32_t m_primitiveKind = 0;
  std::uint32_t m_stride = 0;
  VlxSceneEffectProcessor* m_processor = nullptr;
  VlxSceneTextureSlot m_slots[kTextureSlots];
  VlxSceneMaterial m_material{};
  std::uint32_t m_materialFlag = 0;
};
