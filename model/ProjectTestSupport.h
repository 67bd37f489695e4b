// Doubles and builders for the project file's tests: a host that records
// what the save and load ask of the application, projects with every
// stored value away from its default, and a comparison of two models field
// by field and pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "appframe/TextureCache.h"
#include "framework/AesCipher.h"
#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/LensesDatabase.h"
#include "model/ProjectFileHost.h"
#include "model/ProjectRecordTypes.h"
#include "model/ProjectTable.h"

// Records each call that a save or load makes: dialog show and hide counts, progress fractions and
// message texts. It holds the ICM mode, the loaded version and the lenses database as plain fields
// that tests set and inspect.
class TestProjectHost : public ProjectFileHost {
 public:
  void ShowProcessingDialog(int loading) override {
    ++dialogShown;
    // Only the flag of the latest call is kept.
    dialogLoading = loading;
  }
  void HideProcessingDialog() override { ++dialogHidden; }
  void ShowProcessingProgress(float fraction) override { progress.push_back(fraction); }
  // The caption is dropped; tests match on the text alone.
  void ShowMessage(const char*, const char* text) override { messages.push_back(text); }
  int GetIcmMode() override { return icmMode; }
  void SetIcmMode(int mode) override { icmMode = mode; }
  int GetLoadedVersion() override { return loadedVersion; }
  void SetLoadedVersion(int version) override { loadedVersion = version; }
  const LensesDatabase* GetLensesDatabase() override { return lenses; }

  // The one message shown, or "" (and a failure) when there were others.
  std::string OnlyMessage() const {
    EXPECT_LE(messages.size(), 1u);
    // Returns the last message shown; more than one also fails the expectation above.
    return messages.empty() ? std::string() : messages.back();
  }

  // dialogLoading stays -1 until ShowProcessingDialog is called.
  int dialogShown = 0, dialogHidden = 0, dialogLoading = -1;
  std::vector<float> progress;
  std::vector<std::string> messages;
  int icmMode = 0;
  int loadedVersion = 0;
  // This is null unless a test sets it.
  const LensesDatabase* lenses = nullptr;
};

// A byte of the test pattern of image `seed` at pixel byte `i`.
inline std::uint8_t PatternByte(std::uint32_t seed, std::uint64_t i) {
  // The byte index and the seed are mixed, bits 7 and up are kept, and the result is truncated to
  // a byte. Neighbouring bytes and images of different seeds therefore differ; seed 0 at i = 0
  // gives 0.
  return static_cast<std::uint8_t>((i * 2654435761u + seed * 40503u) >> 7);
}

// An image file of one sub-layer of w x h pixels of `kind` filled with
// the pattern of `seed`, put into the model's image list.
inline ConvertInfo::Sublayer* AddTestImage(ConvertInfo& model, int w, int h, int kind, std::uint32_t seed,
                                           const char* fileName, const char* name) {
  auto image = std::make_unique<ConvertInfo::ImageFile>();
  std::snprintf(image->FileName, sizeof image->FileName, "%s", fileName);
  // Seed 1 gives 2 and seed 4 gives 1, so LoadKind stays in 1..4.
  image->LoadKind = 1 + seed % 4;
  // The file's size (w + 10, h + 20) differs from the sub-layer's, so a comparison that swaps the
  // two fails.
  image->Width = static_cast<std::uint32_t>(w + 10);
  image->Height = static_cast<std::uint32_t>(h + 20);
  // Both times come from the seed, so each test image has its own.
  image->CreationTime = {0x11111111u + seed, 0x01D00000u + seed};
  image->LastWriteTime = {0x22222222u + seed, 0x01D10000u + seed};
  auto sub = std::make_unique<ConvertInfo::Sublayer>();
  std::snprintf(sub->Name, sizeof sub->Name, "%s", name);
  sub->Width = w;
  sub->Height = h;
  sub->OffsetX = 3 + static_cast<int>(seed);
  sub->OffsetY = 5;
  sub->Bounds[0] = 1;
  sub->Bounds[1] = 2;
  sub->Bounds[2] = w + 1;
  sub->Bounds[3] = h + 2;
  sub->Pixels = std::make_unique<TextureCache>(nullptr, name, w, h, 4096, 4096, 0, kind);
  // The buffer must be allocated before GetPixels is written below.
  EXPECT_EQ(sub->Pixels->Allocate(TRUE), S_OK);
  BYTE* p = sub->Pixels->GetPixels();
  const std::uint64_t bytes = sub->Pixels->GetPixelBytes();
  // Every byte is filled, alpha included.
  for (std::uint64_t i = 0; i < bytes; ++i) p[i] = PatternByte(seed, i);
  // Ownership moves to the image and then to the model. The returned pointer is what tests give to
  // AddTestSurface.
  ConvertInfo::Sublayer* kept = image->AppendSublayer(std::move(sub));
  model.InsertImageFile(std::move(image));
  return kept;
}

