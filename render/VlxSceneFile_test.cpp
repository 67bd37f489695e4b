// Scene files: what the writer puts in them (checked with an independent
// reader, tests/fixtures/scene/dump_scene.py), the text listing, the round
// trip through the reader, and files the reader must refuse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/VlxFileLocation.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "render/VlxScene.h"
#include "render/VlxSceneManager.h"
#include "render/VlxSceneNode.h"
#include "render/VlxTextureBank.h"
#include "render/VlxVideoManagerSoftwareNullRender.h"

namespace fs = std::filesystem;

namespace {

// A processor that only supplies a name and an effect file name; every device callback reports
// success. SetUp writes a one-byte plain.fx into the test folder and then checks that registration
// left this processor with an effect.
class PlainProcessor : public VlxSceneEffectProcessor {
 public:
  const char* GetName() override { return "Plain"; }
  const char* GetEffectFileName() override { return "plain.fx"; }
  HRESULT OnLostDevice() override { return 0; }
  HRESULT OnResetDevice() override { return 0; }
  HRESULT OnFrameMove(float) override { return 0; }
};

// Points at the running fixture's processors vector, which SetUp sets before registering.
// MakePlain must not run while this is null. The processors it stores are destroyed in TearDown
// after the manager has been released.
std::vector<std::unique_ptr<VlxSceneEffectProcessor>>* g_made = nullptr;

// The factory handed to RegisterEffectProcessor; the list argument is ignored. Ownership goes to
// the vector behind g_made, and the manager gets the same pointer.
VlxSceneEffectProcessor* MakePlain(VlxSceneEffectProcessorList*) {
  auto* p = new PlainProcessor;
  g_made->emplace_back(p);
  return p;
}

// Bytes of a scene file, built here by hand so that the reader is checked
// against the format rather than against our own writer.
struct Bytes {
  // Raw file bytes, with each writer appending to the end.
  std::vector<std::uint8_t> b;
  // Little-endian, low byte first: 0x01020304 becomes 04 03 02 01.
  Bytes& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  // Little-endian like U32: 0x0102 becomes 02 01.
  Bytes& U16(std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Bytes& U8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // Writes the float's bit pattern as a u32, so 1.0f (0x3F800000) becomes 00 00 80 3F; memcpy
  // avoids reading a float through an integer pointer.
  Bytes& F(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  // A u32 length and then the characters, with no terminator: "obj" takes 7 bytes. The length is
  // the string's own size, so a test can only make it lie by writing the u32 itself.
  Bytes& Name(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Concatenates another builder's bytes; this is used to nest chunks inside a body.
  Bytes& Append(const Bytes& o) {
    b.insert(b.end(), o.b.begin(), o.b.end());
    return *this;
  }
};

// kind, size (4 + body), body.
Bytes Chunk(std::uint32_t kind, const Bytes& body) {
  // The size field counts itself and the body but not the kind. An empty-named group body of 84
  // bytes gives size 88 and a 92-byte chunk.
  Bytes c;
  c.U32(kind).U32(static_cast<std::uint32_t>(body.b.size() + 4)).Append(body);
  return c;
}

// Name, then centre (0,0,0) and radius 1, then sixteen matrix floats where i % 5 == 0 picks
// indices 0, 5, 10 and 15: the identity. That is 84 + name length bytes, so the chunk size is 88 +
// name length.
Bytes GroupBody(const std::string& name) {
  Bytes g;
  g.Name(name).F(0).F(0).F(0).F(1);
  for (int i = 0; i < 16; ++i) g.F(i % 5 == 0 ? 1.0f : 0.0f);
  return g;
}

// The fields of an object chunk, each replaceable by a test.
struct ObjectFields {
  // Written with a u32 length prefix, like every name here.
  std::string name = "obj";
  std::string processor = "Plain";
  // Bit 0 set makes ObjectBody write the 17-float material; with it clear no material bytes are
  // written.
  std::uint32_t flag = 1;
  // Written in this order as four u32s. The index count is independent of indexValues, so a test
  // can claim more indices than the file holds.
  std::uint32_t vertices = 3, indices = 3, kind = 4, stride = 12;
  std::vector<std::string> textures = {"brick.tga"};
  // The 0xFFFFFFFF sentinel lets a test write a count that disagrees with the names actually
  // written.
  std::uint32_t textureCount = 0xFFFFFFFF;  // as many as names unless set
  // Eight bytes each, in the order the dump prints as 0:0:3:0:1:0. The malformed cases change byte
  // 0 to put an element in stream 1, and byte 2 to move it to offset 4.
  std::vector<std::array<std::uint8_t, 8>> elements = {{0, 0, 0, 0, 3, 0, 1, 0}};
  // The same sentinel rule as textureCount, applied to the element list.
  std::uint32_t elementCount = 0xFFFFFFFF;
  // Each value is written as a u16 after the vertex data.
  std::vector<std::uint16_t> indexValues = {0, 1, 2};
  // With the defaults this is 3 × 12 = 36 bytes, written as nine floats 0..8.
  std::uint32_t vertexBytes = 0xFFFFFFFF;  // vertices x stride unless set
};

// Field order: name, sphere (1,2,3,4), processor name, flag, optional material, vertex count,
// index count, kind, stride, texture count and names, element count and raw elements, vertex
// floats, u16 indices. The default object body is 191 bytes.
Bytes ObjectBody(const ObjectFields& f) {
  Bytes o;
  o.Name(f.name).F(1).F(2).F(3).F(4).Name(f.processor).U32(f.flag);
  // The values 1..17 are what HandMadeFileMapsTheMaterialFieldByField expects to find as ambient,
  // diffuse, emissive, specular, power.
  if (f.flag & 1)
    for (int i = 1; i <= 17; ++i) o.F(static_cast<float>(i));
  o.U32(f.vertices).U32(f.indices).U32(f.kind).U32(f.stride);
  o.U32(f.textureCount != 0xFFFFFFFF ? f.textureCount : static_cast<std::uint32_t>(f.textures.size()));
  for (const std::string& t : f.textures) o.Name(t);
  o.U32(f.elementCount != 0xFFFFFFFF ? f.elementCount : static_cast<std::uint32_t>(f.elements.size()));
  for (const auto& e : f.elements) o.b.insert(o.b.end(), e.begin(), e.end());
  // The product is taken in 32 bits, so 0x10000 × 0x10000 wraps to 0. The case that uses it also
  // sets vertexBytes to 0 explicitly, so no vertex data is written.
  const std::uint32_t vb = f.vertexBytes != 0xFFFFFFFF ? f.vertexBytes : f.vertices * f.stride;
  // Writes vb / 4 floats, so any remainder that is not a multiple of 4 is dropped; 24 bytes gives
  // six floats.
  for (std::uint32_t i = 0; i < vb / 4; ++i) o.F(static_cast<float>(i));
  for (std::uint16_t i : f.indexValues) o.U16(i);
  return o;
}

class SceneFileTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder holding placeholder effect and texture files, a manager wired to
  // the fixture's file and video managers, a location over that folder, and the registered Plain
  // processor.
  void SetUp() override {
    g_made = &processors;
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing files.
    dir = fs::temp_directory_path() / ("orvalen-scene-" + std::to_string(getpid()));
    // This clears anything left in the folder by an earlier run that did not reach TearDown.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Only the existence of these files matters here; each one holds a single "x".
    for (const char* f : {"plain.fx", "brick.tga", "sky.tga", "grass.tga"}) std::ofstream(dir / f) << "x";
    manager = new VlxSceneManager;
    // Slot 1 takes the file manager and slot 2 the video manager, which is the pairing
    // LoadNeedsBothManagersAndAnOpenableFile builds by hand.
    manager->SetParam(1, files);
    manager->SetParam(2, video);
    location = new VlxFileLocation;
    location->AddDirectory(dir.c_str());
    VlxSceneEffectProcessor* p = nullptr;
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_EQ(manager->RegisterEffectProcessor(MakePlain, location, &p), 0);
    plain = p;
    ASSERT_NE(plain->GetEffect(), nullptr);
  }
  // The manager is released while the processors it registered are still alive. Only after that
  // does clearing the vector destroy them.
  void TearDown() override {
    manager->Release();
    processors.clear();
    location->Release();
    files->Release();
    video->Release();
    fs::remove_all(dir);
  }

  // Every file a test touches lives in the per-process folder.
  std::string Path(const char* name) const { return (dir / name).string(); }

  // Binary mode stops newline translation, so bytes land exactly as built. Any earlier file at the
  // path is replaced.
  void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.b.data()),
                                                static_cast<std::streamsize>(b.b.size()));
  }
  // Reads the whole file as bytes; a missing file gives an empty string.
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The independent reader's view of a file.
  std::string Dump(const std::string& path) {
    // The dump output goes into the test folder, so TearDown removes it.
    const std::string out = Path("dump.txt");
    // The script's standard output is redirected into dump.txt. A non-zero exit is a non-fatal
    // failure, and whatever text was written is still returned for comparison.
    const std::string cmd = "python3 \"" + std::string(std::getenv("ORVALEN_FIXTURES")) +
                            "/scene/dump_scene.py\" \"" + path + "\" > \"" + out + "\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return ReadText(out);
  }

