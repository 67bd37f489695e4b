// Writing scene files and their text listings.
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/VlxBaseFile.h"
#include "framework/VlxBaseFileManager.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxSceneManager.h"
#include "render/VlxSceneNode.h"

namespace {

// Writes a whole buffer to a new file through the file manager; the file
// replaces an earlier one at its Close.
HRESULT WriteFile(VlxBaseFileManager* files, const char* path, int mode, const void* data, std::size_t size) {
  // Opens, writes and closes in one call, so a file is produced only from a finished buffer.
  VlxBaseFile* file = nullptr;
  HRESULT hr = files->OpenFile(path, mode, &file);
  if (FAILED(hr)) return hr;
  // Write takes a 32-bit count, so larger buffers are refused. The file is still closed and
  // released.
  if (size > UINT32_MAX) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = file->Write(data, 1, static_cast<std::uint32_t>(size));
  const HRESULT closed = file->Close();
  file->Release();
  // A write error takes precedence; otherwise the result of Close is returned.
  return FAILED(hr) ? hr : closed;
}

}  // namespace

// Copies bytes at m_binaryPos, which EndChunk moves back to patch a size. With 20 bytes held and
// the position at 8, four bytes replace bytes 8 to 11. With the position at 20, the buffer grows
// to 24. Without a binary buffer nothing happens.
void VlxSceneManager::PutBytes(const void* bytes, std::size_t size) {
  if (!m_binary) return;
  // Past the end the buffer grows; before it (a size placeholder) the bytes
  // are replaced.
  const std::uint64_t end = m_binaryPos + size;
  if (end > m_binary->size()) m_binary->resize(static_cast<std::size_t>(end));
  std::memcpy(m_binary->data() + m_binaryPos, bytes, size);
  m_binaryPos = end;
}

// One tab per open chunk follows the newline. Any pending breaks are satisfied by this line.
void VlxSceneManager::TextStartLine() {
  m_text->push_back('\n');
  m_text->append(static_cast<std::size_t>(m_indentation), '\t');
  m_pendingBreaks = 0;
  m_lineUsed = 0;
}

// Lays out listing values: a comma follows the previous value, then a new line if a break is
// pending, otherwise a space. "1" followed by "2" gives "1, 2".
void VlxSceneManager::TextValue(const char* text) {
  if (!m_text) return;
  if (m_separatorDue) m_text->push_back(',');
  if (m_pendingBreaks) {
    TextStartLine();
  } else if (m_separatorDue) {
    m_text->push_back(' ');
  }
  m_text->append(text);
  m_separatorDue = 1;
  m_lineUsed = 1;
}

void VlxSceneManager::WriteU32(std::uint32_t value) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  PutBytes(b, 4);
  char t[16];
  // Printed as signed, so 4294967295 is listed as -1 while the binary holds all four bytes.
  std::snprintf(t, sizeof t, "%d", static_cast<std::int32_t>(value));
  TextValue(t);
}

void VlxSceneManager::WriteU16(std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  PutBytes(b, 2);
  char t[8];
  // The value widens to int, so it prints unsigned, 0 to 65535.
  std::snprintf(t, sizeof t, "%d", value);
  TextValue(t);
}

void VlxSceneManager::WriteU8(std::uint8_t value) {
  PutBytes(&value, 1);
  char t[8];
  std::snprintf(t, sizeof t, "%d", value);
  TextValue(t);
}

void VlxSceneManager::WriteFloat(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                             static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  PutBytes(b, 4);
  if (!m_text) return;
  char t[64];
  // %f keeps six decimals, so the listing may round while the binary keeps the exact bits.
  std::snprintf(t, sizeof t, "%f", static_cast<double>(value));
  TextValue(t);
}

// A 32-bit length and the characters without a terminator: the form ReadName expects.
void VlxSceneManager::WriteName(const char* name) {
  const std::size_t n = std::strlen(name);
  const std::uint32_t n32 = static_cast<std::uint32_t>(n);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(n32), static_cast<std::uint8_t>(n32 >> 8),
                             static_cast<std::uint8_t>(n32 >> 16), static_cast<std::uint8_t>(n32 >> 24)};
  PutBytes(b, 4);
  PutBytes(name, n);
  TextValue(name);
}