template <class Node, class Head>
Node* AppendNode(Head* head) {
  // Starts at the head, whose Next is the first real node, and appends a node made with new at the
  // tail.
  Node* tail = head;
  while (tail->Next) tail = tail->Next;
  tail->Next = new Node();
  return tail->Next;
}

inline ConvertInfo::Surface* AddTestSurface(ConvertInfo::Layer* layer, ConvertInfo::Sublayer* image, float seed) {
  ConvertInfo::Surface* s = AppendNode<ConvertInfo::Surface>(layer->Surfaces);
  s->Image = image;
  s->Position = VlxVector3(0.1f + seed, 0.2f + seed, 0.0f);
  s->Scale = VlxVector3(0.3f + seed, 0.4f + seed, 0.0f);
  s->Rotation = 0.5f + seed;
  // Canvas values are set only on replacing layers; other surfaces keep their defaults.
  if (layer->SurfacesType == ConvertInfo::kSurfacesReplacing) {
    s->CanvasPosition = VlxVector3(0.6f + seed, 0.7f + seed, 0.0f);
    s->CanvasSize = VlxVector3(0.8f + seed, 0.9f + seed, 0.0f);
    s->CanvasRotation = 1.1f + seed;
  }
  return s;
}

inline ConvertInfo::Layer* AddTestLayer(ConvertInfo::LayerGroup* group, ConvertInfo::LayerSurfacesType type,
                                        float seed) {
  ConvertInfo::Layer* l = AppendNode<ConvertInfo::Layer>(group->Layers);
  l->SurfacesType = type;
  l->Depth = -3.5f + seed;
  l->Position = VlxVector3(0.25f + seed, 0.75f - seed, 0.0f);
  l->Scale = VlxVector3(0.5f + seed, 0.125f + seed, 0.0f);
  l->Rotation = 0.3f + seed;
  // Seed 0.75 gives 107, because 7.5 is truncated.
  l->PixelWidth = 100 + static_cast<std::uint32_t>(seed * 10);
  l->PixelHeight = 70;
  // The value is non-zero only on height-map layers.
  l->HeightMapHeight = type == ConvertInfo::kSurfacesHeightMap ? 12.5f : 0.0f;
  // Seeds 0, 0.25 and 0.75 give Enabled 1, 1, 0 and Mirror 0, 1, 1, so both values of each field
  // occur.
  l->Enabled = seed > 0.5f ? 0 : 1;
  l->Mirror = seed > 0.2f ? 1 : 0;
  return l;
}

// Every root value the file stores, away from its default.
inline void SetTestParameters(ConvertInfo& m) {
  m.SetHorizontalPhoto(0);
  m.CustomOutputWidth = 131;
  m.CustomOutputHeight = 77;
  m.StereoscopeImageWidth = 41.5f;
  m.StereoscopeImageHeight = 64.5f;
  m.StereoscopeOffsetTop = 6.25f;
  m.StereoscopeCentersDistance = 64;
  EXPECT_EQ(m.SetLenseSize(62.25), S_OK);
  std::snprintf(m.LenseType, sizeof m.LenseType, "%s", "Typed lens");
  m.LenseSetupType = ConvertInfo::kLenseSetupManual;
  m.ViewDistance = 45.5f;
  m.LenseOrientation = ConvertInfo::kLenseVario;
  for (std::uint32_t slot = 0; slot < ConvertInfo::kTargetCount; ++slot)
    std::snprintf(m.OutputFileNames[slot], ConvertInfo::kPathSize, "/out/target %u.tif", slot);
  std::snprintf(m.OutputFileNames[3], ConvertInfo::kPathSize, "%s", "");  // an unused name
  // The flags alternate 0, 1, 0, 1 and so on.
  for (std::uint32_t i = 0; i < ConvertInfo::kSaveFlagCount; ++i) m.SaveFlags[i] = i % 2;
  m.LockWidth = 0;
  m.LockHeight = 1;
  m.DepthSetupType = ConvertInfo::kDepthAuto;
}

