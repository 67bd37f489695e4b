// A tile source for the engine's print path in tests: a picture held in
// memory, handed out as the engine asks, and the sub-tiles it gets back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convert/NovarConvertPrepareRotatedCallback.h"

// A source picture of w x h (B, G, R, A), scaled by `scale` into the output
// rectangle `out`; records every call and the output it receives.
class TestTileSource : public NovarConvertPrepareRotatedCallback {
 public:
  // pixels is filled row by row, so the pixel at (x, y) is at y x w + x; received starts zeroed at
  // the output rectangle's size.
  TestTileSource(int w, int h, float scale, RECT out, int colourMode = 1)
      : width(w), height(h), scale(scale), out(out), colourMode(colourMode) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back(Colour(x, y));
    received.assign(std::size_t(out.right - out.left) * (out.bottom - out.top), 0);
  }
  static std::uint32_t Colour(int x, int y) {
    // Red holds x and green holds y, each capped at 255, with a fixed blue: (300, 10) gives
    // 0xFFFF0A40, so a pixel read back tells where it came from.
    return 0xFF000000u | std::uint32_t(std::min(255, x)) << 16 | std::uint32_t(std::min(255, y)) << 8 | 0x40u;
  }

  void GetOutputRect(RECT* rect) override { *rect = out; }
  std::uint32_t GetSourceWidth() override { return std::uint32_t(width); }
  std::uint32_t GetSourceHeight() override { return std::uint32_t(height); }
  HRESULT Begin() override {
    log += "begin ";
    return beginResult;
  }
  HRESULT End() override {
    log += "end ";
    return 0;
  }
  HRESULT BeginDeviceUse() override {
    ++deviceDepth;
    // The test fails if device use begins again before EndDeviceUse.
    EXPECT_EQ(deviceDepth, 1) << "device use nested";
    return 0;
  }
  HRESULT EndDeviceUse() override {
    --deviceDepth;
    return 0;
  }
  // The rectangle indexes received from 0 with the output width, so it is relative to out's
  // top-left; coverage counts every pixel written, and a pixel written twice counts twice.
  HRESULT PutTile(const RECT& rect, const void* data, int pitch, int passKind) override {
    tiles.push_back(rect);
    passes.push_back(passKind);
    const int w = out.right - out.left;
    for (LONG y = rect.top; y < rect.bottom; ++y)
      for (LONG x = rect.left; x < rect.right; ++x) {
        std::uint32_t p;
        std::memcpy(&p, static_cast<const std::uint8_t*>(data) + (y - rect.top) * pitch + (x - rect.left) * 4, 4);
        received[std::size_t(y) * w + x] = p;
        ++coverage;
      }
    // putResult lets a test make every tile delivery fail.
    return putResult;
  }
  HRESULT ReadSourceRegion(const RECT& rect, void* destination, int pitch, int passKind) override {
    // Only pass kinds 2, 4 and 5 are expected to read the source.
    EXPECT_TRUE(passKind == 2 || passKind == 4 || passKind == 5);
    for (LONG y = rect.top; y < rect.bottom; ++y)
      for (LONG x = rect.left; x < rect.right; ++x) {
        // Coordinates outside the picture read the nearest edge pixel: x = -3 reads column 0 and x
        // = width + 2 reads the last column.
        const int cx = std::clamp<int>(x, 0, width - 1), cy = std::clamp<int>(y, 0, height - 1);
        std::memcpy(static_cast<std::uint8_t*>(destination) + (y - rect.top) * pitch + (x - rect.left) * 4,
                    &pixels[std::size_t(cy) * width + cx], 4);
      }
    return 0;
  }
  HRESULT GetTransform(VlxMatrix* transform) override {
    *transform = VlxMatrix::Identity();
    return 0;
  }
  HRESULT GetScale(float* sx, float* sy) override {
    *sx = scale;
    *sy = scaleY ? scaleY : scale;
    return 0;
  }
  int GetColorMode() override { return colourMode; }
  // Moves a rectangle from output-relative coordinates to the output's place.
  void OffsetRect(RECT* rect) override {
    rect->left += out.left;
    rect->right += out.left;
    rect->top += out.top;
    rect->bottom += out.top;
  }
  void OnAbort() override { log += "abort "; }

  int width, height;
  float scale;
  float scaleY = 0;  // 0: the same as across
  RECT out;
  int colourMode;
  std::vector<std::uint32_t> pixels, received;
  std::vector<RECT> tiles;
  std::vector<int> passes;
  std::string log;
  int deviceDepth = 0;
  long coverage = 0;
  HRESULT beginResult = 0, putResult = 0;
};