// Writes the kind and a zero placeholder for the size, and returns the placeholder's position,
// which EndChunk needs. In the listing, the chunk opens on its own line with its word, and what
// follows is indented one level more.
HRESULT VlxSceneManager::BeginChunk(std::uint32_t kind, const char* word, std::uint64_t* sizeAt) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(kind >> 8),
                             static_cast<std::uint8_t>(kind >> 16), static_cast<std::uint8_t>(kind >> 24)};
  PutBytes(b, 4);
  *sizeAt = m_binaryPos;
  const std::uint8_t zero[4] = {};
  PutBytes(zero, 4);  // the size, once the chunk's end is known
  if (m_text) {
    // An opening line stands alone: no separator before or after it.
    if (!m_text->empty()) TextStartLine();
    m_text->append("{ ").append(word);
    m_indentation += 1;
    m_separatorDue = 0;
    m_lineUsed = 1;
    TextBreak();
  }
  return 0;
}

// The size runs from the size field to the chunk's end, matching the reader. A placeholder at 4
// with the chunk ending at 64 stores 60, and the reader computes 4 plus 60 as the end.
HRESULT VlxSceneManager::EndChunk(std::uint64_t sizeAt) {
  if (m_binary) {
    const std::uint64_t end = m_binaryPos;
    const std::uint64_t size = end - sizeAt;
    if (size > UINT32_MAX) return E_FAIL;
    // Four zero bytes after the chunk: the next chunk writes over them, the
    // last one's stay as the file's end.
    const std::uint8_t zero[4] = {};
    PutBytes(zero, 4);
    // Moves back to patch the placeholder, then returns to the end, so later bytes go over the
    // four zeros.
    m_binaryPos = sizeAt;
    const std::uint32_t s = static_cast<std::uint32_t>(size);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8),
                               static_cast<std::uint8_t>(s >> 16), static_cast<std::uint8_t>(s >> 24)};
    PutBytes(b, 4);
    m_binaryPos = end;
  }
  if (m_text) {
    // The closing brace goes on its own line at the outer indentation.
    m_indentation -= 1;
    TextStartLine();
    m_text->push_back('}');
    m_separatorDue = 0;
    m_lineUsed = 1;
    TextBreak();
  }
  return 0;
}

// Builds the binary file and the text listing in memory at the same time; a null path turns that
// output off. Files are written only after the whole tree has been written without error, binary
// first, and a failed binary write stops the listing.
HRESULT VlxSceneManager::SaveScene(const char* textPath, const char* binaryPath, VlxSceneNode* root,
                                   std::uint32_t flags) {
  if (!root) return E_POINTER;
  if (!m_fileManager) return E_FAIL;
  std::vector<std::uint8_t> binary;
  std::string text;
  // The members point at these locals only during the save, and are cleared before the files are
  // written.
  m_binary = binaryPath ? &binary : nullptr;
  m_text = textPath ? &text : nullptr;
  m_binaryPos = 0;
  m_indentation = 0;
  m_pendingBreaks = 0;
  m_separatorDue = 0;
  m_lineUsed = 0;
  HRESULT hr = 0;
  try {
    if (flags & VLX_SCENE_SAVE_SCENE_CHUNK) {
      std::uint64_t sizeAt = 0;
      // Wraps the root the way the reader expects: a scene chunk, a zero word that the reader
      // skips, then the root at depth 1. The reader counts the scene chunk as depth 0.
      BeginChunk(VLX_SCENE_NODE_SCENE, "SCENE", &sizeAt);
      WriteU32(0);
      TextBreak();
      hr = WriteNode(root, 1);
      if (SUCCEEDED(hr)) hr = EndChunk(sizeAt);
    } else {
      hr = WriteNode(root, 0);
    }
    // A break still pending at the end becomes a final newline.
    if (SUCCEEDED(hr) && m_text && m_pendingBreaks) text.push_back('\n');
  } catch (const std::bad_alloc&) {
    // Growing the buffer or the string throws bad_alloc, which becomes an HRESULT here.
    hr = E_OUTOFMEMORY;
  }
  m_binary = nullptr;
  m_text = nullptr;
  if (FAILED(hr)) return hr;
  if (binaryPath) hr = WriteFile(m_fileManager, binaryPath, VLX_FILE_WRITE + VLX_FILE_BINARY, binary.data(), binary.size());
  if (SUCCEEDED(hr) && textPath)
    hr = WriteFile(m_fileManager, textPath, VLX_FILE_WRITE + VLX_FILE_TEXT, text.data(), text.size());
  return FAILED(hr) ? hr : 0;
}