  // Loads a file; the result code, *scene set only on success.
  HRESULT Load(const std::string& path, VlxScene** scene) {
    *scene = reinterpret_cast<VlxScene*>(1);
    // The scene pointer is preset to a non-null value on the line above, so a failure that leaves
    // it untouched is caught by the check below.
    const HRESULT hr = manager->LoadSceneFromFile(path.c_str(), location, scene);
    if (FAILED(hr)) {
      EXPECT_EQ(*scene, nullptr);
    }
    return hr;
  }

  // An object of `vertices` float3 positions (x = i, y = 2i, z = 3i) with
  // indices 0, 1, 2, ... on the null renderer's memory buffers.
  VlxSceneObject* MakeObject(const char* name, std::uint32_t vertices, const std::vector<std::uint16_t>& indices) {
    // The caller owns the returned object until a group takes it with AddChild. Each buffer's
    // local reference is dropped right after its Set call, and the buffers are later reached
    // through the object.
    auto* o = new VlxSceneObject;
    o->SetName(name);
    o->SetVideoManager(video);
    o->SetEffectProcessor(plain);
    // A single element at offset 0 with type 3 and usage 1, filling the 12-byte stride set below.
    // This is the layout the refused-save cases vary.
    const VlxVertexElement layout[] = {{0, 0, 3, 0, 1, 0}, VlxVertexElementEnd()};
    _VlxVertexDeclaration* decl = nullptr;
    EXPECT_EQ(video->CreateVertexDeclaration(layout, &decl), 0);
    o->SetDeclaration(decl);
    decl->Release();
    _VlxVertexBuffer* vb = nullptr;
    // Three vertices give 36 bytes, at 12 bytes per float3 position.
    EXPECT_EQ(video->CreateVertexBuffer(vertices * 12, &vb), 0);
    float* v = nullptr;
    vb->Lock(0, 0, reinterpret_cast<void**>(&v));
    for (std::uint32_t i = 0; i < vertices; ++i) {
      v[3 * i] = static_cast<float>(i);
      v[3 * i + 1] = static_cast<float>(2 * i);
      v[3 * i + 2] = static_cast<float>(3 * i);
    }
    vb->Unlock();
    o->SetVertexBuffer(vb);
    vb->Release();
    // With no indices no index buffer is made and the index count stays 0; object B in the first
    // test is built this way.
    if (!indices.empty()) {
      _VlxIndexBuffer* ib = nullptr;
      // The size is two bytes per u16 index.
      EXPECT_EQ(video->CreateIndexBuffer(static_cast<std::uint32_t>(indices.size() * 2), 1, &ib), 0);
      void* d = nullptr;
      ib->Lock(0, 0, &d);
      std::memcpy(d, indices.data(), indices.size() * 2);
      ib->Unlock();
      o->SetIndexBuffer(ib);
      ib->Release();
    }
    o->SetVertexCount(vertices);
    o->SetIndexCount(static_cast<std::uint32_t>(indices.size()));
    // Kind 4 is the triangle list of the drawing tests.
    o->SetPrimitiveKind(4);
    o->SetStride(12);
    return o;
  }

