// Reading scene files. Everything in a file is outside input: each read is
// bounded by the end of the chunk it belongs to, every count and name by
// the arrays it fills, and a chunk may not claim more bytes than its
// parent (or the file) holds.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/VlxBaseFile.h"
#include "framework/VlxBaseFileManager.h"
#include "framework/VlxFileLocation.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxScene.h"
#include "render/VlxSceneManager.h"
#include "render/VlxSceneNode.h"
#include "render/VlxTextureBank.h"

namespace {

using Cursor = VlxSceneManager::ReadCursor;

// Reads exactly `size` bytes, which must end at or before `end`.
HRESULT ReadExact(Cursor& c, void* out, std::uint64_t size, std::int64_t end) {
  // The size is checked against the bytes left before the end, before anything is read. A large
  // size can therefore never pull in bytes that belong to the parent or lie past the file; a size
  // of zero reads nothing.
  if (size > static_cast<std::uint64_t>(end - c.pos)) return E_FAIL;
  if (size == 0) return 0;
  std::uint32_t got = 0;
  const HRESULT hr = c.file->Read(out, 1, static_cast<std::uint32_t>(size), &got);
  if (FAILED(hr)) return hr;
  // A short read counts as failure, so later fields never start at a wrong position.
  if (got != size) return E_FAIL;
  c.pos += static_cast<std::int64_t>(size);
  return 0;
}

HRESULT ReadU32(Cursor& c, std::uint32_t* out, std::int64_t end) {
  std::uint8_t b[4];
  const HRESULT hr = ReadExact(c, b, 4, end);
  // Little-endian: bytes 01 02 00 00 give 513. The top byte is widened first, so shifting it by 24
  // cannot overflow a signed int.
  if (SUCCEEDED(hr)) *out = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  return hr;
}

HRESULT ReadFloats(Cursor& c, float* out, std::uint32_t count, std::int64_t end) {
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t bits = 0;
    const HRESULT hr = ReadU32(c, &bits, end);
    if (FAILED(hr)) return hr;
    // Copies the bits unchanged; a cast would convert the integer value instead.
    std::memcpy(&out[i], &bits, 4);
  }
  return 0;
}

// A name: u32 length and that many characters, which must fit a 512-byte
// buffer with its terminator.
HRESULT ReadName(Cursor& c, char (&out)[VlxSceneNode::kNameSize], std::int64_t end) {
  std::uint32_t n = 0;
  HRESULT hr = ReadU32(c, &n, end);
  if (FAILED(hr)) return hr;
  // A length equal to the buffer size leaves no room for the terminator. With 512 bytes, a
  // 511-character name fits and a 512-character one fails.
  if (n >= VlxSceneNode::kNameSize) return E_FAIL;
  if (FAILED(hr = ReadExact(c, out, n, end))) return hr;
  out[n] = 0;
  return 0;
}

// Bytes of one element of a framework type code (Direct3D type + 1); 0
// for codes without a size.
std::uint32_t ElementBytes(std::uint8_t type) {
  static const std::uint8_t kBytes[] = {0, 4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  // For codes past the table the answer is 0, so an element of such a type only needs its offset
  // to fall within the stride.
  return type < sizeof kBytes ? kBytes[type] : 0;
}

}  // namespace

// Opens the path through the file manager and hands the file to LoadScene. The file's directory is
// first added to the location, given or made here. The reference taken or created here is released
// on every path that follows.
HRESULT VlxSceneManager::LoadSceneFromFile(const char* path, VlxFileLocation* location, VlxScene** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_fileManager || !m_video) return E_FAIL;
  if (!path) return E_POINTER;
  if (location) {
    location->AddRef();
  } else {
    location = new (std::nothrow) VlxFileLocation;
    if (!location) return E_OUTOFMEMORY;
  }
  HRESULT hr = location->AddFileDirectory(path);
  VlxBaseFile* file = nullptr;
  // If the directory cannot be added, the file is not opened and that error is returned.
  if (SUCCEEDED(hr)) hr = m_fileManager->OpenFile(path, VLX_FILE_READ + VLX_FILE_BINARY, &file);
  if (SUCCEEDED(hr)) {
    hr = LoadScene(file, location, out);
    file->Release();
  }
  location->Release();
  return hr;
}

