// Drawing the scene graph: frustum culling of groups, the world stack, the
// object's passes and primitive counts (through a video manager that
// records its draws), and a saved and reloaded scene drawn on a real
// (llvmpipe) device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/VlxFileLocation.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "render/RenderTestSupport.h"
#include "render/VlxScene.h"
#include "render/VlxSceneManager.h"
#include "render/VlxSceneNode.h"
#include "render/VlxVideoManagerSoftwareNullRender.h"

namespace fs = std::filesystem;

namespace {

// One record per draw call, with the world matrix that was current when the call was made.
struct Draw {
  bool indexed;
  std::uint32_t kind, vertexCount, primitives;
  VlxMatrix world;
};

// Replaces both draw calls with recording. drawResult lets a test make every draw fail.
class RecordingVideo : public VlxVideoManagerSoftwareNullRender {
 public:
  // Non-indexed draws record a vertex count of 0, so only indexed cases compare it.
  HRESULT DrawPrimitive(std::uint32_t kind, std::uint32_t, std::uint32_t primitives) override {
    return Record(false, kind, 0, primitives);
  }
  HRESULT DrawIndexedPrimitive(std::uint32_t kind, int, std::uint32_t, std::uint32_t vertexCount, std::uint32_t,
                               std::uint32_t primitives) override {
    return Record(true, kind, vertexCount, primitives);
  }
  std::vector<Draw> draws;
  std::string* log = nullptr;
  HRESULT drawResult = 0;

 private:
  // Reads the world matrix at draw time, so the record shows what the group stack had pushed.
  HRESULT Record(bool indexed, std::uint32_t kind, std::uint32_t vertexCount, std::uint32_t primitives) {
    Draw d{indexed, kind, vertexCount, primitives, {}};
    GetMatrix(VLX_MATRIX_WORLD, &d.world);
    draws.push_back(d);
    if (log) *log += "draw ";
    return drawResult;
  }
};

// An effect of `passes` passes that writes every call into a log.
class LoggingEffect : public VlxEffectSoftwareNullRender {
 public:
  // The pass count is fixed here; every call is appended to the shared log, so effect, processor
  // and draw calls interleave in one string.
  LoggingEffect(VlxBaseVideoManager* video, std::uint32_t passes, std::string* log)
      : VlxEffectSoftwareNullRender(video), m_passes(passes), m_log(log) {}
  // Reports the fixed pass count, which is what makes Render run that many passes.
  HRESULT Begin(std::uint32_t* passes, std::uint32_t) override {
    *passes = m_passes;
    *m_log += "begin ";
    return 0;
  }
  HRESULT BeginPass(std::uint32_t pass) override {
    *m_log += "pass" + std::to_string(pass) + " ";
    return 0;
  }
  HRESULT EndPass() override {
    *m_log += "endpass ";
    return 0;
  }
  HRESULT End() override {
    *m_log += "end";
    return 0;
  }

 private:
  std::uint32_t m_passes;
  std::string* m_log;
};

// Has no effect file name; SetUp gives it a LoggingEffect directly.
class LoggingProcessor : public VlxSceneEffectProcessor {
 public:
  const char* GetName() override { return "Logging"; }
  HRESULT OnLostDevice() override { return 0; }
  HRESULT OnResetDevice() override { return 0; }
  HRESULT OnFrameMove(float) override { return 0; }
  HRESULT SetupPass(std::uint32_t pass, VlxSceneTextureSlot* slots) override {
    *log += "setup" + std::to_string(pass) + " ";
    lastSlots = slots;
    // Fails only on the pass equal to failPass. The default 99 is never reached with two passes.
    return pass == failPass ? E_ABORT : 0;
  }
  std::string* log = nullptr;
  std::uint32_t failPass = 99;
  VlxSceneTextureSlot* lastSlots = nullptr;
};

class SceneGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything in x and y from -10 to 10 and z from 0 to 100 is seen.
    VlxMatrix projection;
    // Left-handed orthographic projection over that box, with the view set to identity, so culling
    // can be checked with plain coordinates.
    D3DXMatrixOrthoOffCenterLH(&projection, -10, 10, -10, 10, 0, 100);
    video->SetTransform(VLX_TRANSFORM_PROJECTION, &projection);
    const VlxMatrix identity = VlxMatrix::Identity();
    video->SetTransform(VLX_TRANSFORM_VIEW, &identity);
    processor.log = &log;
    // Two passes, so every successful render logs and draws twice.
    processor.SetEffect(new LoggingEffect(video, 2, &log));
    video->log = &log;
  }
  void TearDown() override { video->Release(); }

  // An object whose buffers are never read: only counts matter here.
  std::unique_ptr<VlxSceneObject> MakeObject(bool indexed, std::uint32_t kind, std::uint32_t vertices,
                                             std::uint32_t indices) {
    auto o = std::make_unique<VlxSceneObject>();
    o->SetVideoManager(video);
    o->SetEffectProcessor(&processor);
    _VlxVertexBuffer* vb = nullptr;
    video->CreateVertexBuffer(64, &vb);
    o->SetVertexBuffer(vb);
    vb->Release();
    if (indexed) {
      _VlxIndexBuffer* ib = nullptr;
      video->CreateIndexBuffer(64, 1, &ib);
      o->SetIndexBuffer(ib);
      ib->Release();
    }
    o->SetPrimitiveKind(kind);
    o->SetVertexCount(vertices);
    o->SetIndexCount(indices);
    return o;
  }

  RecordingVideo* video = new RecordingVideo;
  LoggingProcessor processor;
  std::string log;
};