// Writes one node chunk and its children recursively, refusing the same depth the reader refuses.
// Children go out in list order; the reader makes each the first child, so one save and load
// reverses them.
HRESULT VlxSceneManager::WriteNode(VlxSceneNode* node, std::uint32_t depth) {
  if (depth > kMaxDepth) return E_FAIL;
  const int kind = node->GetKind();
  std::uint64_t sizeAt = 0;
  if (kind == VLX_SCENE_NODE_GROUP) BeginChunk(VLX_SCENE_NODE_GROUP, "GROUP", &sizeAt);
  else if (kind == VLX_SCENE_NODE_OBJECT) BeginChunk(VLX_SCENE_NODE_OBJECT, "OBJECT", &sizeAt);
  else return E_FAIL;
  WriteName(node->GetName());
  TextBreak();
  const VlxVector3& c = node->GetCentre();
  WriteFloat(c.x);
  WriteFloat(c.y);
  WriteFloat(c.z);
  WriteFloat(node->GetRadius());
  TextBreak();
  HRESULT hr = 0;
  if (kind == VLX_SCENE_NODE_GROUP) {
    const VlxMatrix& m = static_cast<VlxSceneGroup*>(node)->GetMatrix();
    for (int row = 0; row < 4; ++row) {
      // Row by row, the order in which the reader fills m.m from m.m[0][0].
      for (int col = 0; col < 4; ++col) WriteFloat(m.m[row][col]);
      TextBreak();
    }
  } else if (FAILED(hr = WriteObjectBody(static_cast<VlxSceneObject*>(node)))) {
    // An early return leaves a chunk half written; SaveScene then writes no file.
    return hr;
  }
  for (VlxSceneNode* child = node->GetFirstChild(); child; child = child->GetNext())
    if (FAILED(hr = WriteNode(child, depth + 1))) return hr;
  return EndChunk(sizeAt);
}