  fs::path dir;
  // Created with the fixture and released in TearDown. The manager and location use them through
  // SetParam and RegisterEffectProcessor.
  VlxVideoManagerSoftwareNullRender* video = new VlxVideoManagerSoftwareNullRender;
  VlxFileManagerWINAPI* files = new VlxFileManagerWINAPI;
  VlxSceneManager* manager = nullptr;
  VlxFileLocation* location = nullptr;
  VlxSceneEffectProcessor* plain = nullptr;
  // Owns every processor MakePlain creates during the test.
  std::vector<std::unique_ptr<VlxSceneEffectProcessor>> processors;
};

// The file is checked by the script rather than by this code's reader, so the writer and the
// reader cannot share a mistake.
TEST_F(SceneFileTest, SaveWritesChunksAnIndependentReaderAgreesWith) {
  VlxSceneGroup root;
  root.SetName("root");
  root.SetCentre({1, 2, 3});
  root.SetRadius(9);
  VlxMatrix m = VlxMatrix::Identity();
  m._41 = 5;
  m._42 = 6;
  m._43 = 7;
  root.SetMatrix(m);
  // Three vertices give vertex data of 0,0,0, 1,2,3, 2,4,6, as the dump expects.
  VlxSceneObject* a = MakeObject("A", 3, {0, 1, 2});
  // Distinct values in memory order (diffuse, ambient, specular, emissive,
  // power): the file must hold ambient, diffuse, emissive, specular, power.
  VlxSceneMaterial mat{};
  // Each of the sixteen colour values is distinct, so the dump shows exactly which field landed
  // where.
  for (int i = 0; i < 4; ++i) {
    mat.diffuse[i] = 10.0f + static_cast<float>(i);
    mat.ambient[i] = 20.0f + static_cast<float>(i);
    mat.specular[i] = 30.0f + static_cast<float>(i);
    mat.emissive[i] = 40.0f + static_cast<float>(i);
  }
  mat.power = 50;
  a->SetMaterial(mat);
  // Flag 1 makes the writer store the 68-byte material. B keeps flag 0 and has none, which is why
  // B's body is 114 bytes: 5 + 16 + 9 + 4 + 16 + 4 + 12 + 48.
  a->SetMaterialFlag(1);
  a->SetTexture(0, nullptr, "brick.tga");
  a->SetTexture(1, nullptr, "sky.tga");
  a->SetTexture(3, nullptr, "grass.tga");  // after an empty slot: not stored
  VlxSceneObject* b = MakeObject("B", 4, {});
  root.AddChild(b);
  root.AddChild(a);  // A first, then B along the next links
  // A null text path writes the binary file only. Flags 0 write the group chunk bare, followed by
  // four closing zero bytes.
  ASSERT_EQ(manager->SaveScene(nullptr, Path("s.scene").c_str(), &root, 0), 0);
  // A: name 5, sphere 16, processor 9, flag 4, material 68, four counts 16,
  // texture count 4 and names 13 + 11, element count 4 and one element 8,
  // vertices 36, indices 6: 200 bytes after the size field. B: 114.
  EXPECT_EQ(Dump(Path("s.scene")),
            "GROUP size=" + std::to_string(88 + 4 + (4 + 204) + (4 + 118)) +
                " name=root sphere=1,2,3,9 matrix=1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1\n"
                "  OBJECT size=204 name=A sphere=0,0,0,0 processor=Plain flag=1"
                " material=20,21,22,23,10,11,12,13,40,41,42,43,30,31,32,33,50"
                " counts=3,3,4,12 textures=brick.tga|sky.tga elements=0:0:3:0:1:0 vertices=0,0,0,1,2,3,2,4,6"
                " indices=0,1,2\n"
                "  OBJECT size=118 name=B sphere=0,0,0,0 processor=Plain flag=0"
                " counts=4,0,4,12 textures= elements=0:0:3:0:1:0 vertices=0,0,0,1,2,3,2,4,6,3,6,9 indices=\n"
                "tail=00000000\n");
}

