#include "platform/gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/imagedecode/testing/PngReference.h"

namespace {

using namespace Gdiplus;

std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Every frame of the animation (a transparent first frame, then frames that
// dispose with none, background and previous, interlaced, each with its own
// colour table) equals ImageMagick's coalesced frame where that is not
// transparent, and is transparent where it is.
TEST(GdiplusBitmapTest, FramesAreCompositedAsImageMagickCoalescesThem) {
  Bitmap bitmap(ImageFixture("anim.gif").c_str());
  ASSERT_EQ(bitmap.GetLastStatus(), Ok);
  EXPECT_EQ(bitmap.GetWidth(), 20u);
  EXPECT_EQ(bitmap.GetHeight(), 16u);
  ASSERT_EQ(bitmap.GetFrameDimensionsCount(), 1u);
  GUID dimension;
  ASSERT_EQ(bitmap.GetFrameDimensionsList(&dimension, 1), Ok);
  const UINT frames = bitmap.GetFrameCount(&dimension);
  ASSERT_EQ(frames, 5u);
  for (UINT f = 0; f < frames; ++f) {
    SCOPED_TRACE(f);
    PngReference ref;
    ASSERT_TRUE(ReadPngReference(ImageFixture(("anim_ref_" + std::to_string(f) + ".png").c_str()), &ref));
    ASSERT_EQ(ref.width, 20u);
    ASSERT_EQ(bitmap.SelectActiveFrame(&dimension, f), Ok);
    BitmapData data;
    ASSERT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
    EXPECT_EQ(bitmap.SelectActiveFrame(&dimension, 0), WrongState);
    int opaque = 0;
    for (UINT y = 0; y < data.Height; ++y)
      for (UINT x = 0; x < data.Width; ++x) {
        const BYTE* p = static_cast<const BYTE*>(data.Scan0) + y * data.Stride + x * 4;
        const BYTE* r = &ref.bgra[(y * ref.width + x) * 4];
        if (r[3] == 0) {
          ASSERT_EQ(p[3], 0) << x << "," << y;
        } else {
          ++opaque;
          ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{r[0], r[1], r[2], r[3]}))
              << x << "," << y;
        }
      }
    EXPECT_EQ(bitmap.UnlockBits(&data), Ok);
    if (f > 0) {
      EXPECT_GT(opaque, 0);
    }
  }
  const UINT size = bitmap.GetPropertyItemSize(PropertyTagFrameDelay);
  std::vector<std::uint8_t> buffer(size);
  PropertyItem* item = reinterpret_cast<PropertyItem*>(buffer.data());
  ASSERT_EQ(bitmap.GetPropertyItem(PropertyTagFrameDelay, size, item), Ok);
  ASSERT_EQ(item->length, 20u);
  std::vector<std::uint32_t> delays(5);
  std::memcpy(delays.data(), item->value, 20);
  EXPECT_EQ(delays, (std::vector<std::uint32_t>{5, 10, 20, 30, 40}));
}

// Only the frames that are whole survive a cut; nothing but GIF is read;
// sizes are bounded before anything is allocated for them.
TEST(GdiplusBitmapTest, BadInput) {
  const std::vector<BYTE> gif = ReadAll(ImageFixture("anim.gif"));
  Bitmap cut(gif.data(), gif.size() - 40);
  ASSERT_EQ(cut.GetLastStatus(), Ok);
  const UINT kept = cut.GetFrameCount(&FrameDimensionTime);
  EXPECT_GE(kept, 1u);
  EXPECT_LT(kept, 5u);

  Bitmap header(gif.data(), 13);
  EXPECT_EQ(header.GetLastStatus(), GenericError);
  EXPECT_EQ(header.GetFrameCount(&FrameDimensionTime), 0u);

  std::vector<BYTE> huge = gif;
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;  // a 65535 x 65535 screen
  EXPECT_EQ(Bitmap(huge.data(), huge.size()).GetLastStatus(), ValueOverflow);

  EXPECT_EQ(Bitmap(ImageFixture("rgba8.png").c_str()).GetLastStatus(), UnknownImageFormat);
  EXPECT_EQ(Bitmap(ImageFixture("no-such.gif").c_str()).GetLastStatus(), FileNotFound);
  const std::string fifo = "/tmp/orvalen-gdiplus-" + std::to_string(getpid()) + ".gif";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Bitmap(fifo.c_str()).GetLastStatus(), UnknownImageFormat);
  unlink(fifo.c_str());
}

}  // namespace
