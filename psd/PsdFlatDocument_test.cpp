// The program's own flat PSD writer and its PSD reader agree: documents
// written band by band read back pixel-exact as the merged image.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/VlxImageFormatPSD.h"
#include "psd/PsdLoad.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::uint8_t> Pixels(std::uint32_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> px(count);
  for (auto& v : px) v = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return px;
}

TEST(PsdFlatDocument, WriterOutputReadsBackAsTheMergedImage) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode == 1 ? "RGB" : "CMYK");
    TempDir dir;
    const std::string path = dir.File("flat.psd");
    const std::uint32_t w = 13, h = 7, b = mode == 1 ? 3 : 4;
    const std::vector<std::uint8_t> px = Pixels(w * h * b, 5 + mode);
    {
      VlxImageFormatPSD writer(0);
      ASSERT_EQ(writer.Create(path.c_str(), w, h, 1, mode, int(b), 300, 300, ""), S_OK);
      for (LONG top = 0; top < LONG(h); top += 3) {
        const LONG bottom = std::min<LONG>(h, top + 3);
        ASSERT_EQ(writer.WriteRect(-1, RECT{0, top, LONG(w), bottom}, &px[top * w * b], int(w * b)), S_OK);
      }
      ASSERT_EQ(writer.Close(), S_OK);
    }
    PsdDocument* doc = nullptr;
    ASSERT_EQ(PsdLoadMerged(&doc, path.c_str(), nullptr, nullptr), 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->width, int32_t(w));
    EXPECT_EQ(doc->height, int32_t(h));
    for (std::uint32_t i = 0; i < w * h; ++i) {
      const std::uint8_t* s = &px[i * b];
      if (mode == 1) {
        ASSERT_NE(doc->mergedArgb, nullptr);
        const std::uint32_t expected = 0xFF000000u | (std::uint32_t(s[0]) << 16) | (std::uint32_t(s[1]) << 8) | s[2];
        ASSERT_EQ(doc->mergedArgb[i], expected) << "pixel " << i;
      } else {
        ASSERT_NE(doc->mergedCmykAlpha, nullptr);
        const std::uint8_t* d = &doc->mergedCmykAlpha[i * 5];
        ASSERT_EQ(std::vector<int>({d[0], d[1], d[2], d[3]}), std::vector<int>({s[3], s[2], s[1], s[0]}))
            << "pixel " << i;
      }
    }
    PsdFree(doc);
  }
}

}  // namespace