TEST_F(SceneFileTest, GroupChunkSizeIs88PlusTheNameLength) {
  // 511 is the longest name SetName accepts; ChildrenLinkFirstAndUnlink shows 512 refused.
  for (std::size_t n : {0u, 1u, 7u, 511u}) {
    VlxSceneGroup g;
    ASSERT_EQ(g.SetName(std::string(n, 'g').c_str()), 0);
    ASSERT_EQ(manager->SaveScene(nullptr, Path("g.scene").c_str(), &g, 0), 0);
    const std::string bytes = ReadText(Path("g.scene"));
    // For n = 7 the file is 4 + 95 + 4 = 103 bytes.
    ASSERT_EQ(bytes.size(), 4 + (88 + n) + 4) << n;  // kind, size and body, the closing zeros
    std::uint32_t size = 0;
    // Offset 4 holds the size field that follows the kind.
    std::memcpy(&size, bytes.data() + 4, 4);
    EXPECT_EQ(size, 88 + n);
    // Wrapped in a scene chunk: its size field, its u32 0, then the group
    // chunk with its kind.
    ASSERT_EQ(manager->SaveScene(nullptr, Path("g.scene").c_str(), &g, VLX_SCENE_SAVE_SCENE_CHUNK), 0);
    const std::string wrapped = ReadText(Path("g.scene"));
    ASSERT_EQ(wrapped.size(), 4 + (4 + 4 + 4 + 88 + n) + 4);
    std::memcpy(&size, wrapped.data() + 4, 4);
    EXPECT_EQ(size, 4 + 4 + 4 + 88 + n);
    std::memcpy(&size, wrapped.data() + 16, 4);
    EXPECT_EQ(size, 88 + n);
  }
}

