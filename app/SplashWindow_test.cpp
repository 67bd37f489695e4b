#include "app/SplashWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pixels of the splash's text colour, RGB(248, 243, 229), or close to it.
int TextPixels(const std::vector<std::uint32_t>& pixels, int width, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * width + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += r > 200 && g > 190 && b > 170;
    }
  return n;
}

TEST(SplashWindow, TextsGoWhereTheSplashPlacesThem) {
  const int w = 640, h = 480;
  std::vector<std::uint32_t> pixels(std::size_t(w) * h, 0);
  SplashWindow::DrawTexts(pixels.data(), w, h, "Version 3.6.1.1", "Notice line");
  // The version line starts at (20, 175) and is about 24 pixels high.
  EXPECT_GT(TextPixels(pixels, w, 20, 175, 260, 205), 50);
  EXPECT_EQ(TextPixels(pixels, w, 0, 0, w, 170), 0);
  EXPECT_EQ(TextPixels(pixels, w, 0, 175, 19, 205), 0);
  // The notice line sits at y = 460, centred 20 pixels left of the middle.
  const int band = TextPixels(pixels, w, 0, 460, w, h);
  EXPECT_GT(band, 10);
  EXPECT_EQ(TextPixels(pixels, w, 0, 460, w / 2 - 100, h), 0);
  EXPECT_EQ(TextPixels(pixels, w, w / 2 + 80, 460, w, h), 0);
  EXPECT_EQ(TextPixels(pixels, w, 0, 210, w, 455), 0);
}

}  // namespace
