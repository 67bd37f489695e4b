/*
 * Tests the software null video manager. Its vertex and index buffers are real zeroed memory, and
 * their Lock calls are checked against the block's bounds. Vertex declarations keep their elements
 * up to the first stream of 0xFF. Effects and file textures come back as objects that accept calls
 * but do nothing or refuse pixels. Device calls succeed while transforms and the viewport stack
 * still keep state. Each test builds its own manager, and Ref releases whatever the creators
 * handed out.
 */
#include "render/VlxVideoManagerSoftwareNullRender.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/ResultCodes.h"

namespace {

// Ref releases its object in its destructor, which also runs when an ASSERT returns early from the
// test.
template <class T>
struct Ref {
  T* p = nullptr;
  ~Ref() { VlxSafeRelease(p); }
};

TEST(VlxVideoManagerSoftwareNullRender, BufferLocksAreBoundedByTheBlock) {
  VlxVideoManagerSoftwareNullRender video;
  Ref<_VlxVertexBuffer> vb;
  Ref<_VlxIndexBuffer> ib;
  ASSERT_EQ(video.CreateVertexBuffer(16, &vb.p), 0);
  ASSERT_EQ(video.CreateIndexBuffer(16, 1, &ib.p), 0);
  void* start = nullptr;
  ASSERT_EQ(vb.p->Lock(0, 16, &start), 0);
  ASSERT_NE(start, nullptr);
  void* indexStart = nullptr;
  // The index buffer is locked with size 0 only to learn its base address, so both buffers can be
  // checked against their own block.
  ASSERT_EQ(ib.p->Lock(0, 0, &indexStart), 0);

  struct Case {
    std::uint32_t offset, size;
    HRESULT result;
    std::ptrdiff_t at;  // from the block's start when the lock succeeds
  };
  // A lock succeeds only when offset plus size stays within 16. {16, 0} is allowed because it ends
  // exactly at the end. {8, 12} reaches 20 and fails. {0xFFFFFFF0, 0x20} adds up to 0x10 in 32
  // bits, so a plain unsigned sum would let it pass.
  const Case cases[] = {
      {0, 0, 0, 0},        {8, 8, 0, 8},       {0, 16, 0, 0},
      {16, 0, 0, 16},      {8, 12, E_FAIL, 0}, {0, 17, E_FAIL, 0},
      {17, 0, E_FAIL, 0},  // beyond the end, even with nothing to lock
      {0xFFFFFFF0u, 0x20, E_FAIL, 0},  // wraps the unsigned sum
      {32, 0xFFFFFFFFu, E_FAIL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " size " << c.size);
    for (int which = 0; which < 2; ++which) {
      // data starts non-null, so a failing lock is seen writing nullptr rather than leaving the
      // old value.
      void* data = reinterpret_cast<void*>(1);
      // which 0 locks the vertex buffer and 1 the index buffer. Both are 16 bytes, so every case
      // expects the same result from each.
      const HRESULT hr = which ? ib.p->Lock(c.offset, c.size, &data) : vb.p->Lock(c.offset, c.size, &data);
      EXPECT_EQ(hr, c.result);
      void* base = which ? indexStart : start;
      if (c.result == 0)
        EXPECT_EQ(data, static_cast<std::uint8_t*>(base) + c.at);
      else
        EXPECT_EQ(data, nullptr);
    }
  }
  EXPECT_EQ(vb.p->Unlock(), 0);
  EXPECT_EQ(ib.p->Unlock(), 0);
  EXPECT_EQ(vb.p->Lock(0, 0, nullptr), E_POINTER);

  // The block is real memory of the asked size (ASan checks the writes).
  auto* bytes = static_cast<std::uint8_t*>(start);
  // Every byte must read 0 before it is written. After each byte gets its index, a fresh lock at
  // offset 15 reads back 15, showing that the locks point into the same block.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(bytes[i], 0);
    bytes[i] = static_cast<std::uint8_t>(i);
  }
  void* again = nullptr;
  ASSERT_EQ(vb.p->Lock(15, 1, &again), 0);
  EXPECT_EQ(*static_cast<std::uint8_t*>(again), 15);
}

