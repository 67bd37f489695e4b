#pragma once
// Test helper: a PsdBitmap that owns its pixels, filled at creation and
// freed with the object. Only the tests include this header.

#include <gtest/gtest.h>

#include "psd/PsdBitmap.h"

struct PsdTestBitmap : PsdBitmap {
  PsdTestBitmap(int32_t w, int32_t h, uint32_t fill = 0) : PsdBitmap{} {
    EXPECT_EQ(PsdBitmapCreate(this, w, h), 0);
    PsdBitmapFill(this, fill);
  }
  ~PsdTestBitmap() { PsdBitmapFree(this); }
  PsdTestBitmap(const PsdTestBitmap&) = delete;
  PsdTestBitmap& operator=(const PsdTestBitmap&) = delete;
  uint32_t& at(int x, int y) { return pixels[y * width + x]; }
  uint32_t at(int x, int y) const { return pixels[y * width + x]; }
  uint32_t alpha(int x, int y) const { return at(x, y) >> 24; }
};