// Two groups; normal, height-map and replacing layers; images of several
// sizes (1 x 1 included), RGBA and CMYK; two surfaces showing one image.
inline void MakeTestProject(ConvertInfo& m) {
  SetTestParameters(m);
  ConvertInfo::Sublayer* one = AddTestImage(m, 1, 1, TextureCache::kRgba, 1, "/pics/one.png", "One");
  ConvertInfo::Sublayer* wide = AddTestImage(m, 37, 5, TextureCache::kRgba, 2, "/pics/wide.psd", "Wide");
  ConvertInfo::Sublayer* cmyk = AddTestImage(m, 9, 13, TextureCache::kCmykAlpha, 3, "/pics/ink.tif", "Ink");
  // The Cyrillic name puts a non-ASCII string into the file.
  ConvertInfo::Sublayer* map = AddTestImage(m, 16, 16, TextureCache::kRgba, 4, "/pics/map.png", "Карта");
  ConvertInfo::LayerGroup* g1 = AppendNode<ConvertInfo::LayerGroup>(m.LayerGroups);
  ConvertInfo::LayerGroup* g2 = AppendNode<ConvertInfo::LayerGroup>(m.LayerGroups);
  ConvertInfo::Layer* normal = AddTestLayer(g1, ConvertInfo::kSurfacesNormal, 0.0f);
  AddTestSurface(normal, one, 0.0f);
  ConvertInfo::Layer* height = AddTestLayer(g1, ConvertInfo::kSurfacesHeightMap, 0.25f);
  AddTestSurface(height, wide, 0.0f);
  AddTestSurface(height, map, 0.01f);
  ConvertInfo::Layer* replacing = AddTestLayer(g2, ConvertInfo::kSurfacesReplacing, 0.75f);
  AddTestSurface(replacing, cmyk, 0.0f);
  // The image `wide` is shown by two surfaces, so the save must let two surfaces share one image.
  AddTestSurface(replacing, wide, 0.02f);  // the same image twice
  AddTestSurface(replacing, one, 0.03f);
  // The depth reference of automatic depths is the first layer at 0.
  height->Depth = 0.0f;
  // The seed 0.25 would give the height layer -3.25. With it set to 0, the normal layer at -3.5
  // and the replacing layer at -2.75 leave the height layer as the only layer at 0.
  m.FindDepthReferenceLayer();
}

// Pixels compared where alpha is not 0 (colour under alpha 0 is not kept
// by every writer of the format).
inline void ExpectSamePixels(const TextureCache* a, const TextureCache* b) {
  ASSERT_TRUE(a && b);
  // Kind and size are asserted first, so the byte loop below cannot run past b's pixels.
  ASSERT_EQ(a->GetPixelKind(), b->GetPixelKind());
  ASSERT_EQ(a->GetWidth(), b->GetWidth());
  ASSERT_EQ(a->GetHeight(), b->GetHeight());
  const int bpp = a->GetBytesPerPixel();
  const BYTE* pa = const_cast<TextureCache*>(a)->GetPixels();
  const BYTE* pb = const_cast<TextureCache*>(b)->GetPixels();
  std::uint64_t differing = 0;
  // Steps one pixel at a time and takes the last byte of a's pixel as alpha, so `differing` counts
  // pixels, not bytes.
  for (std::uint64_t i = 0; i < a->GetPixelBytes(); i += bpp)
    if (pa[i + bpp - 1] != 0 && std::memcmp(pa + i, pb + i, bpp) != 0) ++differing;
  EXPECT_EQ(differing, 0u);
}