HRESULT VlxSceneManager::WriteObjectBody(VlxSceneObject* object) {
  VlxSceneEffectProcessor* processor = object->GetEffectProcessor();
  const char* processorName = processor ? processor->GetName() : nullptr;
  // The reader needs the processor's name to take the object back.
  if (!processorName || std::strlen(processorName) >= VlxSceneNode::kNameSize) return E_FAIL;
  WriteName(processorName);
  TextBreak();
  // Only bit 0 is kept, the bit the reader tests.
  const std::uint32_t flag = object->GetMaterialFlag() & 1;
  WriteU32(flag);
  TextBreak();
  if (flag) {
    // In the file: ambient, diffuse, emissive, specular, power.
    const VlxSceneMaterial& m = object->GetMaterial();
    // The same order in which ReadObject copies the colours, from float offsets 0, 4, 8 and 12.
    for (const float* colour : {m.ambient, m.diffuse, m.emissive, m.specular}) {
      for (int i = 0; i < 4; ++i) WriteFloat(colour[i]);
      TextBreak();
    }
    WriteFloat(m.power);
    TextBreak();
  }
  const std::uint32_t vertexCount = object->GetVertexCount(), indexCount = object->GetIndexCount();
  const std::uint32_t stride = object->GetStride();
  // Vertices, indices, primitive kind, stride: the order of the reader's counts array.
  WriteU32(vertexCount);
  WriteU32(indexCount);
  TextBreak();
  WriteU32(object->GetPrimitiveKind());
  TextBreak();
  WriteU32(stride);
  TextBreak();

  std::uint32_t textures = 0;
  while (textures < VlxSceneObject::kTextureSlots && object->GetTextureSlot(textures)->name[0]) ++textures;
  WriteU32(textures);
  TextBreak();
  for (std::uint32_t i = 0; i < textures; ++i) {
    WriteName(object->GetTextureSlot(i)->name);
    TextBreak();
  }

  // The reader takes the vertices back as raw bytes: the layout must be
  // float elements that follow each other from offset 0 and fill the
  // stride exactly, or the file would read back as other vertices.
  _VlxVertexDeclaration* declaration = object->GetDeclaration();
  if (!declaration) return E_FAIL;
  const VlxVertexElement* elements = declaration->GetElements();
  std::uint32_t elementCount = 0;
  std::uint32_t covered = 0;
  // Every element must be a float type in stream 0 that starts where the previous one ended. A
  // 12-byte element at 0 and another at 12 cover 24, so the stride must be 24.
  while (elementCount < _VlxVertexDeclaration::kMaxElements && !VlxIsVertexElementEnd(elements[elementCount])) {
    const VlxVertexElement& e = elements[elementCount];
    const std::uint32_t bytes = VlxBaseVideoManager::GetFloatElementSize(e.type);
    if (bytes == 0xFFFFFFFFu || e.offset != covered || e.stream != 0) return E_FAIL;
    covered += bytes;
    ++elementCount;
  }
  // The reader refuses more elements than its own limit, and refuses an empty vertex buffer.
  if (elementCount > kMaxElements || covered != stride || vertexCount == 0) return E_FAIL;
  WriteU32(elementCount);
  TextBreak();
  for (std::uint32_t i = 0; i < elementCount; ++i) {
    const VlxVertexElement& e = elements[i];
    WriteU16(e.stream);
    WriteU16(e.offset);
    WriteU8(e.type);
    WriteU8(e.method);
    WriteU8(e.usage);
    WriteU8(e.usageIndex);
    TextBreak();
  }

  _VlxVertexBuffer* vertices = object->GetVertexBuffer();
  const std::uint64_t vertexBytes = std::uint64_t{vertexCount} * stride;
  if (!vertices || vertexBytes > UINT32_MAX) return E_FAIL;
  void* data = nullptr;
  HRESULT hr = vertices->Lock(0, static_cast<std::uint32_t>(vertexBytes), &data);
  if (FAILED(hr)) return hr;
  const auto* base = static_cast<const std::uint8_t*>(data);
  // Written float by float, element by element. The elements cover the stride without gaps from
  // offset 0, so the floats come out in buffer order, as the reader takes them back.
  for (std::uint32_t v = 0; v < vertexCount; ++v) {
    for (std::uint32_t i = 0; i < elementCount; ++i) {
      const std::uint32_t floats = VlxBaseVideoManager::GetFloatElementSize(elements[i].type) / 4;
      for (std::uint32_t f = 0; f < floats; ++f) {
        float value = 0;
        std::memcpy(&value, base + std::size_t{v} * stride + elements[i].offset + f * 4u, 4);
        WriteFloat(value);
      }
    }
    // One vertex per line in the listing.
    TextBreak();
  }
  vertices->Unlock();

  if (indexCount != 0) {
    _VlxIndexBuffer* indices = object->GetIndexBuffer();
    // Keeps indexCount times 2 within 32 bits.
    if (!indices || indexCount > UINT32_MAX / 2) return E_FAIL;
    if (FAILED(hr = indices->Lock(0, indexCount * 2u, &data))) return hr;
    const auto* index = static_cast<const std::uint8_t*>(data);
    for (std::uint32_t i = 0; i < indexCount; ++i) {
      // Read as 16-bit little-endian, as the reader reads it.
      const std::uint16_t value = static_cast<std::uint16_t>(index[2 * i] | (index[2 * i + 1] << 8));
      if (value >= vertexCount) {
        // The reader would refuse the file.
        indices->Unlock();
        return E_FAIL;
      }
      WriteU16(value);
      // Three indices per line in the listing.
      if (i % 3 == 2) TextBreak();
    }
    indices->Unlock();
  }
  return 0;
}