TEST_F(SceneFileTest, RoundTripKeepsEverythingAndReversesChildren) {
  VlxSceneGroup root;
  root.SetName("root");
  root.SetCentre({-1, 0.5f, 2});
  root.SetRadius(3.25f);
  VlxMatrix m;
  // Sixteen distinct values from -1 to 6.5, each exact in binary, so a byte comparison after
  // reloading is meaningful.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i) * 0.5f - 1;
  root.SetMatrix(m);
  auto* inner = new VlxSceneGroup;
  inner->SetName("inner");
  // Reversed indices show the index buffer is stored in its own order rather than regenerated.
  VlxSceneObject* a = MakeObject("A", 6, {5, 4, 3, 2, 1, 0});
  VlxSceneMaterial mat{};
  float x = 1;
  // diffuse 1..4, ambient 5..8, specular 9..12, emissive 13..16, so swapping any two fields fails
  // the memcmp.
  for (float* f : {mat.diffuse, mat.ambient, mat.specular, mat.emissive})
    for (int i = 0; i < 4; ++i) f[i] = x++;
  mat.power = 64;
  a->SetMaterial(mat);
  a->SetMaterialFlag(1);
  a->SetTexture(0, nullptr, "brick.tga");
  a->SetTexture(1, nullptr, "sky.tga");
  VlxSceneObject* b = MakeObject("B", 3, {});
  b->SetTexture(0, nullptr, "brick.tga");
  inner->AddChild(MakeObject("C", 3, {0, 1, 2}));
  root.AddChild(inner);
  root.AddChild(b);
  root.AddChild(a);  // file order: A, B, inner
  // Both the bare group and the scene-chunk-wrapped form must load the same tree.
  for (std::uint32_t flags : {0u, VLX_SCENE_SAVE_SCENE_CHUNK}) {
    SCOPED_TRACE(flags);
    // Writing the text listing alongside the binary must not disturb the binary file.
    ASSERT_EQ(manager->SaveScene(Path("s.txt").c_str(), Path("s.scene").c_str(), &root, flags), 0);
    VlxScene* scene = nullptr;
    ASSERT_EQ(Load(Path("s.scene"), &scene), 0);
    VlxSceneNode* r = scene->GetRoot();
    ASSERT_EQ(r->GetKind(), VLX_SCENE_NODE_GROUP);
    EXPECT_STREQ(r->GetName(), "root");
    EXPECT_EQ(r->GetCentre().y, 0.5f);
    EXPECT_EQ(r->GetRadius(), 3.25f);
    EXPECT_EQ(std::memcmp(&static_cast<VlxSceneGroup*>(r)->GetMatrix(), &m, sizeof m), 0);
    // A loaded node is given the manager's video manager.
    EXPECT_EQ(r->GetVideoManager(), video);
    // Children come back in the reverse order of the file.
    VlxSceneNode* first = r->GetFirstChild();
    ASSERT_NE(first, nullptr);
    // The file holds A, B, inner; the tree comes back as inner, B, A.
    EXPECT_STREQ(first->GetName(), "inner");
    ASSERT_NE(first->GetNext(), nullptr);
    EXPECT_STREQ(first->GetNext()->GetName(), "B");
    auto* ra = static_cast<VlxSceneObject*>(first->GetNext()->GetNext());
    ASSERT_NE(ra, nullptr);
    EXPECT_STREQ(ra->GetName(), "A");
    EXPECT_EQ(ra->GetNext(), nullptr);
    EXPECT_EQ(ra->GetPrevious(), first->GetNext());
    EXPECT_STREQ(first->GetFirstChild()->GetName(), "C");

    EXPECT_EQ(ra->GetEffectProcessor(), plain);
    EXPECT_EQ(ra->GetMaterialFlag(), 1u);
    EXPECT_EQ(std::memcmp(&ra->GetMaterial(), &mat, sizeof mat), 0) << "each material field in its own place";
    EXPECT_EQ(ra->GetVertexCount(), 6u);
    EXPECT_EQ(ra->GetIndexCount(), 6u);
    EXPECT_EQ(ra->GetPrimitiveKind(), 4u);
    EXPECT_EQ(ra->GetStride(), 12u);
    // Slot names come back as full paths resolved through the location, not as the bare names that
    // were saved.
    EXPECT_EQ(std::string(ra->GetTextureSlot(0)->name), Path("brick.tga"));
    EXPECT_EQ(std::string(ra->GetTextureSlot(1)->name), Path("sky.tga"));
    // The slot after the last stored texture is left with an empty name.
    EXPECT_EQ(ra->GetTextureSlot(2)->name[0], 0);
    ASSERT_NE(ra->GetTextureSlot(0)->texture, nullptr);
    // One texture per file name: B's brick is A's brick, held by the bank.
    auto* rb = static_cast<VlxSceneObject*>(first->GetNext());
    EXPECT_EQ(rb->GetTextureSlot(0)->texture, ra->GetTextureSlot(0)->texture);
    // B was saved with flag 0 and loads with no material flag.
    EXPECT_EQ(rb->GetMaterialFlag(), 0u);
    EXPECT_EQ(rb->GetIndexBuffer(), nullptr);
    ASSERT_NE(scene->GetTextureBank()->Find(Path("brick.tga").c_str()), nullptr);

    VlxVertexElement elements[4];
    std::uint32_t count = 0;
    video->GetVertexDeclarationElements(ra->GetDeclaration(), elements, &count);
    // Exactly the one saved element comes back.
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(elements[0].type, 3);
    EXPECT_EQ(elements[0].usage, 1);
    float* v = nullptr;
    // 72 bytes is six vertices of 12 bytes.
    ASSERT_EQ(ra->GetVertexBuffer()->Lock(0, 72, reinterpret_cast<void**>(&v)), 0);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(v[3 * i], static_cast<float>(i));
      EXPECT_EQ(v[3 * i + 2], static_cast<float>(3 * i));
    }
    ra->GetVertexBuffer()->Unlock();
    std::uint16_t* idx = nullptr;
    // 12 bytes is six u16 indices.
    ASSERT_EQ(ra->GetIndexBuffer()->Lock(0, 12, reinterpret_cast<void**>(&idx)), 0);
    EXPECT_EQ(std::vector<std::uint16_t>(idx, idx + 6), (std::vector<std::uint16_t>{5, 4, 3, 2, 1, 0}));
    ra->GetIndexBuffer()->Unlock();

    // A loaded tree saves again; its slots name the files found.
    ASSERT_EQ(manager->SaveScene(nullptr, Path("again.scene").c_str(), r, flags), 0);
    EXPECT_NE(Dump(Path("again.scene")).find("textures=" + Path("brick.tga") + "|" + Path("sky.tga")),
              std::string::npos);
    // Released inside the loop, so each flags value loads a fresh scene.
    scene->Release();
  }
}