// Only x and y are compared; the builders always set z to 0.
inline void ExpectSameVector(const VlxVector3& a, const VlxVector3& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

inline void ExpectSameProject(const ConvertInfo& a, const ConvertInfo& b) {
  EXPECT_EQ(a.HorizontalPhoto, b.HorizontalPhoto);
  EXPECT_EQ(a.CustomOutputWidth, b.CustomOutputWidth);
  EXPECT_EQ(a.CustomOutputHeight, b.CustomOutputHeight);
  EXPECT_EQ(a.StereoscopeOffsetTop, b.StereoscopeOffsetTop);
  EXPECT_EQ(a.StereoscopeCentersDistance, b.StereoscopeCentersDistance);
  EXPECT_EQ(a.GetLenseSize(), b.GetLenseSize());
  EXPECT_STREQ(a.LenseType, b.LenseType);
  EXPECT_EQ(a.LenseSetupType, b.LenseSetupType);
  EXPECT_EQ(a.ViewDistance, b.ViewDistance);
  EXPECT_EQ(a.LenseOrientation, b.LenseOrientation);
  for (std::uint32_t slot = 0; slot < ConvertInfo::kTargetCount; ++slot)
    EXPECT_STREQ(a.OutputFileNames[slot], b.OutputFileNames[slot]) << slot;
  for (std::uint32_t i = 0; i < ConvertInfo::kSaveFlagCount; ++i) EXPECT_EQ(a.SaveFlags[i], b.SaveFlags[i]) << i;
  EXPECT_EQ(a.LockWidth, b.LockWidth);
  EXPECT_EQ(a.LockHeight, b.LockHeight);
  EXPECT_EQ(a.DepthSetupType, b.DepthSetupType);
  // The reference layer is compared by its index, because the two models hold different pointers.
  EXPECT_EQ(a.GetLayerIndex(a.DepthReferenceLayer), b.GetLayerIndex(b.DepthReferenceLayer));

  const ConvertInfo::LayerGroup* ga = a.LayerGroups->Next;
  const ConvertInfo::LayerGroup* gb = b.LayerGroups->Next;
  // Groups, layers and surfaces are walked in step. The checks after each loop require both lists
  // to end together, which catches a count mismatch.
  for (; ga && gb; ga = ga->Next, gb = gb->Next) {
    const ConvertInfo::Layer* la = ga->Layers->Next;
    const ConvertInfo::Layer* lb = gb->Layers->Next;
    for (; la && lb; la = la->Next, lb = lb->Next) {
      EXPECT_EQ(la->Depth, lb->Depth);
      ExpectSameVector(la->Position, lb->Position);
      ExpectSameVector(la->Scale, lb->Scale);
      EXPECT_EQ(la->Rotation, lb->Rotation);
      EXPECT_EQ(la->PixelWidth, lb->PixelWidth);
      EXPECT_EQ(la->PixelHeight, lb->PixelHeight);
      EXPECT_EQ(la->SurfacesType, lb->SurfacesType);
      EXPECT_EQ(la->HeightMapHeight, lb->HeightMapHeight);
      EXPECT_EQ(la->Enabled, lb->Enabled);
      EXPECT_EQ(la->Mirror, lb->Mirror);
      const ConvertInfo::Surface* sa = la->Surfaces->Next;
      const ConvertInfo::Surface* sb = lb->Surfaces->Next;
      for (; sa && sb; sa = sa->Next, sb = sb->Next) {
        ExpectSameVector(sa->Position, sb->Position);
        ExpectSameVector(sa->Scale, sb->Scale);
        EXPECT_EQ(sa->Rotation, sb->Rotation);
        ExpectSameVector(sa->CanvasPosition, sb->CanvasPosition);
        ExpectSameVector(sa->CanvasSize, sb->CanvasSize);
        EXPECT_EQ(sa->CanvasRotation, sb->CanvasRotation);
        // A failing ASSERT returns from the whole function, so a null image ends the comparison.
        ASSERT_TRUE(sa->Image && sb->Image);
        const ConvertInfo::Sublayer& ia = *sa->Image;
        const ConvertInfo::Sublayer& ib = *sb->Image;
        EXPECT_STREQ(ia.Name, ib.Name);
        EXPECT_EQ(ia.Width, ib.Width);
        EXPECT_EQ(ia.Height, ib.Height);
        EXPECT_EQ(ia.OffsetX, ib.OffsetX);
        EXPECT_EQ(ia.OffsetY, ib.OffsetY);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ia.Bounds[i], ib.Bounds[i]);
        // File name, kind, size and times are read through each sub-layer's Owner.
        EXPECT_STREQ(ia.Owner->FileName, ib.Owner->FileName);
        EXPECT_EQ(ia.Owner->LoadKind, ib.Owner->LoadKind);
        EXPECT_EQ(ia.Owner->Width, ib.Owner->Width);
        EXPECT_EQ(ia.Owner->Height, ib.Owner->Height);
        EXPECT_EQ(ia.Owner->CreationTime.dwLowDateTime, ib.Owner->CreationTime.dwLowDateTime);
        EXPECT_EQ(ia.Owner->CreationTime.dwHighDateTime, ib.Owner->CreationTime.dwHighDateTime);
        EXPECT_EQ(ia.Owner->LastWriteTime.dwLowDateTime, ib.Owner->LastWriteTime.dwLowDateTime);
        EXPECT_EQ(ia.Owner->LastWriteTime.dwHighDateTime, ib.Owner->LastWriteTime.dwHighDateTime);
        ExpectSamePixels(ia.Pixels.get(), ib.Pixels.get());
      }
      EXPECT_TRUE(!sa && !sb) << "surface counts differ";
    }
    EXPECT_TRUE(!la && !lb) << "layer counts differ";
  }
  EXPECT_TRUE(!ga && !gb) << "group counts differ";
}

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A saved file opened up: its table content deciphered, so that tests can
// damage it and write it back.
struct OpenedProjectFile {
  std::vector<std::uint8_t> bytes;
  std::uint32_t tableAt = 0, root = 0;
  std::vector<std::uint8_t> content;

