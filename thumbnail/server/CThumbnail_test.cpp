// The thumbnail object's extraction, through the loaded library.
#include "thumbnail/server/CThumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "model/ovp/OvpBytes.h"
#include "model/ovp/testing/OvpTestFile.h"
#include "platform/com/DibBitmap.h"
#include "tests/support/TempDir.h"
#include "thumbnail/testing/LoadedServer.h"

namespace {

constexpr std::uint32_t kGrey = 0xFF808080;

// The outcome of one extraction. hr and stateAfter start at values no case expects, so a step that
// never ran shows as a mismatch.
struct Extracted {
  HRESULT hr = E_UNEXPECTED;
  ULONG stateAfter = 99;
  int width = 0, height = 0;
  std::vector<BYTE> pixels;
};

// A project file with an old or new header layout and a preview block
// placed right after the header.
std::vector<std::uint8_t> FileWithHeader(std::uint32_t version, std::uint32_t flags,
                                         std::uint32_t field20, const OvpPreview& preview) {
  // The case's version, flags and value at offset 20 are written as given, so the tests can check
  // which combinations the reader accepts.
  OvpHeader h;
  h.version = version;
  h.numberBlocks = 1;
  h.flags = flags;
  h.tableOffset = 0xFFFFFFFF;  // the thumbnail never looks at the table
  h.field20 = field20;
  // The preview offset equals the header's size for these flags, so the block starts right after
  // the header.
  h.previewOffset = OvpHeaderSize(flags);
  std::vector<std::uint8_t> bytes = EncodeOvpHeader(h);
  EXPECT_EQ(EncodeOvpPreviewBlock(preview, bytes), S_OK);
  return bytes;
}

class Thumbnail : public LoadedServer {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = m_dir.File(name);
    EXPECT_TRUE(WriteBytesFile(path, bytes));
    return path;
  }

  // Drives one fresh object through Load, then GetLocation unless askSize is false, then Extract
  // and IsRunning; with askSize false the object's size is never set.
  Extracted Extract(const std::string& path, SIZE size, bool askSize = true) {
    Extracted e;
    ComPtr<IClassFactory> factory = Factory();
    ComPtr<IPersistFile> file;
    ComPtr<IExtractImage> extract;
    ComPtr<IRunnableTask> task;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersistFile, file.Out()), S_OK);
    EXPECT_EQ(file->QueryInterface(IID_IExtractImage, extract.Out()), S_OK);
    EXPECT_EQ(file->QueryInterface(IID_IRunnableTask, task.Out()), S_OK);
    EXPECT_EQ(file->Load(path.c_str(), 0), S_OK);
    DWORD flags = 0;
    if (askSize) {
      EXPECT_EQ(extract->GetLocation(nullptr, 0, nullptr, &size, 32, &flags), E_PENDING);
    }
    // This pointer is the address of e and never a bitmap, so it shows whether Extract wrote
    // *bitmap on failure.
    HBITMAP untouched = reinterpret_cast<HBITMAP>(&e);
    HBITMAP bitmap = untouched;
    e.hr = extract->Extract(&bitmap);
    e.stateAfter = task->IsRunning();
    if (FAILED(e.hr)) {
      EXPECT_EQ(bitmap, untouched) << "a failed extraction leaves the out bitmap alone";
      return e;
    }
    EXPECT_NE(bitmap, nullptr);
    BITMAPINFO info{};
    // This call passes no buffer and only learns the bitmap's size into info; the second copies
    // all rows, 4 bytes per pixel.
    e.height = GetDIBits(nullptr, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS);
    e.width = info.bmiHeader.biWidth;
    e.pixels.resize(static_cast<std::size_t>(e.width) * e.height * 4);
    EXPECT_EQ(GetDIBits(nullptr, bitmap, 0, e.height, e.pixels.data(), &info, DIB_RGB_COLORS), e.height);
    EXPECT_TRUE(DeleteBitmap(bitmap));
    return e;
  }

  TempDir m_dir;
};