TEST_F(SceneFileTest, TextListingFollowsTheLayoutRules) {
  auto* root = new VlxSceneGroup;
  root->SetName("root");
  root->SetCentre({1, 2, 3});
  root->SetRadius(4);
  VlxMatrix m = VlxMatrix::Identity();
  m._41 = 5;
  root->SetMatrix(m);
  // Five indices over three vertices: the listing writes the counts as "3, 5" and the indices in
  // rows of three, ending with the short row "2, 1" with no trailing comma.
  VlxSceneObject* o = MakeObject("tri", 3, {0, 1, 2, 2, 1});
  VlxSceneMaterial mat{};
  // One non-zero entry per colour field makes each listed row show its field by the column its
  // value sits in: ambient, diffuse, emissive, then specular.
  mat.ambient[0] = 0.25f;
  mat.diffuse[1] = 0.5f;
  mat.emissive[2] = 0.75f;
  mat.specular[3] = 1;
  mat.power = 8;
  o->SetMaterial(mat);
  o->SetMaterialFlag(1);
  o->SetTexture(0, nullptr, "brick.tga");
  root->AddChild(o);
  // A null binary path writes only the listing, which is checked by the absence of s.scene below.
  ASSERT_EQ(manager->SaveScene(Path("s.txt").c_str(), nullptr, root, VLX_SCENE_SAVE_SCENE_CHUNK), 0);
  EXPECT_EQ(ReadText(Path("s.txt")),
            "{ SCENE\n"
            "\t0\n"
            "\t{ GROUP\n"
            "\t\troot,\n"
            "\t\t1.000000, 2.000000, 3.000000, 4.000000,\n"
            "\t\t1.000000, 0.000000, 0.000000, 0.000000,\n"
            "\t\t0.000000, 1.000000, 0.000000, 0.000000,\n"
            "\t\t0.000000, 0.000000, 1.000000, 0.000000,\n"
            "\t\t5.000000, 0.000000, 0.000000, 1.000000\n"
            "\t\t{ OBJECT\n"
            "\t\t\ttri,\n"
            "\t\t\t0.000000, 0.000000, 0.000000, 0.000000,\n"
            "\t\t\tPlain,\n"
            "\t\t\t1,\n"
            "\t\t\t0.250000, 0.000000, 0.000000, 0.000000,\n"
            "\t\t\t0.000000, 0.500000, 0.000000, 0.000000,\n"
            "\t\t\t0.000000, 0.000000, 0.750000, 0.000000,\n"
            "\t\t\t0.000000, 0.000000, 0.000000, 1.000000,\n"
            "\t\t\t8.000000,\n"
            "\t\t\t3, 5,\n"
            "\t\t\t4,\n"
            "\t\t\t12,\n"
            "\t\t\t1,\n"
            "\t\t\tbrick.tga,\n"
            "\t\t\t1,\n"
            "\t\t\t0, 0, 3, 0, 1, 0,\n"
            "\t\t\t0.000000, 0.000000, 0.000000,\n"
            "\t\t\t1.000000, 2.000000, 3.000000,\n"
            "\t\t\t2.000000, 4.000000, 6.000000,\n"
            "\t\t\t0, 1, 2,\n"
            "\t\t\t2, 1\n"
            "\t\t}\n"
            "\t}\n"
            "}\n");
  EXPECT_FALSE(fs::exists(dir / "s.scene"));
  // Deleting the group also deletes the object it holds, just as deleting c takes b in
  // ChildrenLinkFirstAndUnlink.
  delete root;
}