  explicit OpenedProjectFile(const std::string& path) : bytes(ReadWholeFile(path)) {
    // Byte 16 of the file holds the table block's position. The block holds a u32 enciphered
    // length, the root table's content offset, then the cipher bytes.
    std::memcpy(&tableAt, &bytes[16], 4);
    std::uint32_t e;
    std::memcpy(&e, &bytes[tableAt], 4);
    std::memcpy(&root, &bytes[tableAt + 4], 4);
    content.resize(e - 4);
    std::uint32_t length = 0;
    EXPECT_EQ(AesDecryptBuffer(&bytes[tableAt + 8], content.data(), e, &length), S_OK);
    // The content is trimmed to the length the decipher reports.
    content.resize(length);
  }
  // Byte position in the content of the record of `type` in the table at
  // `table`; 0 when there is none.
  std::uint32_t Record(std::uint32_t table, std::uint32_t type) const {
    std::vector<TableRecord> records;
    EXPECT_TRUE(ProjectTableReader(content).ParseTable(table, records));
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].Type == type) return table + 4 + 16 * static_cast<std::uint32_t>(i);
    return 0;
  }
  std::uint32_t U32(std::uint32_t at) const {
    std::uint32_t v;
    std::memcpy(&v, &content[at], 4);
    return v;
  }
  void SetU32(std::uint32_t at, std::uint32_t v) { std::memcpy(&content[at], &v, 4); }
  // Puts `v` into the value field of the record at `at` (an f32 or i32
  // held in the record).
  void SetValue(std::uint32_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    SetU32(at + 12, bits);
  }
  // Taking an int separately means SetValue(at, 5) stores 5, not the bits of 5.0f.
  void SetValue(std::uint32_t at, std::int32_t v) { SetU32(at + 12, static_cast<std::uint32_t>(v)); }
  // The first child table of the list record of `type` in `table`.
  std::uint32_t FirstChild(std::uint32_t table, std::uint32_t type) const {
    const std::uint32_t r = Record(table, type);
    // The count sits at +4 and the value at +12. With one child the value is the child's offset;
    // otherwise it points to the out-of-line array, whose first u32 is taken.
    return U32(r + 4) == 1 ? U32(r + 12) : U32(U32(r + 12));
  }
  std::uint32_t FirstGroup() const { return FirstChild(root, ProjectRecord::kGroups); }
  std::uint32_t FirstLayer() const { return FirstChild(FirstGroup(), ProjectRecord::kLayers); }
  std::uint32_t FirstSurface() const { return FirstChild(FirstLayer(), ProjectRecord::kSurfaces); }
  std::uint64_t FirstPixels() const {
    std::uint64_t v;
    // The pixel-offset record's value is the content offset of its 8 out-of-line bytes, read here
    // in host order.
    std::memcpy(&v, &content[U32(Record(FirstSurface(), ProjectRecord::kPixelOffset) + 12)], 8);
    return v;
  }
  void Write(const std::string& path) {
    std::vector<std::uint8_t> container(AesContainerSize(content.size()));
    std::uint32_t length = 0;
    EXPECT_EQ(AesEncryptBuffer(content.data(), container.data(), static_cast<std::uint32_t>(content.size()), &length),
              S_OK);
    // Starts from the file's original bytes, so all outside the table block is kept as it was. The
    // new length and the root go back at tableAt, with the cipher bytes right after them.
    std::vector<std::uint8_t> out = bytes;
    std::memcpy(&out[tableAt], &length, 4);
    std::memcpy(&out[tableAt + 4], &root, 4);
    std::memcpy(&out[tableAt + 8], container.data(), length);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
};