std::uint32_t PixelAt(const Extracted& e, int x, int y) {
  // Bytes 0 to 3 become the value's low to high bytes, so 80 80 80 FF reads as 0xFF808080, kGrey.
  const BYTE* p = &e.pixels[(static_cast<std::size_t>(y) * e.width + x) * 4];
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

TEST_F(Thumbnail, FitsTheRequestedSizeKeepingProportions) {
  struct Case {
    std::uint32_t w, h;
    LONG cx, cy;
    int outW, outH;
  } cases[] = {
      {150, 100, 96, 96, 96, 64},
      {150, 100, 200, 100, 150, 100},
      {100, 150, 128, 128, 85, 128},
      {150, 150, 256, 256, 256, 256},
      {150, 20, 128, 128, 128, 17},
      {4096, 1, 128, 128, 128, 1},  // never 0 pixels across
  };
  // Traced: 150 × 100 into 96 × 96 scales by 96/150 to 96 × 64; 100 × 150 into 128 × 128 gives
  // 100·128/150 = 85.3, so 85; 150 × 150 into 256 × 256 grows to 256; 4096 × 1 shrinks to 0.03
  // rows and is kept at 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.cx << "x" << c.cy);
    OvpPreview preview = MakeQuadrantPreview(c.w, c.h, kQuadrantRed, kQuadrantGreen, kQuadrantBlue, kGrey);
    const std::string path = Write("p.ovp", MakeOvpProjectBytes(&preview));
    Extracted e = Extract(path, {c.cx, c.cy});
    ASSERT_EQ(e.hr, S_OK);
    EXPECT_EQ(e.stateAfter, IRTIR_TASK_FINISHED);
    EXPECT_EQ(e.width, c.outW);
    EXPECT_EQ(e.height, c.outH);
    // The 4096 × 1 case has too few rows for the quadrants to survive scaling, so only its size is
    // checked.
    if (c.h < 4) continue;
    // The middle of each quadrant keeps its colour.
    EXPECT_EQ(PixelAt(e, e.width / 4, e.height / 4), kQuadrantRed);
    EXPECT_EQ(PixelAt(e, 3 * e.width / 4, e.height / 4), kQuadrantGreen);
    EXPECT_EQ(PixelAt(e, e.width / 4, 3 * e.height / 4), kQuadrantBlue);
    EXPECT_EQ(PixelAt(e, 3 * e.width / 4, 3 * e.height / 4), kGrey);
  }
}

TEST_F(Thumbnail, HeaderLayoutsOfEveryFlagCombination) {
  OvpPreview preview = MakeQuadrantPreview(8, 4, kQuadrantRed, kQuadrantGreen, kQuadrantBlue, kGrey);
  struct Case {
    std::uint32_t version, flags, field20;
    HRESULT hr;
  } cases[] = {
      {25, 3, 16, S_OK},
      {25, 3, 12345, S_OK},  // any value at 20 from version 13 on
      {25, 0xFFFFFF03u, 16, S_OK},
      {12, 3, 13, S_OK},
      {12, 3, 14, E_FAIL},
      {13, 2, 0, S_OK},  // old layout: the preview offset at 20
      {14, 2, 0, E_FAIL},
      {25, 1, 16, E_FAIL},  // no preview
      {13, 0, 0, E_FAIL},
  };
  // By these cases: with flags 3, version 12 accepts 13 at offset 20 but not 14, and version 25
  // accepts any value there, high flag bits included; with flags 2, version 13 reads and 14 fails;
  // flags 1 and 0 fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " flags " << c.flags << " at 20 " << c.field20);
    Extracted e = Extract(Write("h.ovp", FileWithHeader(c.version, c.flags, c.field20, preview)), {8, 8});
    EXPECT_EQ(e.hr, c.hr);
    EXPECT_EQ(e.stateAfter, IRTIR_TASK_FINISHED);
    if (c.hr == S_OK) {
      EXPECT_EQ(e.width, 8);
      EXPECT_EQ(e.height, 4);
      // An 8 × 4 preview asked at 8 × 8 keeps its size, so (7, 3) lies in the bottom-right, grey
      // quadrant.
      EXPECT_EQ(PixelAt(e, 7, 3), kGrey);
    }
  }
}