TEST_F(SceneGraphTest, ObjectsDrawEveryPassWithTheirPrimitiveCount) {
  struct Case {
    bool indexed;
    std::uint32_t kind, vertices, indices;
    std::uint32_t primitives;
  } cases[] = {
      {true, 4, 10, 12, 4},   // an indexed triangle list: a third of the indices
      {false, 4, 10, 12, 3},  // a plain list: a third of the vertices
      {true, 5, 10, 12, 10},  // an indexed strip: indices less two
      {false, 5, 10, 0, 8},
      {false, 6, 10, 0, 8},   // a fan
      {false, 1, 10, 0, 10},  // points
      {false, 2, 10, 0, 5},   // a line list
      {false, 3, 10, 0, 9},   // a line strip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.indexed ? " indexed" : ""));
    video->draws.clear();
    log.clear();
    auto o = MakeObject(c.indexed, c.kind, c.vertices, c.indices);
    ASSERT_EQ(o->Render(), 0);
    // Each pass runs BeginPass, then SetupPass, then the draw, then EndPass; End follows the last
    // pass.
    EXPECT_EQ(log, "begin pass0 setup0 draw endpass pass1 setup1 draw endpass end");
    ASSERT_EQ(video->draws.size(), 2u);
    for (const Draw& d : video->draws) {
      EXPECT_EQ(d.indexed, c.indexed);
      EXPECT_EQ(d.kind, c.kind);
      EXPECT_EQ(d.primitives, c.primitives);
      if (c.indexed) {
        EXPECT_EQ(d.vertexCount, c.vertices);
      }
    }
    // SetupPass receives the object's own slot array, not a copy.
    EXPECT_EQ(processor.lastSlots, o->GetTextureSlots());
  }
}

TEST_F(SceneGraphTest, TooFewVerticesForOnePrimitiveDrawNothingAndSucceed) {
  // A line strip with one vertex and the other kinds with two are each short of one primitive; the
  // passes still run with their setup, but no draw is issued.
  for (std::uint32_t kind : {3u, 4u, 5u, 6u, 9u}) {
    SCOPED_TRACE(kind);
    video->draws.clear();
    log.clear();
    auto o = MakeObject(false, kind, kind == 3 ? 1 : 2, 0);
    ASSERT_EQ(o->Render(), 0);
    EXPECT_EQ(log, "begin pass0 setup0 endpass pass1 setup1 endpass end");
    EXPECT_TRUE(video->draws.empty());
  }
}

TEST_F(SceneGraphTest, AFailureEndsThePassAndTheEffect) {
  auto o = MakeObject(false, 4, 3, 0);
  processor.failPass = 1;
  // Pass 1's setup fails, so its draw is skipped, yet EndPass and End still run and the setup's
  // code is returned.
  EXPECT_EQ(o->Render(), E_ABORT);
  EXPECT_EQ(log, "begin pass0 setup0 draw endpass pass1 setup1 endpass end");
  log.clear();
  processor.failPass = 99;
  video->drawResult = D3DERR_INVALIDCALL;
  // A failing draw in pass 0 stops before pass 1, but EndPass and End still run.
  EXPECT_EQ(o->Render(), D3DERR_INVALIDCALL);
  EXPECT_EQ(log, "begin pass0 setup0 draw endpass end");
  log.clear();
  o->SetEffectProcessor(nullptr);
  // Without a processor nothing is drawn and no effect call is made.
  EXPECT_EQ(o->Render(), 0) << "nothing to draw with";
  EXPECT_EQ(log, "");
}