// Measures the file by seeking to its end and back, so the chunks are bounded by the real length
// and reading starts where the caller left the file. A new texture bank serves this load. The
// scene adds its own reference, so the release at the end leaves the bank alive with the scene, or
// frees it when the load failed.
HRESULT VlxSceneManager::LoadScene(VlxBaseFile* file, VlxFileLocation* location, VlxScene** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_fileManager || !m_video) return E_FAIL;
  if (!file) return E_POINTER;
  std::int32_t start = 0, length = 0;
  HRESULT hr = file->Tell(&start);
  if (SUCCEEDED(hr)) hr = file->Seek(0, VLX_SEEK_END);
  if (SUCCEEDED(hr)) hr = file->Tell(&length);
  if (SUCCEEDED(hr)) hr = file->Seek(start, VLX_SEEK_SET);
  if (FAILED(hr)) return hr;

  auto* bank = new (std::nothrow) VlxTextureBank(m_video);
  if (!bank) return E_OUTOFMEMORY;
  Cursor cursor{file, location, bank, start};
  VlxSceneNode* root = nullptr;
  // The whole file is the limit of the outermost chunk, and nesting starts at depth 0.
  hr = ReadChunk(cursor, length, 0, &root);
  if (SUCCEEDED(hr)) {
    auto* scene = new (std::nothrow) VlxScene(m_video, root, bank);
    if (scene) {
      *out = scene;
    } else {
      // No scene took over the tree, so it is deleted here.
      delete root;
      hr = E_OUTOFMEMORY;
    }
  }
  bank->Release();
  return FAILED(hr) ? hr : 0;
}

// Reads one chunk, starting at its kind and size, and builds the node it describes, children
// included. Each recursive call narrows the limit to the chunk's own end, so a child can never run
// past its parent.
HRESULT VlxSceneManager::ReadChunk(ReadCursor& c, std::int64_t limit, std::uint32_t depth, VlxSceneNode** out) {
  *out = nullptr;
  // Caps recursion, so a file with very deep nesting cannot exhaust the stack.
  if (depth > kMaxDepth) return E_FAIL;
  std::uint32_t kind = 0, size = 0;
  HRESULT hr = ReadU32(c, &kind, limit);
  if (FAILED(hr)) return hr;
  const std::int64_t sizeAt = c.pos;
  if (FAILED(hr = ReadU32(c, &size, limit))) return hr;
  // The size covers its own field and must stay inside what holds it.
  const std::int64_t end = sizeAt + static_cast<std::int64_t>(size);
  if (size < 4 || end > limit) return E_FAIL;

  // A scene chunk only wraps the tree: after one skipped word, it yields the single node chunk
  // that follows. Bytes after that node inside the scene chunk are not read.
  if (kind == VLX_SCENE_NODE_SCENE) {
    std::uint32_t ignored = 0;
    if (FAILED(hr = ReadU32(c, &ignored, end))) return hr;
    return ReadChunk(c, end, depth + 1, out);
  }
  char name[VlxSceneNode::kNameSize];
  if (FAILED(hr = ReadName(c, name, end))) return hr;
  // Held by unique_ptr, so every early failure return frees the partly built node.
  std::unique_ptr<VlxSceneNode> node;
  if (kind == VLX_SCENE_NODE_GROUP) node.reset(new (std::nothrow) VlxSceneGroup);
  else if (kind == VLX_SCENE_NODE_OBJECT) node.reset(new (std::nothrow) VlxSceneObject);
  else return E_FAIL;
  if (!node) return E_OUTOFMEMORY;
  node->SetVideoManager(m_video);
  node->SetName(name);
  float sphere[4];
  if (FAILED(hr = ReadFloats(c, sphere, 4, end))) return hr;
  node->SetCentre({sphere[0], sphere[1], sphere[2]});
  node->SetRadius(sphere[3]);
  if (kind == VLX_SCENE_NODE_GROUP) {
    VlxMatrix m;
    if (FAILED(hr = ReadFloats(c, &m.m[0][0], 16, end))) return hr;
    static_cast<VlxSceneGroup*>(node.get())->SetMatrix(m);
  } else if (FAILED(hr = ReadObject(c, end, static_cast<VlxSceneObject*>(node.get())))) {
    return hr;
  }
  // Children follow until the chunk's end; each becomes the first child,
  // so they come out in the reverse order of the file.
  while (c.pos < end) {
    VlxSceneNode* child = nullptr;
    // A failed child ends this node's reading too; the child was never attached.
    if (FAILED(hr = ReadChunk(c, end, depth + 1, &child))) return hr;
    node->AddChild(child);
  }
  *out = node.release();
  return 0;
}