TEST_F(Thumbnail, DamagedAndForeignFilesFail) {
  OvpPreview preview = MakeQuadrantPreview(150, 100, kQuadrantRed, kQuadrantGreen, kQuadrantBlue, kGrey);
  const std::vector<std::uint8_t> good = MakeOvpProjectBytes(&preview);
  OvpMemorySource src(good.data(), good.size());
  OvpHeader h;
  ASSERT_EQ(ReadOvpHeader(src, h), OvpStatus::Ok);

  std::vector<std::uint8_t> otherMagic = good;
  otherMagic[0] = 'X';
  // The file is cut to 22 bytes, before the preview offset at 24 is complete.
  std::vector<std::uint8_t> shortHeader(good.begin(), good.begin() + 22);
  std::vector<std::uint8_t> cutPixels(good.begin(), good.end() - 1);
  // The header is followed by a preview block that claims 4096 × 4096 pixels but carries only 1000
  // bytes after those two values.
  std::vector<std::uint8_t> hugeClaim(good.begin(), good.begin() + h.previewOffset);
  OvpAppendU32(hugeClaim, 4096);
  OvpAppendU32(hugeClaim, 4096);
  hugeClaim.resize(hugeClaim.size() + 1000);
  std::vector<std::uint8_t> previewPastEnd = good;
  previewPastEnd[24] = 0xF0;  // the preview offset's low byte
  // Byte 27 is the offset's high byte, so the offset now points far past the file's end.
  previewPastEnd[27] = 0x7F;
  const std::vector<std::uint8_t> noPreview = MakeOvpProjectBytes(nullptr);
  const std::vector<std::uint8_t> empty;

  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* bytes;
  } cases[] = {{"another magic", &otherMagic},   {"short header", &shortHeader},
               {"pixels cut short", &cutPixels}, {"huge claimed preview", &hugeClaim},
               {"preview past the end", &previewPastEnd}, {"no preview", &noPreview},
               {"empty file", &empty}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Extracted e = Extract(Write("bad.ovp", *c.bytes), {128, 128});
    EXPECT_EQ(e.hr, E_FAIL);
    EXPECT_EQ(e.stateAfter, IRTIR_TASK_FINISHED);
  }

  // A file that does not exist and a folder fail too; the folder's task state is not checked.
  Extracted missing = Extract(m_dir.File("missing.ovp"), {128, 128});
  EXPECT_EQ(missing.hr, E_FAIL);
  EXPECT_EQ(missing.stateAfter, IRTIR_TASK_FINISHED);
  Extracted folder = Extract(m_dir.Path(), {128, 128});
  EXPECT_EQ(folder.hr, E_FAIL);
}

TEST_F(Thumbnail, ExtractNeedsAUsableSize) {
  OvpPreview preview = MakeQuadrantPreview(10, 10, kQuadrantRed, kQuadrantGreen, kQuadrantBlue, kGrey);
  const std::string path = Write("p.ovp", MakeOvpProjectBytes(&preview));
  // Without GetLocation the object's size stays 0 × 0.
  EXPECT_EQ(Extract(path, {0, 0}, false).hr, E_FAIL) << "no GetLocation";
  // A zero or negative width and a height of 40000 are each refused.
  for (SIZE bad : {SIZE{0, 10}, SIZE{-5, 10}, SIZE{10, 40000}})
    EXPECT_EQ(Extract(path, bad).hr, E_FAIL) << bad.cx << "x" << bad.cy;
}

