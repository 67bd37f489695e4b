// The scene manager: the registered effect processors and the scene
// files. A scene file is a tree of chunks, little-endian throughout; every
// chunk starts with a u32 kind and a u32 size that counts from the size
// field's first byte to the chunk's end:
//
//   scene  (256): u32 0; the root node's chunk
//   group  (512): name (u32 length n, n characters); centre x, y, z and
//                 radius (4 floats); the matrix (16 floats, row by row);
//                 the children's chunks
//   object (768): name; centre and radius; effect processor name; u32
//                 material flag; when 1 the material (17 floats: ambient,
//                 diffuse, emissive, specular, each r g b a, then power);
//                 u32 vertex count, index count, primitive kind, stride;
//                 u32 texture count (at most 8) and that many names; u32
//                 element count and that many 8-byte vertex elements (the
//                 end marker not stored); vertex count x stride bytes of
//                 vertices; index count x u16 indices; the children's chunks
//
// A saved file ends with four zero bytes. Next to the binary form the
// writer can print the same values as an indented text listing.
//
// Scene files are outside input: the reader checks every name, count and
// size against the fixed arrays and the bytes that remain, and a file it
// refuses leaves no scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/VlxBaseManager.h"
#include "render/VlxSceneEffectProcessor.h"

class VlxBaseFile;
class VlxBaseFileManager;
class VlxBaseVideoManager;
class VlxFileLocation;
class VlxScene;
class VlxSceneNode;
class VlxSceneObject;
class VlxTextureBank;

// SaveScene flag: the tree goes inside a scene chunk.
constexpr std::uint32_t VLX_SCENE_SAVE_SCENE_CHUNK = 2;

class VlxSceneManager : public VlxBaseManager {
 public:
  // Deeper trees are refused by the reader and the writer (the video
  // manager's world stack could not draw them anyway).
  static constexpr std::uint32_t kMaxDepth = 256;
  // A declaration holds at most this many elements besides its end.
  static constexpr std::uint32_t kMaxElements = 31;

  // effectLoadingOff non-zero: registering a processor compiles no effect.
  explicit VlxSceneManager(std::uint32_t effectLoadingOff = 0);
  // Releases every registered processor's effect and forgets the
  // processors (they stay with whoever made them, which must not free
  // them while they are registered).
  ~VlxSceneManager() override;

  // Kind 1: the file manager, kind 2: the video manager (also the
  // processor list's). Neither is referenced.
  void SetParam(int kind, void* value) override;
  HRESULT Init() override { return 0; }
  HRESULT Shutdown() override { return 0; }

  // factory(list) makes a processor (null: E_FAIL). Unless effect loading
  // is off, its effect file is looked up through `location` (null: the
  // name as it is) and compiled into the processor's effect; a processor
  // that brings effect data or names no file is refused with E_FAIL, and a
  // failure to find or compile the file is returned. Then the processor
  // gets the video manager and a copy of the scene parameters, joins the
  // list and goes to *out. A refused processor is deleted.
  HRESULT RegisterEffectProcessor(VlxSceneEffectProcessorFactory factory, VlxFileLocation* location,
                                  VlxSceneEffectProcessor** out);
  // The first registered processor named exactly `name`; E_FAIL (and
  // *out null) when none is.
  HRESULT FindEffectProcessor(const char* name, VlxSceneEffectProcessor** out);
  // Copies the block into the manager and into every registered processor.
  void SetSceneParameters(const VlxSceneParameters& parameters);
  const VlxSceneParameters& GetSceneParameters() const { return m_parameters; }
  VlxSceneEffectProcessorList& GetProcessors() { return m_processors; }

  // Opens `path` through the file manager and reads it with LoadScene,
  // looking textures up in `location` (referenced for the load; null: a new
  // one), to which the scene file's folder is added. E_FAIL without a file
  // or video manager.
  HRESULT LoadSceneFromFile(const char* path, VlxFileLocation* location, VlxScene** out);
  // Reads one scene from an open binary file at its current position: the
  // root chunk (a scene chunk gives the node inside it), its textures from
  // a new texture bank, its processors from the list. *out receives the
  // new scene, or null on failure. E_FAIL for a malformed file, an unknown
  // chunk kind or an unregistered processor; file, texture and buffer
  // failures are passed on.
  HRESULT LoadScene(VlxBaseFile* file, VlxFileLocation* location, VlxScene** out);
  // Writes the tree below `root` as a binary file and/or a text listing
  // (either path may be null). The binary file replaces an earlier one
  // only once it is complete. E_FAIL for an object whose vertex layout
  // cannot be stored (an element that is not 1 to 4 floats, or elements
  // that do not fill the stride in offset order), without processor, or
  // without vertices, and for trees deeper than kMaxDepth; file and buffer
  // failures are passed on.
  HRESULT SaveScene(const char* textPath, const char* binaryPath, VlxSceneNode* root, std::uint32_t flags);

  // Where a load stands: the file, where textures are looked up and kept,
  // and the read position (kept here rather than asked of the file).
  struct ReadCursor {
    VlxBaseFile* file;
    VlxFileLocation* location;
    VlxTextureBank* bank;
    std::int64_t pos;
  };

 private:
  // One chunk, which must end at or before `limit`.
  HRESULT ReadChunk(ReadCursor& c, std::int64_t limit, std::uint32_t depth, VlxSceneNode** out);
  HRESULT ReadObject(ReadCursor& c, std::int64_t end, VlxSceneObject* object);
  HRESULT WriteNode(VlxSceneNode* node, std::uint32_t depth);
  HRESULT WriteObjectBody(VlxSceneObject* object);
  // The writer's primitives: each value goes to the binary form and, with
  // a listing, to the text.
  HRESULT BeginChunk(std::uint32_t kind, const char* word, std::uint64_t* sizeAt);
  HRESULT EndChunk(std::uint64_t sizeAt);
  void WriteU32(std::uint32_t value);
  void WriteU16(std::uint16_t value);
  void WriteU8(std::uint8_t value);
  void WriteFloat(float value);
  void WriteName(const char* name);
  void PutBytes(const void* bytes, std::size_t size);
  void TextValue(const char* text);
  void TextBreak() { m_pendingBreaks = 1; }
  void TextStartLine();

  VlxBaseFileManager* m_fileManager = nullptr;
  VlxBaseVideoManager* m_video = nullptr;
  // Writer state. Both forms are built in memory and reach their files
  // only when the whole tree could be written, so a refused save leaves an
  // earlier file as it was.
  std::vector<std::uint8_t>* m_binary = nullptr;
  std::uint64_t m_binaryPos = 0;
  std::string* m_text = nullptr;
  std::int32_t m_indentation = 0;
  std::int32_t m_pendingBreaks = 0;
  std::uint32_t m_separatorDue = 0;  // a value was printed: the next one needs ","
  std::uint32_t m_lineUsed = 0;      // the current text line holds something
  VlxSceneEffectProcessorList m_processors;
  VlxSceneParameters m_parameters{};
};