// Reads an object's fields in the order WriteObjectBody writes them: processor name, material,
// counts, texture names, vertex layout, vertex bytes, then indices. Each count is checked before
// it sizes a buffer.
HRESULT VlxSceneManager::ReadObject(ReadCursor& c, std::int64_t end, VlxSceneObject* object) {
  char name[VlxSceneNode::kNameSize];
  HRESULT hr = ReadName(c, name, end);
  if (FAILED(hr)) return hr;
  VlxSceneEffectProcessor* processor = m_processors.Find(name);
  // A processor name that is not registered fails the whole load.
  if (!processor) return E_FAIL;
  object->SetEffectProcessor(processor);

  std::uint32_t flag = 0;
  if (FAILED(hr = ReadU32(c, &flag, end))) return hr;
  object->SetMaterialFlag(flag & 1);
  if (flag & 1) {
    // The file keeps ambient, diffuse, emissive, specular, power; each
    // field goes to its own place in memory.
    float v[17];
    // Four colours of four floats each, plus the power, make 17.
    if (FAILED(hr = ReadFloats(c, v, 17, end))) return hr;
    VlxSceneMaterial m{};
    std::memcpy(m.ambient, v + 0, sizeof m.ambient);
    std::memcpy(m.diffuse, v + 4, sizeof m.diffuse);
    std::memcpy(m.emissive, v + 8, sizeof m.emissive);
    std::memcpy(m.specular, v + 12, sizeof m.specular);
    m.power = v[16];
    object->SetMaterial(m);
  }

  std::uint32_t counts[4];  // vertices, indices, primitive kind, stride
  for (std::uint32_t& count : counts)
    if (FAILED(hr = ReadU32(c, &count, end))) return hr;
  const std::uint32_t vertexCount = counts[0], indexCount = counts[1], stride = counts[3];
  // These are stored before any checks. The stride is tested later against the elements and the
  // vertex bytes.
  object->SetVertexCount(vertexCount);
  object->SetIndexCount(indexCount);
  object->SetPrimitiveKind(counts[2]);
  object->SetStride(stride);

  std::uint32_t textures = 0;
  if (FAILED(hr = ReadU32(c, &textures, end))) return hr;
  // More names than the object has slots are refused before any is read.
  if (textures > VlxSceneObject::kTextureSlots) return E_FAIL;
  for (std::uint32_t i = 0; i < textures; ++i) {
    if (FAILED(hr = ReadName(c, name, end))) return hr;
    char found[VlxSceneNode::kNameSize] = {};
    // With a location, the name is resolved to a found path. Without one, the name is used as it
    // stands; ReadName has already terminated it inside the copied buffer.
    if (c.location) {
      if (FAILED(hr = c.location->FindFile(name, found))) return hr;
    } else {
      std::memcpy(found, name, sizeof found);
    }
    _VlxTexture* texture = nullptr;
    if (FAILED(hr = c.bank->GetTexture(found, &texture))) return hr;
    if (FAILED(hr = object->SetTexture(i, texture, found))) return hr;
  }

  std::uint32_t elementCount = 0;
  if (FAILED(hr = ReadU32(c, &elementCount, end))) return hr;
  if (elementCount > kMaxElements) return E_FAIL;
  // One slot more than the largest count, for the end marker written after the loop.
  VlxVertexElement elements[kMaxElements + 1];
  for (std::uint32_t i = 0; i < elementCount; ++i) {
    std::uint8_t b[8];
    if (FAILED(hr = ReadExact(c, b, 8, end))) return hr;
    VlxVertexElement& e = elements[i];
    // Stream and offset are 16-bit little-endian, like the writer's WriteU16.
    e.stream = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    e.offset = static_cast<std::uint16_t>(b[2] | (b[3] << 8));
    e.type = b[4];
    e.method = b[5];
    e.usage = b[6];
    e.usageIndex = b[7];
    // Objects draw from one stream; an element reaching past the stride
    // would make the last vertex read beyond the buffer.
    if (e.stream != 0 || std::uint64_t{e.offset} + ElementBytes(e.type) > stride) return E_FAIL;
  }
  elements[elementCount] = VlxVertexElementEnd();
  _VlxVertexDeclaration* declaration = nullptr;
  if (FAILED(hr = m_video->CreateVertexDeclaration(elements, &declaration))) return hr;
  object->SetDeclaration(declaration);
  declaration->Release();

  const std::uint64_t vertexBytes = std::uint64_t{vertexCount} * stride;
  // Three vertices of stride 12 need 36 bytes, and these must lie inside the chunk. An empty
  // buffer is refused. Since the chunk lies within the file, the value also fits the 32-bit sizes
  // below.
  if (vertexBytes == 0 || vertexBytes > static_cast<std::uint64_t>(end - c.pos)) return E_FAIL;
  _VlxVertexBuffer* vertices = nullptr;
  if (FAILED(hr = m_video->CreateVertexBuffer(static_cast<std::uint32_t>(vertexBytes), &vertices))) return hr;
  object->SetVertexBuffer(vertices);
  vertices->Release();
  void* data = nullptr;
  if (FAILED(hr = vertices->Lock(0, static_cast<std::uint32_t>(vertexBytes), &data))) return hr;
  // The buffer is unlocked whether or not the read succeeded, and only then is the result checked.
  hr = ReadExact(c, data, vertexBytes, end);
  vertices->Unlock();
  if (FAILED(hr)) return hr;

  if (indexCount != 0) {
    // Indices are 16 bits, two bytes each.
    const std::uint64_t indexBytes = std::uint64_t{indexCount} * 2;
    if (indexBytes > static_cast<std::uint64_t>(end - c.pos)) return E_FAIL;
    std::vector<std::uint8_t> raw;
    try {
      // Staged in memory, so every index is checked before any reaches a buffer on the card.
      raw.resize(static_cast<std::size_t>(indexBytes));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (FAILED(hr = ReadExact(c, raw.data(), indexBytes, end))) return hr;
    // An index beyond the vertices would make the card read past them.
    for (std::size_t i = 0; i < raw.size(); i += 2)
      if (static_cast<std::uint32_t>(raw[i] | (raw[i + 1] << 8)) >= vertexCount) return E_FAIL;
    _VlxIndexBuffer* indices = nullptr;
    if (FAILED(hr = m_video->CreateIndexBuffer(static_cast<std::uint32_t>(indexBytes), 1, &indices))) return hr;
    object->SetIndexBuffer(indices);
    indices->Release();
    if (FAILED(hr = indices->Lock(0, static_cast<std::uint32_t>(indexBytes), &data))) return hr;
    // Copies the checked bytes unchanged into the locked index buffer.
    std::memcpy(data, raw.data(), raw.size());
    indices->Unlock();
  }
  return 0;
}