// One object is loaded twice with the same path but new contents; the second extraction must show
// the new colour, so nothing from the first is kept.
TEST_F(Thumbnail, EachExtractReadsTheFileAnew) {
  ComPtr<IClassFactory> factory = Factory();
  ComPtr<IExtractImage> extract;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IExtractImage, extract.Out()), S_OK);
  ComPtr<IPersistFile> file;
  ASSERT_EQ(extract->QueryInterface(IID_IPersistFile, file.Out()), S_OK);
  const SIZE size{4, 4};
  // The size is set once and stays across both Loads.
  extract->GetLocation(nullptr, 0, nullptr, &size, 32, nullptr);
  const std::string path = m_dir.File("p.ovp");
  for (std::uint32_t colour : {kQuadrantRed, kQuadrantBlue}) {
    // All four quadrants share one colour, so whichever row GetDIBits returns first shows it.
    OvpPreview p = MakeQuadrantPreview(4, 4, colour, colour, colour, colour);
    ASSERT_TRUE(WriteBytesFile(path, MakeOvpProjectBytes(&p)));
    ASSERT_EQ(file->Load(path.c_str(), 0), S_OK);
    HBITMAP b = nullptr;
    ASSERT_EQ(extract->Extract(&b), S_OK);
    std::uint32_t row[4] = {};  // the top row of the 4 × 4 thumbnail
    BITMAPINFO info{};
    ASSERT_EQ(GetDIBits(nullptr, b, 0, 1, row, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(row[0], colour);
    DeleteBitmap(b);
  }
}

TEST_F(Thumbnail, OneObjectServesSeveralThreads) {
  // A file manager may name files, ask sizes and extract from its worker
  // threads at once; each extraction sees one whole name and one size.
  OvpPreview a = MakeQuadrantPreview(30, 20, kQuadrantRed, kQuadrantRed, kQuadrantRed, kQuadrantRed);
  OvpPreview b = MakeQuadrantPreview(20, 30, kQuadrantBlue, kQuadrantBlue, kQuadrantBlue, kQuadrantBlue);
  const std::string pathA = Write("a.ovp", MakeOvpProjectBytes(&a));
  const std::string pathB = Write("b.ovp", MakeOvpProjectBytes(&b));
  ComPtr<IClassFactory> factory = Factory();
  ComPtr<IExtractImage> extract;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IExtractImage, extract.Out()), S_OK);
  ComPtr<IPersistFile> file;
  ASSERT_EQ(extract->QueryInterface(IID_IPersistFile, file.Out()), S_OK);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Four threads each run 25 rounds of Load, GetLocation and Extract on the one shared object.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        // Threads alternate files by the parity of t + i, so at any moment others are loading the
        // other file.
        file->Load(((t + i) % 2 ? pathA : pathB).c_str(), 0);
        // Sizes run from 10 to 13, so no thumbnail side may exceed 13, which also bounds the
        // 13-pixel row buffer.
        const SIZE size{10 + t, 10 + t};
        extract->GetLocation(nullptr, 0, nullptr, &size, 32, nullptr);
        HBITMAP bitmap = nullptr;
        if (extract->Extract(&bitmap) != S_OK) {
          ++wrong;
          continue;
        }
        BITMAPINFO info{};
        const int h = GetDIBits(nullptr, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS);
        std::uint32_t first[13] = {};
        GetDIBits(nullptr, bitmap, 0, 1, first, &info, DIB_RGB_COLORS);
        // Another thread's Load may land between this thread's Load and Extract, so either file
        // passes, as long as colour and shape belong to the same one.
        const int w = info.bmiHeader.biWidth;
        // A red file is wider than high, a blue one higher than wide.
        if (!((first[0] == kQuadrantRed && w > h) || (first[0] == kQuadrantBlue && h > w)) || std::max(w, h) > 13) ++wrong;
        DeleteBitmap(bitmap);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}
