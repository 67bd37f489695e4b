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

// A frame's pixels as LockBits shows them.
std::vector<BYTE> FramePixels(Bitmap& bitmap, UINT frame) {
  EXPECT_EQ(bitmap.SelectActiveFrame(&FrameDimensionTime, frame), Ok);
  BitmapData data;
  EXPECT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  std::vector<BYTE> out;
  for (UINT y = 0; y < data.Height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(data.Scan0) + y * data.Stride;
    out.insert(out.end(), row, row + data.Width * 4);
  }
  EXPECT_EQ(bitmap.UnlockBits(&data), Ok);
  return out;
}

// Frames share one canvas: asked for in any order, each shows what it
// shows when the animation is played forward.
TEST(GdiplusBitmapTest, FramesInAnyOrderShowTheSamePixels) {
  Bitmap forward(ImageFixture("anim.gif").c_str());
  Bitmap jumping(ImageFixture("anim.gif").c_str());
  ASSERT_EQ(forward.GetLastStatus(), Ok);
  std::vector<std::vector<BYTE>> played;
  for (UINT f = 0; f < 5; ++f) played.push_back(FramePixels(forward, f));
  for (UINT f : {4u, 0u, 3u, 3u, 1u, 2u, 0u, 4u, 2u}) EXPECT_EQ(FramePixels(jumping, f), played[f]) << f;
  EXPECT_EQ(jumping.SelectActiveFrame(&FrameDimensionTime, 5), InvalidParameter);
}

struct GifPlace {
  std::uint16_t left, top, width, height;
};

// A GIF on a screen of `side` x `side` (black, white) whose images are placed
// as given, each carrying the data of one pixel of colour 0 (clear, 0, end in
// 3-bit codes) whatever size its descriptor claims.
std::vector<BYTE> GifOfPlacedImages(std::uint16_t side, const std::vector<GifPlace>& places) {
  std::vector<BYTE> g = {'G', 'I', 'F', '8', '9', 'a', BYTE(side & 0xFF), BYTE(side >> 8), BYTE(side & 0xFF),
                         BYTE(side >> 8), 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  for (const GifPlace& p : places) {
    g.push_back(0x2C);
    for (std::uint16_t v : {p.left, p.top, p.width, p.height}) {
      g.push_back(BYTE(v & 0xFF));
      g.push_back(BYTE(v >> 8));
    }
    for (BYTE b : {0, 2, 2, 0x44, 0x01, 0}) g.push_back(b);
  }
  g.push_back(0x3B);
  return g;
}

// A GIF of `frames` one-pixel images on a screen of `side` x `side` (the
// fixture huge_screen.gif is this with 11585 and 2).
std::vector<BYTE> TinyGifOnHugeScreen(std::uint16_t side, int frames) {
  return GifOfPlacedImages(side, std::vector<GifPlace>(frames, GifPlace{0, 0, 1, 1}));
}

// Images that lie wholly off the screen, or claim no width or height, draw
// nothing: every frame of such a file shows, and the one visible image
// lands where it was placed.
TEST(GdiplusBitmapTest, ImagesOffTheScreenDrawNothing) {
  const std::vector<BYTE> gif = GifOfPlacedImages(3, {{3, 0, 1, 1},    // just right of the screen
                                                      {0, 3, 1, 1},    // just below it
                                                      {5000, 0, 0, 16},  // no width, far off
                                                      {1, 1, 0, 1},    // no width
                                                      {1, 1, 1, 0},    // no height
                                                      {2, 2, 1, 1}});  // the last pixel
  Bitmap bitmap(gif.data(), gif.size());
  ASSERT_EQ(bitmap.GetLastStatus(), Ok);
  const UINT frames = bitmap.GetFrameCount(&FrameDimensionTime);
  ASSERT_GE(frames, 1u);
  for (UINT f = 0; f + 1 < frames; ++f)
    EXPECT_EQ(FramePixels(bitmap, f), std::vector<BYTE>(36, 0)) << "frame " << f;
  std::vector<BYTE> last(36, 0);
  last[32 + 3] = 255;  // colour 0 is black, opaque
  EXPECT_EQ(FramePixels(bitmap, frames - 1), last);
}

// Every frame becomes a picture of the screen's size: a file of a few bytes
// may not make more of them than the largest single picture, and a screen
// costs nothing before a frame is shown.
TEST(GdiplusBitmapTest, FramesOnAHugeScreenAreBoundedTogether) {
  const struct {
    std::uint16_t side;
    int frames;
    Status expected;
  } cases[] = {
      {11585, 2, ValueOverflow},  // two screens of 2^27 pixels
      {11585, 1, Ok},
      {8000, 2, Ok},
      {4000, 9, ValueOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " x " << c.frames);
    const std::vector<BYTE> gif = TinyGifOnHugeScreen(c.side, c.frames);
    Bitmap bitmap(gif.data(), gif.size());
    EXPECT_EQ(bitmap.GetLastStatus(), c.expected);
    EXPECT_EQ(bitmap.GetFrameCount(&FrameDimensionTime), c.expected == Ok ? UINT(c.frames) : 0u);
  }
  EXPECT_EQ(Bitmap(ImageFixture("huge_screen.gif").c_str()).GetLastStatus(), ValueOverflow);
  const std::vector<BYTE> small = TinyGifOnHugeScreen(3, 2);
  Bitmap shown(small.data(), small.size());
  ASSERT_EQ(shown.GetLastStatus(), Ok);
  const std::vector<BYTE> pixels = FramePixels(shown, 1);
  ASSERT_EQ(pixels.size(), 36u);
  EXPECT_EQ((std::vector<BYTE>(pixels.begin(), pixels.begin() + 8)), (std::vector<BYTE>{0, 0, 0, 255, 0, 0, 0, 0}));
}

}  // namespace