TEST_F(SceneGraphTest, GroupsOutsideTheFrustumDrawNothingBelowThem) {
  auto translate = [](float x, float y, float z) {
    VlxMatrix m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
  };
  auto scale = [](float x, float y, float z) {
    VlxMatrix m;
    D3DXMatrixScaling(&m, x, y, z);
    return m;
  };
  const VlxMatrix identity = VlxMatrix::Identity();
  struct Case {
    const char* what;
    VlxMatrix parent, group;
    VlxVector3 centre;
    float radius;
    bool drawn;
  } cases[] = {
      {"in the middle", identity, identity, {0, 0, 50}, 1, true},
      {"beside the frustum", identity, identity, {12, 0, 50}, 1, false},
      {"touching the side", identity, identity, {10.5f, 0, 50}, 1, true},
      {"behind the eye", identity, identity, {0, 0, -5}, 1, false},
      {"moved out by its matrix", identity, translate(20, 0, 0), {0, 0, 50}, 1, false},
      {"moved back in by the parent", translate(-20, 0, 0), translate(20, 0, 0), {0, 0, 50}, 1, true},
      {"moved out by the parent", translate(0, 30, 0), identity, {0, 0, 50}, 1, false},
      {"a scale grows the sphere", identity, scale(3, 3, 3), {4, 0, 16}, 1, true},  // (12, 0, 48), radius 3
      {"the largest axis scale counts", identity, scale(1, 5, 1), {13, 0, 50}, 1, true},
      {"a small scale shrinks it", identity, scale(0.1f, 0.1f, 0.1f), {130, 0, 500}, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    video->draws.clear();
    VlxSceneGroup parent;
    parent.SetVideoManager(video);
    parent.SetMatrix(c.parent);
    // A large radius keeps the parent from being culled, so only the inner group's sphere decides.
    parent.SetRadius(1000);
    auto* group = new VlxSceneGroup;
    group->SetVideoManager(video);
    group->SetMatrix(c.group);
    group->SetCentre(c.centre);
    group->SetRadius(c.radius);
    parent.AddChild(group);
    group->AddChild(MakeObject(false, 4, 3, 0).release());
    ASSERT_EQ(parent.Render(), 0);
    ASSERT_EQ(video->draws.size(), c.drawn ? 2u : 0u);
    if (c.drawn) {
      // The object sees its group's matrix on top of the parent's.
      const VlxMatrix want = c.group * c.parent;
      EXPECT_EQ(std::memcmp(&video->draws[0].world, &want, sizeof want), 0);
    }
    // The world stack is back where it was.
    VlxMatrix world;
    video->GetMatrix(VLX_MATRIX_WORLD, &world);
    EXPECT_EQ(std::memcmp(&world, &identity, sizeof world), 0);
    // Popping once more than was pushed fails, which shows every push was matched by a pop.
    EXPECT_EQ(video->PopWorldMatrix(nullptr), E_FAIL) << "nothing left pushed";
  }
}

TEST_F(SceneGraphTest, AChildsFailurePopsTheGroupsMatrix) {
  VlxSceneGroup group;
  group.SetVideoManager(video);
  VlxMatrix m;
  D3DXMatrixTranslation(&m, 1, 2, 3);
  group.SetMatrix(m);
  group.SetCentre({0, 0, 50});
  group.SetRadius(1);
  group.AddChild(MakeObject(false, 4, 3, 0).release());
  processor.failPass = 0;
  // The object's failure reaches the group's caller, and the group's push has already been popped.
  EXPECT_EQ(group.Render(), E_ABORT);
  EXPECT_EQ(video->PopWorldMatrix(nullptr), E_FAIL);
}

TEST(SceneNodeTest, ChildrenLinkFirstAndUnlink) {
  VlxSceneGroup root;
  auto* a = new VlxSceneGroup;
  auto* b = new VlxSceneGroup;
  auto* c = new VlxSceneGroup;
  a->SetName("a");
  b->SetName("b");
  c->SetName("c");
  root.AddChild(a);
  root.AddChild(b);
  root.AddChild(c);
  // AddChild puts each new child first, so the order is c, b, a.
  EXPECT_EQ(root.GetFirstChild(), c);
  EXPECT_EQ(c->GetNext(), b);
  EXPECT_EQ(b->GetNext(), a);
  EXPECT_EQ(a->GetPrevious(), b);
  EXPECT_EQ(b->GetParent(), &root);
  // Unlink joins the neighbours to each other and clears the parent.
  b->Unlink();
  EXPECT_EQ(c->GetNext(), a);
  EXPECT_EQ(a->GetPrevious(), c);
  EXPECT_EQ(b->GetParent(), nullptr);
  c->AddChild(b);
  EXPECT_EQ(c->GetFirstChild(), b);
  // Adding the root under its descendant b would make a cycle, and is refused.
  EXPECT_EQ(b->AddChild(&root), E_INVALIDARG) << "a node cannot hold its own ancestor";
  EXPECT_EQ(b->AddChild(b), E_INVALIDARG);
  // Deleting c also removes it from root's list and deletes its child b.
  delete c;  // takes b with it
  EXPECT_EQ(root.GetFirstChild(), a);
  EXPECT_EQ(a->GetPrevious(), nullptr);
  // 511 characters is the longest name accepted.
  EXPECT_EQ(root.SetName(std::string(512, 'x').c_str()), E_INVALIDARG);
  EXPECT_EQ(root.SetName(std::string(511, 'x').c_str()), 0);
}

// A scene built on the device, saved, loaded back through the file
// manager and drawn: the left half of the target in the effect's colour.
TEST(SceneOnDeviceTest, ALoadedSceneDrawsAndCullsOnTheDevice) {
  class SolidProcessor : public VlxSceneEffectProcessor {
   public:
    const char* GetName() override { return "Solid"; }
    const char* GetEffectFileName() override { return "solid.fx"; }
    HRESULT OnLostDevice() override { return 0; }
    HRESULT OnResetDevice() override { return 0; }
    HRESULT OnFrameMove(float) override { return 0; }
  };
  // Static because the factory lambda below has no captures and so can only reach statics; reset
  // at the end of the test.
  static std::unique_ptr<SolidProcessor> made;
  const fs::path dir = fs::temp_directory_path() / ("orvalen-scene-gl-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Colour 1 0.5 0 1 is what the checks expect as 0xFFFF8000.
  std::ofstream(dir / "solid.fx") << R"(
parameter float4x4 WVP : WorldViewProjection
parameter float4 Colour = 1 0.5 0 1
technique Solid
pass P0
  CullMode = None
  ZEnable = false
  VertexShader = VS
  PixelShader = PS
glsl VS
in vec3 POSITION;
void main() { gl_Position = WVP * vec4(POSITION, 1.0); }
endglsl
glsl PS
void main() { FragColor = Colour; }
endglsl
)";
  VlxVideoManagerDirectGraphics* video = render_test::MakeVideo(32, 32);
  ASSERT_NE(video, nullptr);
  auto* files = new VlxFileManagerWINAPI;
  auto* manager = new VlxSceneManager;
  manager->SetParam(1, files);
  manager->SetParam(2, video);
  auto* location = new VlxFileLocation;
  location->AddDirectory(dir.c_str());
  VlxSceneEffectProcessor* solid = nullptr;
  ASSERT_EQ(manager->RegisterEffectProcessor(
                [](VlxSceneEffectProcessorList*) -> VlxSceneEffectProcessor* {
                  made = std::make_unique<SolidProcessor>();
                  return made.get();
                },
                location, &solid),
            0);
  ASSERT_NE(solid->GetEffect(), nullptr) << "compiled from solid.fx";

  // The left half of the unit square as two indexed triangles.
  VlxSceneGroup root;
  root.SetName("root");
  root.SetVideoManager(video);
  root.SetCentre({0.5f, 0.5f, 0.5f});
  root.SetRadius(1);
  auto* quad = new VlxSceneObject;
  quad->SetName("quad");
  quad->SetVideoManager(video);
  quad->SetEffectProcessor(solid);
  const VlxVertexElement layout[] = {{0, 0, 3, 0, 1, 0}, VlxVertexElementEnd()};
  _VlxVertexDeclaration* decl = nullptr;
  ASSERT_EQ(video->CreateVertexDeclaration(layout, &decl), 0);
  quad->SetDeclaration(decl);
  decl->Release();
  // Corners (0,0), (0.5,0), (0,1) and (0.5,1), all at z 0.5: the left half of the unit square.
  const float corners[] = {0, 0, 0.5f, 0.5f, 0, 0.5f, 0, 1, 0.5f, 0.5f, 1, 0.5f};
  _VlxVertexBuffer* vb = nullptr;
  ASSERT_EQ(video->CreateVertexBuffer(sizeof corners, &vb), 0);
  void* data = nullptr;
  vb->Lock(0, sizeof corners, &data);
  std::memcpy(data, corners, sizeof corners);
  vb->Unlock();
  quad->SetVertexBuffer(vb);
  vb->Release();
  // The triangles 0,1,2 and 2,1,3 share the edge from vertex 1 to vertex 2.
  const std::uint16_t indices[] = {0, 1, 2, 2, 1, 3};
  _VlxIndexBuffer* ib = nullptr;
  ASSERT_EQ(video->CreateIndexBuffer(sizeof indices, 1, &ib), 0);
  ib->Lock(0, sizeof indices, &data);
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  quad->SetIndexBuffer(ib);
  ib->Release();
  quad->SetVertexCount(4);
  quad->SetIndexCount(6);
  quad->SetPrimitiveKind(4);
  quad->SetStride(12);
  root.AddChild(quad);
  const std::string path = (dir / "quad.scene").string();
  // Saved wrapped in a scene chunk, then reloaded, so what is drawn is the loaded tree.
  ASSERT_EQ(manager->SaveScene(nullptr, path.c_str(), &root, VLX_SCENE_SAVE_SCENE_CHUNK), 0);

  VlxScene* scene = nullptr;
  ASSERT_EQ(manager->LoadSceneFromFile(path.c_str(), location, &scene), 0);
  // x and y from 0 to 1 fill the target, y downwards.
  VlxMatrix projection;
  // z from 0 to 1 keeps the square's z of 0.5 inside.
  D3DXMatrixOrthoOffCenterLH(&projection, 0, 1, 1, 0, 0, 1);
  video->SetTransform(VLX_TRANSFORM_PROJECTION, &projection);
  for (bool culled : {false, true}) {
    SCOPED_TRACE(culled ? "moved out of sight" : "in sight");
    auto* group = static_cast<VlxSceneGroup*>(scene->GetRoot());
    VlxMatrix m;
    // Moving right by 3 puts the sphere's centre at x 3.5 with radius 1, wholly past the right
    // edge at 1.
    D3DXMatrixTranslation(&m, culled ? 3.0f : 0.0f, 0, 0);
    group->SetMatrix(m);
    ASSERT_EQ(video->Clear(VLX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0), 0);
    ASSERT_EQ(video->BeginScene(), 0);
    ASSERT_EQ(scene->GetRoot()->Render(), 0);
    ASSERT_EQ(video->EndScene(), 0);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(video->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    const std::vector<std::uint32_t> px = render_test::ReadSurface(video->GetDevice(), back);
    back->Release();
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Columns 15 and 16 border x = 0.5, where the edge may cover either pixel.
        if (x == 15 || x == 16) continue;  // the edge
        const std::uint32_t want = (!culled && x < 16) ? 0xFFFF8000u : 0xFF000000u;
        // The mask drops the top and bottom bytes. A tolerance of 0x100 lets the next byte differ
        // by one, covering 0.5 rounding to 0x7F or 0x80.
        ASSERT_NEAR(static_cast<double>(px[y * 32 + x] & 0xFFFF00u), static_cast<double>(want & 0xFFFF00u), 0x100)
            << x << "," << y;
      }
  }
  // The scene goes before the manager, and the processor is destroyed after the manager, as in
  // SceneFileTest's TearDown.
  scene->Release();
  manager->Release();
  made.reset();
  location->Release();
  files->Release();
  video->Shutdown();
  video->Release();
  fs::remove_all(dir);
}

}  // namespace