TEST_F(SceneFileTest, RefusedSavesLeaveTheEarlierFile) {
  // The earlier file is built by hand, so its bytes do not depend on the writer under test.
  WriteBytes(Path("keep.scene"), Chunk(512, GroupBody("earlier")));
  const std::string earlier = ReadText(Path("keep.scene"));
  struct Case {
    const char* what;
    std::function<void(VlxSceneObject*)> spoil;
  };
  // The second element at offset 12 has type 5, which the case describes as a colour. The stride
  // of 16 is the 12 + 4 bytes both elements cover.
  const VlxVertexElement withColour[] = {{0, 0, 3, 0, 1, 0}, {0, 12, 5, 0, 11, 0}, VlxVertexElementEnd()};
  // An element starting at offset 4 leaves bytes 0–3 unused, with a stride of 4 + 12 = 16.
  const VlxVertexElement gap[] = {{0, 4, 3, 0, 1, 0}, VlxVertexElementEnd()};
  const Case cases[] = {
      {"a colour element (type 5)",
       [&](VlxSceneObject* o) {
         _VlxVertexDeclaration* d = nullptr;
         video->CreateVertexDeclaration(withColour, &d);
         o->SetDeclaration(d);
         o->SetStride(16);
         d->Release();
       }},
      {"elements that leave a gap", [&](VlxSceneObject* o) {
         _VlxVertexDeclaration* d = nullptr;
         video->CreateVertexDeclaration(gap, &d);
         o->SetDeclaration(d);
         o->SetStride(16);
         d->Release();
       }},
      {"a stride the elements do not fill", [](VlxSceneObject* o) { o->SetStride(16); }},
      {"no effect processor", [](VlxSceneObject* o) { o->SetEffectProcessor(nullptr); }},
      {"no vertices", [](VlxSceneObject* o) { o->SetVertexCount(0); }},
      {"an index beyond the vertices", [](VlxSceneObject* o) { o->SetVertexCount(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VlxSceneGroup root;
    VlxSceneObject* o = MakeObject("o", 3, {0, 1, 2});
    c.spoil(o);
    root.AddChild(o);
    // Each refusal returns E_FAIL, leaves keep.scene byte for byte as before, and does not create
    // the listing.
    EXPECT_EQ(manager->SaveScene(Path("keep.txt").c_str(), Path("keep.scene").c_str(), &root, 0), E_FAIL);
    EXPECT_EQ(ReadText(Path("keep.scene")), earlier);
    EXPECT_FALSE(fs::exists(dir / "keep.txt"));
  }
  VlxSceneGroup root;
  // The parent folder does not exist, so the file cannot be created.
  EXPECT_EQ(manager->SaveScene(nullptr, Path("nowhere/x.scene").c_str(), &root, 0), E_FAIL) << "no such folder";
  VlxSceneManager bare;
  // A manager that never received a file manager cannot save.
  EXPECT_EQ(bare.SaveScene(nullptr, Path("x.scene").c_str(), &root, 0), E_FAIL) << "no file manager";
}

TEST_F(SceneFileTest, HandMadeFileMapsTheMaterialFieldByField) {
  ObjectFields f;
  // Kind 768 is the object chunk; the object itself becomes the scene root.
  WriteBytes(Path("m.scene"), Chunk(768, ObjectBody(f)));
  VlxScene* scene = nullptr;
  ASSERT_EQ(Load(Path("m.scene"), &scene), 0);
  auto* o = static_cast<VlxSceneObject*>(scene->GetRoot());
  ASSERT_EQ(o->GetKind(), VLX_SCENE_NODE_OBJECT);
  const VlxSceneMaterial& m = o->GetMaterial();
  // The file: ambient 1..4, diffuse 5..8, emissive 9..12, specular 13..16,
  // power 17.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.ambient[i], 1.0f + static_cast<float>(i));
    EXPECT_EQ(m.diffuse[i], 5.0f + static_cast<float>(i));
    EXPECT_EQ(m.emissive[i], 9.0f + static_cast<float>(i));
    EXPECT_EQ(m.specular[i], 13.0f + static_cast<float>(i));
  }
  EXPECT_EQ(m.power, 17.0f);
  scene->Release();
}

TEST_F(SceneFileTest, MalformedFilesAreRefused) {
  // Builds a default object chunk after the given change to its fields.
  auto object = [](auto change) {
    ObjectFields f;
    change(f);
    return Chunk(768, ObjectBody(f));
  };
  // Makes a change that writes one member through a pointer to member.
  auto set = [](auto member, auto value) { return [=](ObjectFields& f) { f.*member = value; }; };
  Bytes deep = Chunk(512, GroupBody("leaf"));
  // 301 nested groups in all.
  for (int i = 0; i < 300; ++i) deep = Chunk(512, GroupBody("g").Append(deep));
  Bytes childTooLong = Chunk(512, GroupBody("parent").Append(Chunk(512, GroupBody("child"))));
  // The parent's size is 88 + 6 + 97 = 191; its low byte becomes 181, so the parent ends ten bytes
  // before its child does.
  childTooLong.b[4] -= 10;  // the parent ends inside its child
  Bytes sizeBeyondFile = Chunk(512, GroupBody("g"));
  // The size becomes 90, one byte more than the 89 that follow the kind.
  sizeBeyondFile.b[4] += 1;
  Bytes sizeTooSmall = Chunk(512, GroupBody("g"));
  // A size of 3 is smaller than the four-byte size field it has to count.
  sizeTooSmall.b[4] = 3;
  sizeTooSmall.b[5] = sizeTooSmall.b[6] = sizeTooSmall.b[7] = 0;
  Bytes bodyPastSize = Chunk(512, GroupBody("g"));
  // The size drops from 89 to 81, so the last eight matrix bytes fall outside the chunk. The eight
  // zero bytes appended after it keep the file long enough that only the chunk bound can catch
  // this.
  bodyPastSize.b[4] -= 8;  // the matrix runs past the chunk
  bodyPastSize.U32(0).U32(0);
  struct Case {
    const char* what;
    Bytes file;
  };
  // Kinds 256, 512 and 768 are the scene, group and object chunks used across these tests; 1024 is
  // one the reader does not know.
  const Case cases[] = {
      {"empty file", Bytes{}},
      {"an unknown chunk kind", Chunk(1024, GroupBody("g"))},
      {"a name of 512 characters", Chunk(512, GroupBody(std::string(512, 'n')))},
      {"a name length beyond the file", Chunk(512, Bytes{}.U32(0xFFFFFFF0u))},
      {"a chunk size beyond the file", sizeBeyondFile},
      {"a chunk size below its own field", sizeTooSmall},
      {"a child beyond its parent", childTooLong},
      {"a body beyond its size", bodyPastSize},
      {"nesting deeper than any scene", deep},
      {"a scene chunk with nothing inside", Chunk(256, Bytes{}.U32(0))},
      {"an unregistered processor", object(set(&ObjectFields::processor, std::string("Fancy")))},
      {"a processor name of 512 characters", object(set(&ObjectFields::processor, std::string(512, 'p')))},
      {"nine textures", object([](ObjectFields& f) { f.textures.assign(9, "brick.tga"); })},
      {"a huge texture count", object(set(&ObjectFields::textureCount, 0x7FFFFFFFu))},
      {"a texture that is not there", object([](ObjectFields& f) { f.textures = {"missing.tga"}; })},
      {"a texture name of 512 characters", object([](ObjectFields& f) { f.textures = {std::string(512, 't')}; })},
      {"32 vertex elements", object([](ObjectFields& f) { f.elements.assign(32, {0, 0, 0, 0, 1, 0, 1, 0}); })},
      {"an element count beyond the file", object(set(&ObjectFields::elementCount, 20u))},
      {"an element past the stride", object([](ObjectFields& f) { f.elements = {{0, 0, 4, 0, 3, 0, 1, 0}}; })},
      {"an element of a second stream", object([](ObjectFields& f) { f.elements = {{1, 0, 0, 0, 3, 0, 1, 0}}; })},
      {"vertices x stride beyond 32 bits", object([](ObjectFields& f) {
         f.vertices = 0x10000;
         f.stride = 0x10000;
         f.vertexBytes = 0;
       })},
      {"vertex data shorter than vertices x stride", object(set(&ObjectFields::vertexBytes, 24u))},
      {"no vertices", object([](ObjectFields& f) {
         f.vertices = 0;
         f.indices = 0;
         f.indexValues.clear();
       })},
      {"an index count beyond the file", object(set(&ObjectFields::indices, 0x40000000u))},
      {"an index beyond the vertices", object(set(&ObjectFields::indexValues, std::vector<std::uint16_t>{0, 1, 3}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Path("bad.scene"), c.file);
    VlxScene* scene = nullptr;
    // A negative HRESULT is a failure. Load also checks that the scene pointer was set to null.
    EXPECT_LT(Load(Path("bad.scene"), &scene), 0);
  }
  // Every shorter prefix of a good file is refused as well.
  Bytes good = Chunk(512, GroupBody("root").Append(object([](ObjectFields&) {})));
  for (std::size_t n = 0; n < good.b.size(); ++n) {
    Bytes cut;
    cut.b.assign(good.b.begin(), good.b.begin() + static_cast<std::ptrdiff_t>(n));
    WriteBytes(Path("cut.scene"), cut);
    VlxScene* scene = nullptr;
    ASSERT_LT(Load(Path("cut.scene"), &scene), 0) << n << " of " << good.b.size() << " bytes";
  }
  WriteBytes(Path("good.scene"), good);
  VlxScene* scene = nullptr;
  // The hand-made file has no closing zeros after its chunk, and it still loads.
  ASSERT_EQ(Load(Path("good.scene"), &scene), 0);
  scene->Release();
}

// The fuzz seeds, written by an independent script (make-seeds.py), load.
TEST_F(SceneFileTest, SeedFilesWrittenByPythonLoad) {
  std::ofstream(dir / "t.tga") << "x";
  // ORVALEN_FIXTURES must name the fixtures folder, as it must for Dump.
  const std::string seeds = std::string(std::getenv("ORVALEN_FIXTURES")) + "/fuzz/VlxSceneFile/";
  struct Case {
    const char* file;
    const char* rootName;
    int children;
  } cases[] = {{"group-two-objects.scene", "root", 2}, {"nested-groups.scene", "a", 1}, {"object-root.scene", "uv", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The seeds are copied into the test folder so that texture names resolve through the
    // fixture's location.
    fs::copy_file(seeds + c.file, dir / c.file, fs::copy_options::overwrite_existing);
    VlxScene* scene = nullptr;
    ASSERT_EQ(Load(Path(c.file), &scene), 0);
    EXPECT_STREQ(scene->GetRoot()->GetName(), c.rootName);
    int children = 0;
    // Counts the root's direct children by following the next links.
    for (VlxSceneNode* n = scene->GetRoot()->GetFirstChild(); n; n = n->GetNext()) ++children;
    EXPECT_EQ(children, c.children);
    scene->Release();
  }
}

TEST_F(SceneFileTest, LoadNeedsBothManagersAndAnOpenableFile) {
  VlxScene* scene = nullptr;
  // The fully set-up manager still fails when the file is not there.
  EXPECT_LT(Load(Path("absent.scene"), &scene), 0);
  VlxSceneManager noVideo;
  noVideo.SetParam(1, files);
  // Resets the sentinel so the clearing is checked again, this time without the Load helper.
  scene = reinterpret_cast<VlxScene*>(1);
  // A manager with a file manager but no video manager refuses, even with a null location.
  EXPECT_EQ(noVideo.LoadSceneFromFile(Path("absent.scene").c_str(), nullptr, &scene), E_FAIL);
  EXPECT_EQ(scene, nullptr);
  VlxSceneManager noFiles;
  noFiles.SetParam(2, video);
  // The scene pointer is already null here, so only the return code is checked.
  EXPECT_EQ(noFiles.LoadSceneFromFile(Path("absent.scene").c_str(), nullptr, &scene), E_FAIL);
}

}  // namespace