TEST(VlxVideoManagerSoftwareNullRender, DeclarationStopsAtTheFirstStream0xFF) {
  VlxVideoManagerSoftwareNullRender video;
  // The third element ends the list even though its other fields are nonzero. The count is 2, the
  // fourth element is not counted, and out[2] still receives the marker element as given.
  const VlxVertexElement list[] = {
      {0, 0, 3, 0, 0, 0},
      {0, 12, 2, 0, 4, 0},
      {0xFF, 5, 1, 2, 3, 4},  // not the clean end marker, still ends the list
      {1, 0, 3, 0, 0, 0},
  };
  Ref<_VlxVertexDeclaration> decl;
  ASSERT_EQ(video.CreateVertexDeclaration(list, &decl.p), 0);
  ASSERT_NE(decl.p, nullptr);
  VlxVertexElement out[_VlxVertexDeclaration::kMaxElements];
  std::uint32_t count = 0;
  ASSERT_EQ(video.GetVertexDeclarationElements(decl.p, out, &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(out[1].offset, 12);
  EXPECT_EQ(out[1].usage, 4);
  EXPECT_EQ(out[2].stream, 0xFF);
  EXPECT_EQ(out[2].offset, 5);
  EXPECT_EQ(out[2].usageIndex, 4);

  // A null list fails with E_POINTER and leaves the output pointer null.
  _VlxVertexDeclaration* untouched = nullptr;
  EXPECT_EQ(video.CreateVertexDeclaration(nullptr, &untouched), E_POINTER);
  EXPECT_EQ(untouched, nullptr);
}

TEST(VlxVideoManagerSoftwareNullRender, EffectCreationHandsOutAnEffectThatDoesNothing) {
  VlxVideoManagerSoftwareNullRender video;
  Ref<_VlxEffect> fromFile, fromBuffer;
  fromFile.p = reinterpret_cast<_VlxEffect*>(0x1);  // must be overwritten
  ASSERT_EQ(video.CreateEffectFromFile("/no/such/effect.fx", &fromFile.p), 0);
  ASSERT_NE(fromFile.p, nullptr);
  ASSERT_NE(fromFile.p, reinterpret_cast<_VlxEffect*>(0x1));
  ASSERT_EQ(video.CreateEffectFromBuffer("anything", &fromBuffer.p, -1), 0);
  ASSERT_NE(fromBuffer.p, nullptr);
  EXPECT_EQ(static_cast<VlxEffectSoftwareNullRender*>(fromFile.p)->GetVideoManager(), &video);

  // passes starts at 7, so Begin is seen setting it to 0.
  std::uint32_t passes = 7;
  EXPECT_EQ(fromFile.p->Begin(&passes, 0), 0);
  EXPECT_EQ(passes, 0u);
  const VlxMatrix m = VlxMatrix::Identity();
  EXPECT_EQ(fromFile.p->SetMatrix("World", &m), 0);
  EXPECT_EQ(fromFile.p->SetTechnique("t"), 0);
  EXPECT_EQ(fromFile.p->End(), 0);
  EXPECT_EQ(fromFile.p->GetNativeEffect(), nullptr);
  EXPECT_EQ(video.CreateEffectFromFile("x", nullptr), E_POINTER);
}

TEST(VlxVideoManagerSoftwareNullRender, TexturesWithoutPixelsAreRefused) {
  VlxVideoManagerSoftwareNullRender video;
  Ref<_VlxTexture> fromFile;
  ASSERT_EQ(video.CreateTextureFromFile("/no/such/file.png", &fromFile.p), 0);
  ASSERT_NE(fromFile.p, nullptr);
  // rect and desc start nonzero, so the refused calls are seen clearing bits and width.
  VlxLockedRect rect{4, reinterpret_cast<void*>(1)};
  EXPECT_EQ(fromFile.p->LockRect(0, &rect, nullptr), E_NOTIMPL);
  EXPECT_EQ(rect.bits, nullptr);
  VlxTextureDesc desc{1, 2, 3};
  EXPECT_EQ(fromFile.p->GetDesc(0, &desc), E_NOTIMPL);
  EXPECT_EQ(desc.width, 0u);

  _VlxTexture* texture = reinterpret_cast<_VlxTexture*>(1);
  EXPECT_EQ(video.CreateTexture(4, 4, 1, VLX_FMT_A8R8G8B8, &texture, 0), E_NOTIMPL);
  EXPECT_EQ(texture, nullptr);
}

TEST(VlxVideoManagerSoftwareNullRender, DeviceCallsSucceedAndSharedStateStillWorks) {
  VlxVideoManagerSoftwareNullRender video;
  EXPECT_EQ(video.Init(), 0);
  EXPECT_EQ(video.CreateDevice(), 0);
  EXPECT_EQ(video.BeginScene(), 0);
  EXPECT_EQ(video.Clear(VLX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0), 0);
  EXPECT_EQ(video.DrawPrimitive(4, 0, 1), 0);
  EXPECT_EQ(video.EndScene(), 0);
  EXPECT_EQ(video.Present(), 0);
  EXPECT_EQ(video.TestCooperativeLevel(), 0);
  EXPECT_EQ(video.Reset(), 0);
  EXPECT_EQ(video.GetHeadCount(0), 1);
  EXPECT_EQ(video.IsMultiHeadAvailable(), 0);

  VlxMatrix world;
  // A translation of (1, 2, 3) inverts to (-1, -2, -3) in row 4, so _41 is -1 and _43 is -3.
  world.Translation(1.0f, 2.0f, 3.0f);
  ASSERT_EQ(video.SetTransform(VLX_TRANSFORM_WORLD, &world), 0);
  VlxMatrix inverse;
  ASSERT_EQ(video.GetMatrix(VLX_MATRIX_WORLD | VLX_MATRIX_INVERSE, &inverse), 0);
  EXPECT_FLOAT_EQ(inverse._41, -1.0f);
  EXPECT_FLOAT_EQ(inverse._43, -3.0f);

  // Pushing the 30-wide viewport over the 640-wide one makes it current, and popping it brings 640
  // back.
  const D3DVIEWPORT9 first{0, 0, 640, 480, 0.0f, 1.0f}, second{10, 20, 30, 40, 0.0f, 1.0f};
  ASSERT_EQ(video.SetViewport(&first), 0);
  ASSERT_EQ(video.PushViewport(&second), 0);
  D3DVIEWPORT9 now{};
  ASSERT_EQ(video.GetViewport(&now), 0);
  EXPECT_EQ(now.Width, 30u);
  ASSERT_EQ(video.PopViewport(), 0);
  ASSERT_EQ(video.GetViewport(&now), 0);
  EXPECT_EQ(now.Width, 640u);
  EXPECT_EQ(video.Shutdown(), 0);
}

}  // namespace
